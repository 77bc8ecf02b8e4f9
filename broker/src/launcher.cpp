#include "broker/launcher.h"

#include <vector>

#include "com/dispatch.h"
#include "shared/basKitraActiveXManager.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "ui/app.h"
#include "ui/windows.h"
#include "vb/error.h"
#include "vb/strings.h"

namespace broker {

std::string CheckedCompanyID(const std::string& companyID) {
  if (companyID.empty() || basBranding::IsSafeCompanyComponent(companyID)) return companyID;
  return basBranding::kDefaultCompany;
}

ui::HWND FindMainWindow(const std::string& companyID) {
  return ui::FindWindow(std::string_view(basKitraActiveXManager::MainWindowClassName),
                        basKitraActiveXManager::BuildAppCaption(companyID));
}

void RestoreMainWindowIfMinimised(const std::string& companyID) {
  ui::HWND hwnd = FindMainWindow(companyID);
  if (hwnd == 0) return;
  ui::WindowPlacement placement;
  if (!ui::GetWindowPlacement(hwnd, &placement)) return;
  if (placement.showCmd != ui::SW_SHOWMINIMIZED) return;
  placement.showCmd = ui::SW_SHOWNORMAL;
  ui::SetWindowPlacement(hwnd, placement);
}

}  // namespace broker

namespace basMainAccess {

std::string CommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

std::string CompanyFromCommandLine(const std::string& commandLine) {
  std::string text = vb::Replace(commandLine, "-", "/");
  text = vb::Replace(text, "  ", " ");
  text = vb::Trim(text);
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == ' ') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  for (const std::string& p : parts)
    if (vb::LCase(vb::Left(p, 3)) == "/c:") return vb::Mid(p, 4);
  return basBranding::kDefaultCompany;
}

void OpenTree(const std::string& commandLine) {
  try {
    std::string companyID = broker::CheckedCompanyID(CompanyFromCommandLine(commandLine));
    com::Object tree = basKitraActiveXManager::GetTreeSelector(companyID, "");
    tree.Call(interfaces::TreeObject::ShowTreeForCompany.name, com::ByRef(companyID));
    broker::RestoreMainWindowIfMinimised(companyID);
    tree.Reset();
  } catch (const vb::Error& e) {
    basKitraActiveXManager::FatalCreateError(static_cast<std::int32_t>(e.number()), e.description());
  }
}

void AppCleanUp() {}

int Main(int argc, char** argv) {
  if (ui::PrevInstance()) ui::EndProcess(0);
  frmArborix form;
  basKitraActiveXManager::SetAppCleanUp(AppCleanUp);
  basKitraActiveXManager::InitActXManager(form.Caption());
  OpenTree(CommandLine(argc, argv));
  basKitraActiveXManager::ReleaseActXManager();
  // End flushes what is still on its way (the restored placement, the releases).
  ui::EndProcess(0);
}

}  // namespace basMainAccess
