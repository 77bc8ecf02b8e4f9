// The sample installation in a test prefix, and the tree building's process state put back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/TreeSupport.h"
#include "app_fixture.h"
#include "app/basKZMKitra.h"
#include "app/clsKZMProductStatus.h"
#include "shared/captions.h"
#include "testing/temp_prefix.h"
#include "win/registry.h"

namespace app_test {

// The sample's drive C and the given registry files of sample/registry.
inline void InstallSample(testing_support::TempPrefix& prefix,
                          const std::vector<std::string>& registryFiles = {"10-machine.reg", "20-user.reg"}) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(KITRA_SOURCE_DIR) / "sample" / "drive_c", prefix.host("C:\\"),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const std::string& f : registryFiles) {
    std::string error;
    ASSERT_TRUE(win::RegImportFile((fs::path(KITRA_SOURCE_DIR) / "sample" / "registry" / f).string(), &error)) << error;
  }
}

// The kept documents, the list bar flag, the update flag, the view and the disclosure list as at the
// start of a process.
inline void ResetTreeState() {
  TreeSupport::ReleaseTreeDocuments();
  TreeSupport::g_bListBarLoaded = false;
  basKZMKitra::g_bToolsUpdating = false;
  basKZMKitra::Settings().showCurrentOnly = true;
  clsKZMProductStatusImpl::g_VQNProducts().clear();
  xmlCaptionLoaderManager::UnloadCaptions();
}

// The main application's fixture over the sample installation, without the splash, the tree
// building's process state put back on both sides.
class SampleAppFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ResetTreeState();
    InstallSample(prefix);
    SaveSetting("DisplaySplash", "False");
  }
  void TearDown() override {
    AppFixture::TearDown();
    ResetTreeState();
  }
};

}  // namespace app_test
