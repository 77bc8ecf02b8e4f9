// A stand-in of the main application's tree object "KZMKitra.KZMTreeSelector" for the end-to-end
// tests: a single-use server whose main window has the main application's window class and
// caption. Each call is appended to C:\e2e\tree.log as "<pid>\t<member>\t<argument>\r\n".
//
// Control files: while C:\e2e\hold exists, ShowTreeForCompany waits (serving calls) before it shows
// the window. C:\e2e\selection.txt is the selection written to the hand-off file by
// ShowEngagementListHVX and, in hand-off mode, when the main window unloads. The loaded main window
// holds the broker, as the main application's does.
#include <unistd.h>
#include <functional>
#include <memory>
#include <string>

#include "com/interface.h"
#include "com/server.h"
#include "handoff_writer.h"
#include "shared/basKitraActiveXManager.h"
#include "shared/errorlog.h"
#include "shared/interfaces.h"
#include "ui/app.h"
#include "ui/forms.h"
#include "ui/timer.h"
#include "ui/windows.h"
#include "win/files.h"

namespace {

constexpr const char* kClsid = "{4B1D7A2F-3C5E-4F61-9A2B-7E0C1D2F3A4F}";
constexpr const char* kLog = "C:\\e2e\\tree.log";
constexpr const char* kHold = "C:\\e2e\\hold";
constexpr const char* kSelection = "C:\\e2e\\selection.txt";

void Log(const std::string& member, const std::string& argument = {}) {
  win::CreateDirectory("C:\\e2e");
  win::AppendFileBytes(kLog, std::to_string(getpid()) + "\t" + member + "\t" + argument + "\r\n");
}

bool Exists(const char* path) { return win::GetFileAttributes(path) != 0xFFFFFFFFu; }

std::string HandOffPath() {
  std::string folder;
  if (!ErrorLogging::bGetMyDocPathVB(folder, std::string(ErrorLogging::kWorkFolderTail), true)) return {};
  return folder + "HVX_HVT.txt";
}

bool g_handOff = false;
std::string g_company = "KZM";

void ResetHandOff(bool handOff) {
  win::DeleteFile(HandOffPath());
  g_handOff = handOff;
}

void WriteHandOff() {
  std::string selection;
  if (!win::ReadFileBytes(kSelection, &selection)) return;
  std::string data = handoff_test::EncodeHandOffFile(selection);
  if (!data.empty()) win::WriteFileBytes(HandOffPath(), data);
}

class MainWindow : public ui::Form {
 public:
  explicit MainWindow(const std::string& caption) : ui::Form("TemplateTree", caption) {
    SetClassName(basKitraActiveXManager::MainWindowClassName);
    SetScaleMode(ui::vbPixels);
    SetClientSize(320, 240);
  }

 protected:
  void Form_Unload() override {
    Log("Unload");
    if (g_handOff) WriteHandOff();
    ui::EndProcess(0);
  }
};

std::unique_ptr<MainWindow> g_main;

void ShowMain() {
  if (g_main && g_main->IsLoaded()) {
    Log("BringToTop");
    ui::BringWindowToTop(g_main->hWnd());
    return;
  }
  const std::string caption = basKitraActiveXManager::BuildAppCaption(g_company.empty() ? "KZM" : g_company);
  g_main = std::make_unique<MainWindow>(caption);
  // as the main application does, the loaded main window holds the broker until the process ends
  basKitraActiveXManager::InitActXManager(caption);
  g_main->Show(ui::vbModeless);
}

void CloseIfHidden() {
  if (!g_main || !g_main->IsLoaded()) ui::EndProcess(0);
}

class StandIn : public com::DispatchBase {
 public:
  StandIn() : DispatchBase("KZMTreeSelector") {
    namespace I = interfaces::TreeObject;
    // Each handler logs its member's name and does what the main application's would be seen doing.
    auto logged = [](const com::Member& m, std::function<void()> act) {
      return [name = std::string(m.name), act](com::Args&) {
        Log(name);
        act();
        return com::Variant();
      };
    };
    com::Implement(*this, I::kInterface,
                   {
                       {I::ShowTreeDirectly, logged(I::ShowTreeDirectly,
                                                    [] {
                                                      ResetHandOff(false);
                                                      ShowMain();
                                                    })},
                       {I::ShowTreeHVX, logged(I::ShowTreeHVX,
                                               [] {
                                                 ResetHandOff(true);
                                                 ShowMain();
                                               })},
                       {I::ShowEngagementListHVX, logged(I::ShowEngagementListHVX,
                                                         [] {
                                                           ResetHandOff(false);
                                                           WriteHandOff();
                                                           if (g_main && g_main->IsLoaded()) g_main->Unload();
                                                         })},
                       {I::searchVQN, logged(I::searchVQN, CloseIfHidden)},
                       {I::show_aboutDialog, logged(I::show_aboutDialog, CloseIfHidden)},
                       {I::YRB_Help, logged(I::YRB_Help, CloseIfHidden)},
                       {I::makeTopWindow, logged(I::makeTopWindow, [] {})},
                       {I::ShowTreeForCompany,
                        [](com::Args& a) {
                          Log(std::string(I::ShowTreeForCompany.name), a.String(0));
                          if (Exists(kHold)) {
                            ui::Timer poll;
                            poll.SetHandler([] { ui::WakeModalLoops(); });
                            poll.SetInterval(20);
                            ui::RunModalLoop([] { return !Exists(kHold); });
                          }
                          g_company = a.String(0);
                          ResetHandOff(false);
                          ShowMain();
                          return com::Variant();
                        }},
                   });
    AddMethod("Pid", [](com::Args&) { return com::Variant(static_cast<int>(getpid())); });
  }
};

}  // namespace

int main(int argc, char** argv) {
  com::ClassInfo c = com::ClassOf<StandIn>(kClsid, basKitraActiveXManager::kTreeSelectorClass, com::Instancing::SingleUse);
  c.versionedProgId = std::string(basKitraActiveXManager::kTreeSelectorClass) + ".1";
  return com::ServerMain(argc, argv, {c});
}
