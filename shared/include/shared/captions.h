// xmlCaptionLoaderManager: the caption file "xmlCaptions.xml", found by the branded lookup.
#pragma once
#include <cstdint>
#include <string>

namespace xmlCaptionLoaderManager {

inline constexpr const char* kCaptionFile = "xmlCaptions.xml";

// True when a caption document exists (also after a load that found no file).
bool IsCaptionsLoaded();
// Creates the document and loads the file; a missing or malformed file leaves it empty.
void xmlCaptionLoader();
void UnloadCaptions();

std::string GetTreeDialogTitle();
std::string GetTreeLabelBoth();
std::string GetTreeLabelWorkpapersOnly();
std::string GetTreeLabelPracticeAidsOnly();
std::string GetCategoryDescrProduct();
std::string GetCategoryDescrCategory();
std::string GetCategoryDescrDocument();
std::string GetAboutWarning();
std::string GetWebContactUs();
std::string GetWebOnTheWeb1();
std::string GetWebOnTheWeb2();
std::string GetWebOnTheWeb3();
std::string GetWebQuickTour();
std::string GetWebMyAccount();

// Rebrand pair n (Find<n>, Replace<n>); True when the find text is not empty. False when either
// element is missing.
bool GetRebrandPair(std::int16_t& n, std::string& findText, std::string& replaceText);

}  // namespace xmlCaptionLoaderManager
