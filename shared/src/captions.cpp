#include "shared/captions.h"

#include <optional>

#include "report.h"
#include "shared/branding.h"
#include "vb/error.h"
#include "vb/strings.h"
#include "xml/dom.h"

namespace xmlCaptionLoaderManager {

namespace {

thread_local std::optional<xml::Document> g_captions;

std::string Text(const std::string& path) {
  try {
    if (!g_captions) return {};
    xml::Node node = g_captions->selectSingleNode(path);
    if (!node) return {};
    return vb::Trim(node.text());
  } catch (...) {
    return {};
  }
}

}  // namespace

bool IsCaptionsLoaded() { return g_captions.has_value(); }

void xmlCaptionLoader() {
  try {
    // The document exists before the file is looked up, so that rebranding during the lookup's own
    // failure report does not load it again.
    g_captions.emplace();
    g_captions->setProperty("SelectionLanguage", "XPath");
    std::string file = basBranding::GetImagePath(kCaptionFile);
    g_captions->load(file);
  } catch (const vb::Error& e) {
    shared_detail::Report("xmlCaptionLoaderManager.xmlCaptionLoader", std::nullopt, e);
  }
}

void UnloadCaptions() { g_captions.reset(); }

std::string GetTreeDialogTitle() { return Text("Captions/TemplateTreeCaptions/DialogTitle"); }
std::string GetTreeLabelBoth() { return Text("Captions/TemplateTreeCaptions/TreeLabel_both"); }
std::string GetTreeLabelWorkpapersOnly() { return Text("Captions/TemplateTreeCaptions/TreeLabel_yrbonly"); }
std::string GetTreeLabelPracticeAidsOnly() { return Text("Captions/TemplateTreeCaptions/TreeLabel_vlmronly"); }
std::string GetCategoryDescrProduct() { return Text("Captions/TemplateTreeCaptions/CategoryDescrProduct"); }
std::string GetCategoryDescrCategory() { return Text("Captions/TemplateTreeCaptions/CategoryDescrCategeory"); }
std::string GetCategoryDescrDocument() { return Text("Captions/TemplateTreeCaptions/CategoryDescrDocument"); }
std::string GetAboutWarning() { return Text("Captions/AboutDialog/Warning"); }
std::string GetWebContactUs() { return Text("Captions/Web/ContactUs"); }
std::string GetWebOnTheWeb1() { return Text("Captions/Web/OnTheWeb1"); }
std::string GetWebOnTheWeb2() { return Text("Captions/Web/OnTheWeb2"); }
std::string GetWebOnTheWeb3() { return Text("Captions/Web/OnTheWeb3"); }
std::string GetWebQuickTour() { return Text("Captions/Web/QuickTour"); }
std::string GetWebMyAccount() { return Text("Captions/Web/MyAccount"); }

bool GetRebrandPair(std::int16_t& n, std::string& findText, std::string& replaceText) {
  try {
    if (!g_captions) return false;
    std::string number = std::to_string(n);
    xml::Node find = g_captions->selectSingleNode("Captions/Rebrand/Find" + number);
    if (!find) return false;
    findText = vb::Trim(find.text());
    xml::Node replace = g_captions->selectSingleNode("Captions/Rebrand/Replace" + number);
    if (!replace) return false;
    replaceText = vb::Trim(replace.text());
    return !findText.empty();
  } catch (...) {
    return false;
  }
}

}  // namespace xmlCaptionLoaderManager
