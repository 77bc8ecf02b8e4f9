// The caption file "xmlCaptions.xml": loaded from the branded lookup and read through every getter
// and the rebrand pairs, for the default brand and the sister brand.
#include <cstdint>
#include <string>

#include "fuzz_prefix.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/errorlog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (fuzzing::InitPrefix()) fuzzing::InstallCommonLibrary();
  std::string file(reinterpret_cast<const char*>(data), size);
  win::CreateDirectory("C:\\Program Files\\Common Files\\KZM\\AddIns\\Images");
  win::CreateDirectory("C:\\Program Files\\Common Files\\KZM\\AddIns\\ZMR");
  win::WriteFileBytes("C:\\Program Files\\Common Files\\KZM\\AddIns\\Images\\xmlCaptions.xml", file);
  win::WriteFileBytes("C:\\Program Files\\Common Files\\KZM\\AddIns\\ZMR\\xmlCaptions.xml", file);
  namespace c = xmlCaptionLoaderManager;
  for (const char* company : {"KZM", "ZMR"}) {
    basBranding::SetCompanyID(company);
    c::UnloadCaptions();
    c::xmlCaptionLoader();
    if (!c::IsCaptionsLoaded()) fuzzing::Fail("no caption document after a load");
    for (auto get : {c::GetTreeDialogTitle, c::GetTreeLabelBoth, c::GetTreeLabelWorkpapersOnly,
                     c::GetTreeLabelPracticeAidsOnly, c::GetCategoryDescrProduct, c::GetCategoryDescrCategory,
                     c::GetCategoryDescrDocument, c::GetAboutWarning, c::GetWebContactUs, c::GetWebOnTheWeb1,
                     c::GetWebOnTheWeb2, c::GetWebOnTheWeb3, c::GetWebQuickTour, c::GetWebMyAccount})
      get();
    std::string find, replace;
    for (std::int16_t n = 1; n <= 40; ++n) {
      std::int16_t i = n;
      c::GetRebrandPair(i, find, replace);
    }
    basBranding::RebrandText("KZM's Kitra & KZM Library", true);
  }
  c::UnloadCaptions();
  basBranding::SetCompanyID("KZM");
  win::DeleteFile(ErrorLogging::GetErrorLogPath());
  win::ClearMsgBoxTranscript();
  return 0;
}
