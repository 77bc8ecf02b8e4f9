// Twenty documents made from the sample tree's templates (Word and Excel mixed) through the real
// hosts, as New makes several (folder dialog, client profile, progress window, the hosts started and
// quit), against copying the same twenty template files. Wall time, best of a few runs of each;
// prints the ratio.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TreeSupportDocuments.h"
#include "app/basKZMKitra.h"
#include "e2e/harness.h"
#include "shared/branding.h"
#include "testing/temp_prefix.h"
#include "testing/timed_run.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "vb/settings.h"

namespace {

namespace fs = std::filesystem;
using ui::automation::FormDriver;

constexpr int kDocuments = 20;
constexpr int kRuns = 3;
const char* const kTemplates[] = {
    "YarbelAudit\\2007\\AP100.dot",   "YarbelAudit\\2007\\AP110.xlt", "YarbelAudit\\2007\\AP200.dot",
    "YarbelAudit\\2007\\AP210.xlt",   "YarbelCompile\\2007\\CR100.dot", "YarbelCompile\\2007\\CR200.xlt",
    "YarbelTax\\2007\\TX100.dot",     "YarbelTax\\2007\\TX110.xlt",
};

std::string TemplatePath(int i) {
  return std::string("C:\\Program Files\\KZM\\") + kTemplates[i % (sizeof kTemplates / sizeof *kTemplates)];
}

double CreateThroughTheHosts(const std::string& folder) {
  std::string& pending = basKZMKitra::PendingSelection();
  pending = "<Documents>";
  for (int i = 0; i < kDocuments; ++i)
    pending += TreeSupport::DocumentElement("Document " + std::to_string(i), TemplatePath(i), "YRB", "2007");
  pending += "</Documents>";
  ui::automation::WhenShown("frmSaveFolderDialog", [folder](FormDriver& f) {
    f.SetText("txtDocumentFolder", folder);
    f.Press("cmdOK");
  });
  ui::automation::WhenShown("frmClientProfile", [](FormDriver& f) {
    f.Set("chkShare", "Value", 1L);
    f.SetText("txtClientName", "Bench Client");
    f.Press("cmdOK");
  });
  ui::automation::WhenShown("frmProgressForm", [](FormDriver& f) { f.Press("cmdFinished"); });
  return testing_support::WallSeconds([] { TreeSupport::ProcessSelectedDocs(); });
}

double CopyTheTemplates(testing_support::TempPrefix& prefix, const std::string& folder) {
  return testing_support::WallSeconds([&] {
    for (int i = 0; i < kDocuments; ++i)
      fs::copy_file(prefix.host(TemplatePath(i)), prefix.host(folder) + "/copy" + std::to_string(i) + ".bin");
  });
}

}  // namespace

int main() {
  e2e::PrivateBus();
  ui::Application();
  testing_support::TempPrefix prefix;
  if (!prefix.runSetup(true)) std::printf("kitra-setup reported failures (a deliverable may be unbuilt)\n");
  vb::SaveSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, "DisplaySplash", "False");
  basBranding::SetCompanyID("KZM");
  basKZMKitra::SetProcessEndHook([] {});
  double hosts = 1e9, copy = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    std::string folder = "C:\\Bench\\Hosts" + std::to_string(run);
    fs::create_directories(prefix.host(folder));
    hosts = std::min(hosts, CreateThroughTheHosts(folder));
    std::size_t made = 0;
    for (const auto& e : fs::directory_iterator(prefix.host(folder))) made += e.is_regular_file() ? 1 : 0;
    if (made != kDocuments) std::printf("run %d made %zu documents of %d\n", run, made, kDocuments);
    std::string plain = "C:\\Bench\\Copy" + std::to_string(run);
    fs::create_directories(prefix.host(plain));
    copy = std::min(copy, CopyTheTemplates(prefix, plain));
  }
  std::printf("%d documents (Word and Excel mixed): through the hosts %.1f ms, copying the templates %.2f ms, "
              "ratio %.0f\n",
              kDocuments, hosts * 1000, copy * 1000, hosts / copy);
  ui::EndProcess(0);
}
