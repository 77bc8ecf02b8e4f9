#include "shared/help.h"

#include <chrono>
#include <thread>

#include "shared/branding.h"
#include "shared/files.h"
#include "ui/app.h"
#include "ui/htmlhelp.h"
#include "ui/windows.h"

clsHTMLHelp::~clsHTMLHelp() {
  if (opened_) ui::HtmlHelpA(0, nullptr, ui::HH_CLOSE_ALL, 0);
}

void clsHTMLHelp::Show(unsigned command, std::uintptr_t data) {
  std::string file = HelpFile();
  if (file.empty()) return;
  helpFile_ = file;
  helpWindow_ = ui::HtmlHelpA(owner_, file.c_str(), command, data);
  if (helpWindow_) opened_ = true;
  BringToFront();
}

void clsHTMLHelp::ShowContext(std::int32_t& context) {
  Show(ui::HH_HELP_CONTEXT, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(context)));
}
void clsHTMLHelp::ShowIndex() { Show(ui::HH_DISPLAY_INDEX, 0); }
void clsHTMLHelp::ShowContents() { Show(ui::HH_DISPLAY_TOC, 0); }
void clsHTMLHelp::ShowTopic() { Show(ui::HH_DISPLAY_TOPIC, 0); }

void clsHTMLHelp::BringToFront() {
  // Raised above the other windows for a moment without staying on top. Without a help window
  // there is nothing to raise and nothing to wait for.
  if (!helpWindow_) return;
  ui::SetWindowTopMost(helpWindow_, true);
  ui::DoEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  ui::SetWindowTopMost(helpWindow_, false);
}

std::string clsHTMLHelp::HelpFile() {
  std::string found;
  try {
    found = basBranding::GetImagePath(clsHTMLHelpNames::kHelpFile);
    std::string company = basBranding::GetCompanyID();
    if (company == basBranding::kDefaultCompany) return found;
    // A company ID that is no plain name never becomes part of the copy's path.
    if (!basBranding::IsSafeCompanyComponent(company)) return found;
    if (found != cachedSource_) {
      cachedSource_ = found;
      cachedCopy_ = basBranding::GetAppDataPath() + "\\KZM\\" + company + basBranding::GetFileName(found);
      basBranding::CopyFileMakingDirs(found, cachedCopy_);
    }
    return cachedCopy_;
  } catch (...) {
    return cachedCopy_.empty() ? found : cachedCopy_;
  }
}

namespace basHTMLHelp {

namespace {
thread_local std::unique_ptr<clsHTMLHelp> g_help;
}

void EnsureHelp(std::optional<std::uint32_t> ownerWindow) {
  if (g_help) return;
  g_help = std::make_unique<clsHTMLHelp>();
  if (ownerWindow) g_help->SetOwnerWindow(*ownerWindow);
}

void ReleaseHelp() { g_help.reset(); }

void ShowHelpContext(std::int32_t context) {
  EnsureHelp();
  g_help->ShowContext(context);
}

void ShowHelpContents() {
  EnsureHelp();
  g_help->ShowContents();
}

clsHTMLHelp* CurrentHelp() { return g_help.get(); }

}  // namespace basHTMLHelp
