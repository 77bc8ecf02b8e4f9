// A machine with three installed products (TEJ 2008, its predecessor KUV 2007, SOLO 2009), their
// catalogues and document maps from tests/data, and a builder whose package question is scripted.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doclist/doc_list_builder.h"
#include "testing/temp_prefix.h"
#include "win/registry.h"

namespace doclist_test {

namespace fs = std::filesystem;

inline const std::string kTejFolder = "C:\\Program Files\\KZM\\TEJ\\2008\\";
inline const std::string kKuvFolder = "C:\\Program Files\\KZM\\KUV\\2007\\";
inline const std::string kSoloFolder = "C:\\Program Files\\KZM\\SOLO\\2009\\";

inline std::string DataDir() { return std::string(KITRA_SOURCE_DIR) + "/doclist/tests/data"; }

// The package dialog replaced by scripted answers; every question is recorded.
class ScriptedBuilder : public doclist::CDocListBuilder {
 public:
  struct Question {
    std::string title;
    std::vector<std::string> headings;
  };
  std::vector<Question> questions;
  bool cancel = false;
  std::string answer;  // empty: the first heading
  bool failDom = false;

 protected:
  bool AskForPackage(const std::string& title, const xml::NodeList& headings, std::string* package) override {
    Question q{title, {}};
    for (const xml::Node& h : headings) q.headings.push_back(h.text());
    questions.push_back(q);
    if (cancel) return false;
    *package = answer.empty() ? q.headings.front() : answer;
    return true;
  }
  bool CreateDomDocument(xml::Document* doc) override {
    return !failDom && doclist::CDocListBuilder::CreateDomDocument(doc);
  }
};

class Installation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(win::RegImportFile(DataDir() + "/products.reg", &error)) << error;
    CopyFolder("TEJ2008", kTejFolder);
    CopyFolder("KUV2007", kKuvFolder);
    CopyFolder("SOLO2009", kSoloFolder);
  }

  void CopyFolder(const std::string& data, const std::string& windowsFolder) {
    fs::path to = prefix_.host(windowsFolder);
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(fs::path(DataDir()) / data))
      fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
  }
  // An empty file (or a folder when the name ends with "/") in a template folder.
  void Touch(const std::string& windowsFolder, const std::string& name) {
    fs::path p = fs::path(prefix_.host(windowsFolder)) / name;
    if (!name.empty() && name.back() == '/')
      fs::create_directories(p);
    else
      prefix_.writeHostFile(p.string(), "");
  }
  void SetProduct(const std::string& acronym, const std::string& year, const std::string& folder,
                  const std::string& version) {
    std::string key = "SOFTWARE\\KZM\\Velmora\\" + acronym;
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, key, "LatestYear", year);
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, key + "\\" + year + "\\InstallDefaults", "AppPath2", folder);
    win::RegWriteString(win::HKEY_LOCAL_MACHINE, key + "\\" + year + "\\CurrentVersion", "", version);
  }

  testing_support::TempPrefix prefix_;
};

}  // namespace doclist_test
