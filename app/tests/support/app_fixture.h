// A fresh prefix with a private session bus, a broker class served by the test process itself (its
// GetObject answers Nothing), and the main application's process end recorded instead of done.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/basKZMKitra.h"
#include "app/clsMousePointer.h"
#include "app/forms.h"
#include "com/com.h"
#include "com/server.h"
#include "e2e/harness.h"
#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/files.h"
#include "shared/interfaces.h"
#include "testing/process_ends.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/pointer.h"
#include "vb/settings.h"

namespace app_test {

// The common library in the add-ins folder of the prefix (the document folder comes from it).
inline void InstallCommonLibrary(testing_support::TempPrefix& prefix) {
  std::string lib = prefix.host("C:\\Program Files\\Common Files\\KZM\\AddIns\\KZMCommonLib.dll");
  std::filesystem::create_directories(std::filesystem::path(lib).parent_path());
  std::filesystem::copy_file(testing_support::BuildPath("common/libKZMCommonLib.so"), lib,
                             std::filesystem::copy_options::overwrite_existing);
}

// The hand-off file's path with its folder made in the current prefix: the process computes the path
// and makes the folder once, so in a later test of the same process the folder is missing.
inline std::string HandOffPathWithFolder() {
  const std::string path = basKZMKitra::GetHandOffFilePath();
  ErrorLogging::MakeDirs(path.substr(0, path.rfind('\\') + 1));
  return path;
}

class FakeBroker : public com::DispatchBase {
 public:
  FakeBroker() : DispatchBase("ActXManager") {
    AddMethod(std::string(interfaces::Broker::GetObject.name), [](com::Args&) { return com::Variant::Nothing(); });
  }
};

inline com::ClassInfo BrokerClass() {
  return com::ClassOf<FakeBroker>("{3F0C5B21-8D4E-4A77-B1C2-5E6F7A8B9C0D}", "Kitra.ActXManager");
}

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::PrivateBus();
    ui::Application();
    InstallCommonLibrary(prefix);
    ui::automation::ClearScripts();
    basBranding::SetCompanyID("KZM");
    ASSERT_EQ(com::S_OK, com::RegisterLocalServerClass(BrokerClass(), "C:\\nowhere\\Kitra.exe"));
    brokerCookie_ = com::RegisterClassObject(BrokerClass());
    ASSERT_NE(0, brokerCookie_);
    ended = 0;
    basKZMKitra::SetProcessEndHook([this] { ++ended; });
  }
  void TearDown() override {
    if (TemplateTree* main = basKZMKitra::MainWindow()) main->Unload();
    UnloadSplash();
    MousePointer().Reset();
    MousePointer().SetIgnoreMainWindow(false);
    ui::automation::ClearScripts();
    xmlCaptionLoaderManager::UnloadCaptions();
    basKZMKitra::SetProcessEndHook({});
    com::RevokeClassObject(brokerCookie_);
    basBranding::SetCompanyID("KZM");
  }
  // Pumps until cond() or timeoutMs.
  bool PumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000) { return e2e::WaitUntil(cond, timeoutMs); }
  void Pump(int ms) {
    e2e::WaitUntil([] { return false; }, ms);
  }
  void SaveSetting(const std::string& key, const std::string& value) {
    vb::SaveSetting(basKZMKitra::kAppName, basKZMKitra::kSettingsSection, key, value);
  }

  testing_support::TempPrefix prefix;
  // the programs the test starts (the Office hosts COM starts): an abnormal end fails it
  testing_support::ProcessEnds ends{prefix.dir()};
  int ended = 0;

 private:
  long brokerCookie_ = 0;
};

}  // namespace app_test
