// The installed-brand test: only a company ID of letters and digits names a folder, so an ID taken
// from a document cannot reach a marker file outside the add-ins folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "menu/eMenuItems.h"
#include "shared/branding.h"
#include "testing/temp_prefix.h"

namespace {

const std::string kAddIns = "C:\\Program Files\\Common Files\\KZM\\AddIns";

class Company : public ::testing::Test {
 protected:
  Company() {
    std::string lib = prefix.host(kAddIns + "\\KZMCommonLib.dll");
    std::filesystem::create_directories(std::filesystem::path(lib).parent_path());
    std::filesystem::copy_file(testing_support::BuildPath("common/libKZMCommonLib.so"), lib);
    // The default brand's marker, and markers one and two folders above the add-ins folder.
    prefix.writeHostFile(prefix.host(kAddIns + "\\KZM\\Installed.txt"), "");
    prefix.writeHostFile(prefix.host("C:\\Program Files\\Common Files\\KZM\\Installed.txt"), "");
    prefix.writeHostFile(prefix.host("C:\\Program Files\\Common Files\\Installed.txt"), "");
  }
  testing_support::TempPrefix prefix;
};

TEST_F(Company, OnlyLettersAndDigitsNameAnInstalledBrand) {
  struct Case {
    std::string id;
    bool installed;
  } cases[] = {
      {"KZM", true},
      {"kzm", true},  // the file layer finds names without regard to case
      {"ZMR", false},
      {"", false},
      {".", false},
      {"..", false},
      {"..\\..", false},
      {"../..", false},
      {"KZM\\..\\KZM", false},
      {"K ZM", false},
      {std::string(1000, 'K'), false},
      {std::string("KZM\0x", 5), false},
  };
  for (const Case& c : cases) EXPECT_EQ(CompanyExist::IsCompanyInstalled(c.id), c.installed) << c.id;
}

TEST_F(Company, WithoutTheCommonLibraryNoBrandIsInstalled) {
  std::filesystem::remove(prefix.host(kAddIns + "\\KZMCommonLib.dll"));
  EXPECT_FALSE(CompanyExist::IsCompanyInstalled("KZM"));
}

}  // namespace
