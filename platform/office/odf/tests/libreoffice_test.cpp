// LibreOffice opens the files (skipped where it is not installed): each is converted to its flat form
// by soffice, and what it wrote is read back here.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "office/document_file.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

extern char** environ;

namespace {

using office::DocumentFile;
using office::DocumentKind;
using office::Host;
using office::PropertyType;
namespace builtin = office::builtin;

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Starts soffice converting one file into outDir, with a profile of its own.
pid_t StartConversion(const std::string& soffice, const std::string& profile, const char* format,
                      const std::string& outDir, const std::string& input) {
  std::vector<std::string> args = {soffice, "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                                   "--convert-to", format, "--outdir", outDir, input};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, soffice.c_str(), &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  return rc == 0 ? pid : -1;
}

bool Wait(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DocumentFileLibreOffice, OpensTheTextAndSpreadsheetFilesWithTheirPropertiesAndVariables) {
  std::string soffice = FindOnPath("soffice");
  if (soffice.empty()) GTEST_SKIP() << "soffice is not installed";
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(win::CreateDirectory("C:\\lo"));

  auto text = DocumentFile::New(DocumentKind::TextTemplate);
  text->meta().SetBuiltIn(builtin::Title, "Engagement Letter");
  text->meta().SetCustom("KZM_Product_Code", PropertyType::String, "TOVN");
  text->meta().SetCustom("KZM_Template_Version", PropertyType::Number, 2004);
  text->meta().SetTemplatePath("C:\\Templates\\Letter.dot");
  text->meta().SetVariable("firm", "Kitra & Co");
  // A field that shows the variable, as the letters have.
  xmlNodePtr p = xmlNewTextChild(text->Content(), text->Ns(office::ns::kText), BAD_CAST "p", BAD_CAST "Dear ");
  xmlNodePtr field = xmlNewTextChild(p, text->Ns(office::ns::kText), BAD_CAST "user-field-get", BAD_CAST "Kitra & Co");
  xmlSetNsProp(field, text->Ns(office::ns::kText), BAD_CAST "name", BAD_CAST "firm");
  text->Save("C:\\lo\\Letter.dot");

  auto sheet = DocumentFile::New(DocumentKind::Spreadsheet);
  sheet->meta().SetCustom("KZM_Product_Code", PropertyType::String, "VRAX");
  sheet->meta().SetCustom("Accepted", PropertyType::Boolean, true);
  sheet->meta().SetVariable("client", "Smith");
  sheet->Save("C:\\lo\\Book.xls");

  std::string out = prefix.host("C:\\lo\\out");
  pid_t a = StartConversion(soffice, prefix.dir() + "/profile-text", "fodt", out, prefix.host("C:\\lo\\Letter.dot"));
  pid_t b = StartConversion(soffice, prefix.dir() + "/profile-sheet", "fods", out, prefix.host("C:\\lo\\Book.xls"));
  ASSERT_TRUE(Wait(a));
  ASSERT_TRUE(Wait(b));

  auto t = DocumentFile::Load("C:\\lo\\out\\Letter.fodt", Host::Word);
  EXPECT_EQ(t->meta().BuiltIn(builtin::Title), com::Variant("Engagement Letter"));
  ASSERT_NE(t->meta().FindCustom("KZM_Product_Code"), nullptr);
  EXPECT_EQ(t->meta().FindCustom("KZM_Product_Code")->value, com::Variant("TOVN"));
  ASSERT_NE(t->meta().FindCustom("KZM_Template_Version"), nullptr);
  EXPECT_EQ(t->meta().FindCustom("KZM_Template_Version")->value.ToString(), "2004");
  EXPECT_EQ(t->meta().BuiltIn(builtin::Template), com::Variant("Letter.dot"));
  EXPECT_EQ(t->meta().GetVariable("firm"), std::optional<std::string>("Kitra & Co"));

  auto s = DocumentFile::Load("C:\\lo\\out\\Book.fods", Host::Excel);
  ASSERT_NE(s->meta().FindCustom("KZM_Product_Code"), nullptr);
  EXPECT_EQ(s->meta().FindCustom("KZM_Product_Code")->value, com::Variant("VRAX"));
  ASSERT_NE(s->meta().FindCustom("Accepted"), nullptr);
  EXPECT_EQ(s->meta().FindCustom("Accepted")->value, com::Variant(true));
  EXPECT_EQ(s->meta().GetVariable("client"), std::optional<std::string>("Smith"));
}

}  // namespace
