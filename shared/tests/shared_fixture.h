// A fresh machine with the common library installed in its add-ins folder, and the shared modules'
// per-thread state reset.
#pragma once
#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "shared/branding.h"
#include "shared/captions.h"
#include "shared/errorlog.h"
#include "shared/help.h"
#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/pointer.h"
#include "vb/error.h"
#include "win/msgbox.h"

namespace shared_test {

// Windows-style add-ins folder where the fixture installs the common library and tests place brand
// help files.
inline const char* kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";

class SharedTest : public ::testing::Test {
 protected:
  // ui::Application is created first. The library is then installed into the prefix, and the
  // brand, captions, last error, help object, scripts, mouse pointer and Err are all reset. Every
  // test therefore starts from the same per-thread state.
  explicit SharedTest(bool installCommonLibrary = true) {
    ui::Application();
    if (installCommonLibrary) InstallBuilt("common/libKZMCommonLib.so", std::string(kAddIns) + "\\KZMCommonLib.dll");
    basBranding::SetCompanyID("");
    xmlCaptionLoaderManager::UnloadCaptions();
    ErrorLogging::UseMainApplicationRules(false);
    ErrorLogging::SetLastErrorPair(0, "");
    basHTMLHelp::ReleaseHelp();
    ui::automation::ClearScripts();
    ui::SetScreenMousePointer(ui::vbDefault);
    vb::Err().Clear();
  }
  // Releases what a test may have created and clears the message-box presenter, so nothing carries
  // into the next test.
  ~SharedTest() override {
    basHTMLHelp::ReleaseHelp();
    xmlCaptionLoaderManager::UnloadCaptions();
    basBranding::SetCompanyID("");
    ui::automation::ClearScripts();
    win::SetMsgBoxPresenter(nullptr);
  }

  // Copies a build output to the host path behind a Windows path. Parent folders are created first
  // and an existing file is overwritten.
  void InstallBuilt(const std::string& built, const std::string& windowsPath) {
    std::string target = prefix.host(windowsPath);
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    std::filesystem::copy_file(testing_support::BuildPath(built), target,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void Write(const std::string& windowsPath, const std::string& data) {
    prefix.writeHostFile(prefix.host(windowsPath), data);
  }
  // Reads the whole file as bytes, not text.
  std::string Read(const std::string& windowsPath) {
    std::ifstream in(prefix.host(windowsPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& windowsPath) { return std::filesystem::exists(prefix.host(windowsPath)); }
  void Remove(const std::string& windowsPath) { std::filesystem::remove(prefix.host(windowsPath)); }
  // The user work folder, "C:\users\<user>\Documents\Brismoor\Kitra\".
  std::string WorkFolder() {
    std::string docs;
    // A failed lookup is recorded as a test failure, but the folder text is still returned.
    EXPECT_TRUE(ErrorLogging::bGetMyDocPathVB(docs));
    return docs + "\\Brismoor\\Kitra\\";
  }
  // Boxes shown so far.
  std::vector<win::MsgBoxRecord> Boxes() { return win::ReadMsgBoxTranscript(); }

  // Constructed before the constructor body runs, so InstallBuilt can already map paths through
  // it.
  testing_support::TempPrefix prefix;
};

// For tests that need the add-ins folder without the common library.
class SharedTestWithoutLibrary : public SharedTest {
 protected:
  SharedTestWithoutLibrary() : SharedTest(false) {}
};

// Writes a picture file (a 16x16 bitmap or icon) through Qt.
inline bool WritePicture(const std::string& hostPath, const char* format) {
  // Parent folders are created because QImage::save does not create them; the result is whatever
  // save reports.
  std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  return image.save(QString::fromStdString(hostPath), format);
}

}  // namespace shared_test
