// The sample Excel templates: the committed files are what the generator writes, they open in the
// installed host with their styles, names, sheets and properties, and LibreOffice prints them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <regex>

#include "event_sink.h"
#include "host_machine.h"
#include "testing/error_of.h"
#include "testing/libreoffice.h"

namespace {

using office::Host;
using namespace office_test;

const char* const kSamples[] = {
    "YarbelAudit/2006/AP110.xlt",   "YarbelAudit/2007/AP110.xlt", "YarbelAudit/2006/AP210.xlt",
    "YarbelAudit/2007/AP210.xlt",   "YarbelCompile/2007/CR200.xlt", "YarbelTax/2007/TX110.xlt",
    "VelmoraEngage/2006/EL300.xlt", "VelmoraEngage/2007/EL300.xlt",
};

// Joins a drive root with the fixed program folder and a relative sample path. The root is either
// the generator's temporary output directory or the committed sample/drive_c tree, so the same
// relative entry names both copies.
QString SamplePath(const QString& root, const char* sample) { return root + "/Program Files/KZM/" + sample; }

// Returns an empty string when the file cannot be opened, so a missing file and an empty file look
// the same to callers.
std::string ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray b = f.readAll();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// A file apart from its creation time.
std::string Timeless(const std::string& xml) {
  // The [^<]* keeps each match inside a single creation-date element, so the rest of the XML is
  // still compared.
  return std::regex_replace(xml, std::regex("<meta:creation-date>[^<]*</meta:creation-date>"), "");
}

TEST(SampleWorkbooks, TheCommittedTemplatesAreWhatTheGeneratorWrites) {
  QTemporaryDir dir;
  QProcess p;
  // Runs the generator, which writes every sample under the given directory.
  p.start(QString(KITRA_BUILD_DIR "/platform/office/excel/kitra-sample-workbooks"), {dir.path()});
  // waitForFinished is false if the process did not start or ran past 60 seconds.
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
  for (const char* s : kSamples) {
    SCOPED_TRACE(s);
    std::string made = ReadAll(SamplePath(dir.path(), s));
    // A missing output file reads as empty, so this stops the comparison from running against
    // nothing.
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(Timeless(made), Timeless(ReadAll(SamplePath(KITRA_SOURCE_DIR "/sample/drive_c", s))))
        << "run kitra-sample-workbooks to write the sample templates again";
  }
}

TEST(SampleWorkbooks, LibreOfficePrintsEachTemplate) {
  KITRA_REQUIRE_LIBREOFFICE();
  QTemporaryDir dir;
  std::vector<std::string> inputs;
  int i = 0;
  for (const char* s : kSamples) {
    // LibreOffice goes by the extension: the flat files are handed over as what they are
    QString in = dir.filePath(QString("sample%1.fods").arg(i++));
    ASSERT_TRUE(QFile::copy(SamplePath(KITRA_SOURCE_DIR "/sample/drive_c", s), in));
    inputs.push_back(in.toStdString());
  }
  testing_support::LibreOffice lo;
  // Converts all copies in one LibreOffice run, with a 600000 ms limit; the run's output is
  // printed on failure.
  ASSERT_TRUE(lo.Convert(inputs, "pdf", dir.path().toStdString(), 600000)) << lo.LastOutput();
  for (int k = 0; k < i; ++k) {
    std::string pdf = ReadAll(dir.filePath(QString("sample%1.pdf").arg(k)));
    // rfind with position 0 returns 0 only when the file starts with "%PDF". A PDF that was never
    // written reads as empty and gives npos.
    EXPECT_EQ(0u, pdf.rfind("%PDF", 0)) << kSamples[k];
  }
}

using SampleTemplates = HostMachine;

// A workbook added on the sample audit program in the host has what the practice aid works with.
TEST_F(SampleTemplates, TheAuditProgramOpensInTheHostWithItsStylesNamesSheetsAndProperties) {
  const std::string tpl = "C:\\Program Files\\KZM\\YarbelAudit\\2007\\AP210.xlt";
  // Places the committed template in the host prefix at the host path that Workbooks.Add is given
  // next.
  m.prefix().writeHostFile(m.prefix().host(tpl), ReadAll(SamplePath(KITRA_SOURCE_DIR "/sample/drive_c", "YarbelAudit/2007/AP210.xlt")));
  com::Object app = com::CreateObject("Excel.Application");
  com::Object wb = app.Get("Workbooks").ToObject().Call("Add", tpl).ToObject();
  // Excel names a workbook made from a template after the template's base name plus a counter, so
  // AP210 gives AP2101.
  EXPECT_EQ("AP2101", wb.Get("Name").ToString());
  auto prop = [&](const char* name) {
    return wb.Get("CustomDocumentProperties").ToObject().Call("Item", name).ToObject().Get("Value").ToString();
  };
  EXPECT_EQ("VRAX", prop("KZM_Product_Code"));
  EXPECT_EQ("2007", prop("KZM_Template_Version"));
  EXPECT_EQ("AP", prop("KZM_Template_Type"));
  EXPECT_EQ("AP", prop("KZM_Template_Menu_Type"));
  struct Sheet {
    const char* name;
    int visible;
  } sheets[] = {{"Audit Program", -1}, {"Customize", -1}, {"Information", 0}, {"KZMHOLC", 0}};
  for (const auto& s : sheets)
    EXPECT_EQ(s.visible, wb.Get("Worksheets", s.name).ToObject().Get("Visible").ToLong()) << s.name;
  EXPECT_EQ("Audit Program", app.Get("ActiveSheet").ToObject().Get("Name").ToString());
  EXPECT_EQ("Client location:", wb.Get("Worksheets", "Customize").ToObject().Get("Range", "C13").ToObject().Get("Text").ToString());
  com::Object names = wb.Get("Names").ToObject();
  EXPECT_EQ("='Audit Program'!$A$7:$E$7,'Audit Program'!$A$11:$E$11", names.Call("Item", "PCs").ToObject().Get("RefersTo").ToString());
  com::Object checkoff = names.Call("Item", "Checkoff").ToObject().Get("RefersToRange").ToObject();
  EXPECT_EQ("$D$6:$D$12", checkoff.Get("Address").ToString());
  EXPECT_EQ("Checkoff", app.Get("Range", "D6").ToObject().Get("Style").ToObject().Get("Name").ToString());
  EXPECT_EQ("Wingdings", wb.Get("Styles", "Checkoff").ToObject().Get("Font").ToObject().Get("Name").ToString());
  EXPECT_EQ("Signoff", app.Get("Range", "C6").ToObject().Get("Style").ToObject().Get("Name").ToString());
  // work-paper reference cells: found by their formula, showing their reference
  com::Object used = app.Get("ActiveSheet").ToObject().Get("UsedRange").ToObject();
  // Find returns Nothing when no cell matches. The assert stops the test before a null object
  // would be dereferenced.
  com::Variant found = used.Call("Find", "=KZMWPREF");
  ASSERT_FALSE(found.IsNothing());
  EXPECT_EQ("$E$6", found.ToObject().Get("Address").ToString());
  EXPECT_EQ("B-1", found.ToObject().Get("Text").ToString());
  // a double-click on a step's reference-link cell hands the link to the handler
  auto sink = Follow(app, Host::Excel);
  std::string style;
  sink->actions["SheetBeforeDoubleClick"] = [&](com::Args& a) {
    // In SheetBeforeDoubleClick the arguments are the sheet, the target range and the cancel flag,
    // so a[1] is the double-clicked cell.
    style = a[1].ToObject().Get("Style").ToObject().Get("Name").ToString();
  };
  app.Get("KitraUserActions").ToObject().Call("DoubleClick", wb.Get("Name").ToString(), "B8");
  EXPECT_EQ("KZMRef_AICPA_SOP_12_3", style);
  // The workbook must still count as saved after opening and the double-click, so these steps
  // leave no unsaved change.
  EXPECT_TRUE(wb.Get("Saved").ToBool());
}

TEST_F(SampleTemplates, EveryTemplateOpensInTheHost) {
  com::Object app = com::CreateObject("Excel.Application");
  com::Object books = app.Get("Workbooks").ToObject();
  for (const char* s : kSamples) {
    SCOPED_TRACE(s);
    // Each file is named from the current workbook count (0.xlt, 1.xlt, …), which rises after
    // every Add. This keeps the paths distinct only while the host starts with no open workbooks.
    std::string path = std::string("C:\\Templates\\") + std::to_string(books.Get("Count").ToLong()) + ".xlt";
    m.prefix().writeHostFile(m.prefix().host(path), ReadAll(SamplePath(KITRA_SOURCE_DIR "/sample/drive_c", s)));
    com::Object wb = books.Call("Add", path).ToObject();
    com::Object first = wb.Get("Worksheets", 1).ToObject();
    EXPECT_FALSE(first.Get("Range", "A1").ToObject().Get("Text").ToString().empty());
    // Every sample except the AP210 templates is expected to hold the product formula in C12 of
    // its first sheet.
    if (std::string(s).find("AP210") == std::string::npos) {
      EXPECT_EQ(std::string("=C10*C11"), first.Get("Range", "C12").ToObject().Get("Formula").ToString());
    }
  }
  // 8 is the number of entries in kSamples, so adding or removing a sample needs this number
  // changed too.
  EXPECT_EQ(8, books.Get("Count").ToLong());
}

}  // namespace
