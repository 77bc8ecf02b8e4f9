#include <gtest/gtest.h>

#include <string>

#include "doclist/doc_list_builder.h"
#include "fixture.h"
#include "win/ascii_case.h"
#include "win/msgbox.h"
#include "win/registry.h"

namespace {

using doclist::CDocListBuilder;
using doclist_test::Installation;
using doclist_test::kKuvFolder;
using doclist_test::kSoloFolder;
using doclist_test::kTejFolder;
using doclist_test::ScriptedBuilder;

using TemplateResolution = Installation;

TEST_F(TemplateResolution, ReadMachineStringReadsTextUpToNulAndAtMost512Bytes) {
  const char* key = "SOFTWARE\\KZM\\Test";
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, key, "", "default text");
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, key, "Fits", std::string(511, 'a'));   // 512 bytes with NUL
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, key, "TooLong", std::string(512, 'b'));  // 513 bytes
  win::HKEY h = 0;
  ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_WRITE, &h), win::ERROR_SUCCESS);
  const char binary[] = "one\0two";
  win::RegSetValueEx(h, "Binary", win::REG_BINARY, reinterpret_cast<const win::BYTE*>(binary), 7);
  win::RegCloseKey(h);

  EXPECT_EQ(CDocListBuilder::ReadMachineString(key, ""), "default text");
  EXPECT_EQ(CDocListBuilder::ReadMachineString(key, "Fits"), std::string(511, 'a'));
  EXPECT_EQ(CDocListBuilder::ReadMachineString(key, "TooLong"), "");
  EXPECT_EQ(CDocListBuilder::ReadMachineString(key, "Binary"), "one");
  EXPECT_EQ(CDocListBuilder::ReadMachineString(key, "Missing"), "");
  EXPECT_EQ(CDocListBuilder::ReadMachineString("SOFTWARE\\KZM\\NoSuchKey", ""), "");
  // Only HKEY_LOCAL_MACHINE is read.
  win::RegWriteString(win::HKEY_CURRENT_USER, "SOFTWARE\\KZM\\UserOnly", "V", "user");
  EXPECT_EQ(CDocListBuilder::ReadMachineString("SOFTWARE\\KZM\\UserOnly", "V"), "");
}

TEST_F(TemplateResolution, FindProductInstallReadsTheLatestYear) {
  CDocListBuilder b;
  std::string acronym = "TEJ", version = "stale";
  EXPECT_EQ(b.FindProductInstall(acronym, version), kTejFolder);
  EXPECT_EQ(acronym, "TEJ");
  EXPECT_EQ(version, "2008.2");

  // An installation without a year, or a product without records, is not installed.
  win::RegWriteString(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Velmora\\NOYEAR", "Title", "x");
  for (const char* missing : {"NOYEAR", "NONE", ""}) {
    acronym = missing;
    version = "stale";
    EXPECT_EQ(b.FindProductInstall(acronym, version), "") << missing;
    EXPECT_EQ(version, "") << missing;
    EXPECT_EQ(acronym, missing);
  }
}

TEST_F(TemplateResolution, AnAcronymNamesOneKeyOnly) {
  // "TEJ\2008" would otherwise read the keys below TEJ's year as a product of its own.
  SetProduct("TEJ\\2008", "X", "C:\\Elsewhere\\", "9999");
  CDocListBuilder b;
  std::string acronym = "TEJ\\2008", version;
  EXPECT_EQ(b.FindProductInstall(acronym, version), "");
}

TEST_F(TemplateResolution, SuccessorProductsReplaceOlderAcronymsWhenNewerThan2007) {
  struct Case {
    const char* successorVersion;  // nullptr: the successor is not installed
    const char* folder;
    const char* acronym;
    const char* version;
  } cases[] = {
      {"2008.2", "C:\\Program Files\\KZM\\TEJ\\2008\\", "TEJ", "2008.2"},
      {"2007.1", "C:\\Program Files\\KZM\\TEJ\\2008\\", "TEJ", "2007.1"},
      {"2007", "C:\\Program Files\\KZM\\KUV\\2007", "KUV", "2007.1"},
      {"2006", "C:\\Program Files\\KZM\\KUV\\2007", "KUV", "2007.1"},
      {nullptr, "C:\\Program Files\\KZM\\KUV\\2007", "KUV", "2007.1"},
  };
  for (const Case& c : cases) {
    win::RegDeleteTree(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\KZM\\Velmora\\TEJ");
    if (c.successorVersion) SetProduct("TEJ", "2008", kTejFolder, c.successorVersion);
    CDocListBuilder b;
    std::string acronym = "KUV", version;
    EXPECT_EQ(b.FindProductInstall(acronym, version), c.folder) << c.successorVersion;
    EXPECT_EQ(acronym, c.acronym);
    EXPECT_EQ(version, c.version);
  }
  // The other old acronyms and their successors; an old acronym is compared whole and with case.
  const char* pairs[][2] = {{"KUW", "MIF"}, {"KUX", "DWO"}, {"KUZ", "FYT"}, {"KUY", "JEK"}};
  for (const auto& p : pairs) {
    SetProduct(p[1], "2009", std::string("C:\\P\\") + p[1] + "\\", "2009");
    CDocListBuilder b;
    std::string acronym = p[0], version;
    EXPECT_EQ(b.FindProductInstall(acronym, version), std::string("C:\\P\\") + p[1] + "\\");
    EXPECT_EQ(acronym, p[1]);
    std::string lower = win::ToAsciiLower(p[0]);
    EXPECT_EQ(b.FindProductInstall(lower, version), "");
    EXPECT_EQ(lower, win::ToAsciiLower(p[0]));
  }
}

TEST_F(TemplateResolution, ResolvesTemplateIdsInAnyCaseAgainstTheCatalogue) {
  ScriptedBuilder b;
  b.answer = "Core Package";
  std::string version;
  EXPECT_EQ(b.ResolveNewDocument("AP-100", kTejFolder, version, "TEJ"), "AP-100 Planning.dot");
  EXPECT_EQ(version, "2008");
  // The catalogue's version text comes back as stored; the caller trims it.
  EXPECT_EQ(b.ResolveNewDocument("ap-200", kTejFolder, version, "TEJ"), "AP-200 Risk.dot");
  EXPECT_EQ(version, " 2009 ");
  // Quotes and brackets in an identifier are just characters to match.
  EXPECT_EQ(b.ResolveNewDocument("Q\"[1]'X", kTejFolder, version, "TEJ"), "Quoted.dot");
  EXPECT_EQ(b.ResolveNewDocument("q\"[1]", kTejFolder, version, "TEJ"), "");
  EXPECT_EQ(b.ResolveNewDocument("ap-100' or '1'='1", kTejFolder, version, "TEJ"), "");
}

TEST_F(TemplateResolution, IncompleteCatalogueEntriesResolveToNothing) {
  ScriptedBuilder b;
  b.answer = "Core Package";
  for (const char* id : {"noversion", "nofile", "unknown", ""}) {
    std::string version = "untouched";
    EXPECT_EQ(b.ResolveNewDocument(id, kTejFolder, version, "TEJ"), "") << id;
    EXPECT_EQ(version, "untouched") << id;
  }
  // A folder without a catalogue, or with one that is not well-formed.
  std::string version;
  EXPECT_EQ(b.ResolveNewDocument("ap-100", "C:\\Program Files\\KZM\\None\\", version, "TEJ"), "");
  prefix_.writeHostFile(prefix_.host(kKuvFolder + "KZM Library.xml"), "<Library><Product>");
  EXPECT_EQ(b.ResolveNewDocument("kuv-100", kKuvFolder, version, "KUV"), "");
}

TEST_F(TemplateResolution, WithoutDocumentMapNoPackageIsAskedFor) {
  ScriptedBuilder b;
  std::string version;
  EXPECT_EQ(b.ResolveNewDocument("KUV-100", kKuvFolder, version, "KUV"), "KUV-100 Planning.dot");
  EXPECT_EQ(version, "2007");
  EXPECT_TRUE(b.questions.empty());
  EXPECT_TRUE(b.PackageCache().empty());
  // A document map that is not well-formed counts as none.
  prefix_.writeHostFile(prefix_.host(kKuvFolder + "KzmDocMap.xml"), "<Map><Doc Id='kuv-100'");
  EXPECT_EQ(b.ResolveNewDocument("KUV-100", kKuvFolder, version, "KUV"), "KUV-100 Planning.dot");
  EXPECT_TRUE(b.PackageCache().empty());
}

TEST_F(TemplateResolution, ThePackageIsAskedOncePerProductAndMapsTheDocument) {
  ScriptedBuilder b;
  b.answer = "Not-for-Profit Package";
  std::string version;
  EXPECT_EQ(b.ResolveNewDocument("AP-100", kTejFolder, version, "TEJ"), "NP\\AP-100 Planning NP.dot");
  EXPECT_EQ(version, "2009");
  ASSERT_EQ(b.questions.size(), 1u);
  EXPECT_EQ(b.questions[0].title, "Audit Practice Aids");
  EXPECT_EQ(b.questions[0].headings,
            (std::vector<std::string>{"Core Package", "Not-for-Profit Package",
                                      "Employee Benefit Plans, Governments and Other Public Entities Package"}));
  // Second document of the same product: the cached answer, no second question.
  EXPECT_EQ(b.ResolveNewDocument("AP-100", kTejFolder, version, "TEJ"), "NP\\AP-100 Planning NP.dot");
  // Package names are compared exactly: "Not-for-Profit Package " does not match.
  EXPECT_EQ(b.ResolveNewDocument("ap-200", kTejFolder, version, "TEJ"), "AP-200 Risk.dot");
  EXPECT_EQ(b.questions.size(), 1u);
  EXPECT_EQ(b.PackageCache().at("TEJ"), "Not-for-Profit Package");

  // A fresh builder (the next request) asks again.
  ScriptedBuilder next;
  next.cancel = true;
  EXPECT_EQ(next.ResolveNewDocument("ap-100-np", kTejFolder, version, "TEJ"), "AP-100 Planning.dot");
  EXPECT_EQ(next.questions.size(), 1u);
  EXPECT_EQ(next.PackageCache().at("TEJ"), "Core Package");
}

TEST_F(TemplateResolution, DocumentMapIdsAreComparedExactly) {
  // The map writes "AP-100" and "ap-100-np"; only those spellings find the document's packages.
  ScriptedBuilder b;
  b.answer = "Employee Benefit Plans, Governments and Other Public Entities Package";
  std::string version;
  EXPECT_EQ(b.ResolveNewDocument("AP-100", kTejFolder, version, "TEJ"), "GOV\\AP-100 Planning GOV.dot");
  EXPECT_EQ(version, "2008.1");
  EXPECT_EQ(b.ResolveNewDocument("ap-100-np", kTejFolder, version, "TEJ"), "GOV\\AP-100 Planning GOV.dot");
  // Other spellings are not in the map: the ID itself is looked up in the catalogue.
  EXPECT_EQ(b.ResolveNewDocument("ap-100", kTejFolder, version, "TEJ"), "AP-100 Planning.dot");
  EXPECT_EQ(version, "2008");
  EXPECT_EQ(b.ResolveNewDocument("Ap-100-NP", kTejFolder, version, "TEJ"), "NP\\AP-100 Planning NP.dot");
  EXPECT_EQ(b.questions.size(), 1u);
}

TEST_F(TemplateResolution, ChoosePackageTakesTheProductsHeadings) {
  xml::Document cat;
  ASSERT_TRUE(cat.loadXML(
      "<Library><Product Acronym='A'><Name>Title A</Name>"
      "<Folder PackageHeading='true'><Name>Only</Name><Folder PackageHeading='true'/></Folder>"
      "<Folder PackageHeading='True'><Name>Not a heading</Name></Folder></Product>"
      "<Product Acronym='B'><Name>Title B</Name></Product>"
      "<Product Acronym='C'><Folder><Folder PackageHeading='true'><Name>Deep 1</Name></Folder></Folder>"
      "<Folder PackageHeading='true'><Name>Deep 2</Name></Folder></Product>"
      "<Product Acronym=\"Q'\"><Folder PackageHeading='true'><Name>Quoted</Name></Folder></Product>"
      "</Library>"));
  ScriptedBuilder b;
  EXPECT_EQ(b.ChoosePackage(cat, "A"), "Only");
  EXPECT_EQ(b.ChoosePackage(cat, "B"), "Core Package");
  EXPECT_EQ(b.ChoosePackage(cat, "Z"), "Core Package");
  EXPECT_EQ(b.ChoosePackage(cat, "Q'"), "Quoted");
  EXPECT_EQ(b.ChoosePackage(cat, "q'"), "Core Package");
  EXPECT_TRUE(b.questions.empty());
  b.answer = "Deep 2";
  EXPECT_EQ(b.ChoosePackage(cat, "C"), "Deep 2");
  ASSERT_EQ(b.questions.size(), 1u);
  EXPECT_EQ(b.questions[0].title, "");
  EXPECT_EQ(b.questions[0].headings, (std::vector<std::string>{"Deep 1", "Deep 2"}));
  b.cancel = true;
  EXPECT_EQ(b.ChoosePackage(cat, "C"), "Core Package");
}

TEST_F(TemplateResolution, OneHeadingNeedsNoDialog) {
  ScriptedBuilder b;
  std::string version;
  // SOLO's only package is "Compilation Package"; its map entry for co-1-core points to co-1.
  EXPECT_EQ(b.ResolveNewDocument("co-1-core", kSoloFolder, version, "SOLO"), "CO-1 Engagement.dot");
  EXPECT_TRUE(b.questions.empty());
  EXPECT_EQ(b.PackageCache().at("SOLO"), "Compilation Package");
}

TEST_F(TemplateResolution, FindDocumentInPackageLooksAmongSiblingsOnly) {
  xml::Document map;
  ASSERT_TRUE(map.loadXML(
      "<m><a><Doc Id='x' Package='P1'/><Doc Id='x2' Package='P2'/><Doc Package='P3'/></a>"
      "<b><Doc Id='y' Package='P1'/><i><Doc Id='y-deep' Package='P2'/></i></b>"
      "<c><Doc Id='z' Package='P1'/></c><c><Doc Id='z' Package='P9'/><Doc Id='z9b' Package='P9'/></c></m>"));
  map.setProperty("SelectionLanguage", "XPath");
  CDocListBuilder b;
  struct Case {
    const char* id;
    const char* package;
    const char* result;
  } cases[] = {
      {"x", "P2", "x2"},  {"X", "P2", "X"},        {"x2", "P1", "x"}, {"x", "P3", "x"},
      {"x", "p2", "x"},   {"y", "P2", "y"},        {"none", "P1", "none"},
      {"z", "P9", "z"},   {"z9b", "P1", "z9b"},    {"x' or '1'='1", "P2", "x' or '1'='1"},
  };
  for (const Case& c : cases) EXPECT_EQ(b.FindDocumentInPackage(c.id, map, c.package), c.result) << c.id << "/" << c.package;
}

TEST_F(TemplateResolution, FolderSearchByFileNameAndTitle) {
  for (const char* f : {"AP-2 Risk.dot", "B Letter.dot", "Bzz.xlt", "Engagement.dot", "Plain"})
    Touch(kKuvFolder, f);
  Touch(kKuvFolder, "B Archive/");   // a folder that matches "B*.*" and sorts first
  Touch(kKuvFolder, "Checklists/");
  CDocListBuilder b;
  struct Case {
    const char* name;
    bool isFile;
    const char* result;
  } cases[] = {
      {"Engagement.dot", true, "Engagement.dot"},
      {"engagement.DOT", true, "Engagement.dot"},
      {"Eng*.dot", true, "Engagement.dot"},
      {"Missing.dot", true, ""},
      {"Checklists", true, ""},   // folders are not templates
      {"*.*", true, "AP-2 Risk.dot"},
      {"", true, ""},
      {".", true, ""},
      {"..", true, ""},
      {"..\\2007\\Engagement.dot", true, ""},
      {"../Engagement.dot", true, ""},
      {"C:Engagement.dot", true, ""},
      {"APPENDIX B: Engagement letter", false, "B Letter.dot"},
      {"AP-2: Risk assessment", false, "AP-2 Risk.dot"},
      {"APPENDIX AP-2: x", false, "AP-2 Risk.dot"},
      {"Appendix B: lower case is not cut", false, ""},
      {"Plain", false, "Plain"},      // no colon: the whole title is the code
      {": no code", false, ""},       // an empty code would match any file
      {"APPENDIX : empty", false, ""},
      {"", false, ""},
      {"..: parent", false, ""},
      {"x\\..\\..: parent", false, ""},
      {"Q/x: slash", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(b.FindTemplateFile(c.name, kKuvFolder, c.isFile), c.result) << c.name;
  // Only "." and ".." match "*" in a folder without files.
  Touch("C:\\Empty\\", "Sub/");
  EXPECT_EQ(b.FindTemplateFile("*", "C:\\Empty\\", true), "");
  EXPECT_EQ(b.FindTemplateFile("*", "C:\\Missing\\", true), "");
}

TEST_F(TemplateResolution, NoParserObjectGivesAWarningAndNothing) {
  ScriptedBuilder b;
  b.failDom = true;
  win::ClearMsgBoxTranscript();
  std::string version;
  EXPECT_EQ(b.ResolveNewDocument("ap-100", kTejFolder, version, "TEJ"), "");
  auto boxes = win::ReadMsgBoxTranscript();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Error creating XML Dom object.");
  EXPECT_EQ(boxes[0].title, "KZMKitraUtility");
  EXPECT_EQ(boxes[0].buttons, win::vbOKOnly | win::vbExclamation);
}

}  // namespace
