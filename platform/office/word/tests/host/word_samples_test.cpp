// The sample Word templates: the checked-in files are what the generator writes; each opens in the
// installed host as a new document with what the practice aids act on; LibreOffice, where installed,
// converts each one and shows its text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_machine.h"
#include "office/macros.h"
#include "testing/error_of.h"
#include "testing/libreoffice.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

namespace {

using office::Host;
using namespace office_test;
namespace fs = std::filesystem;

const fs::path kSampleDrive = fs::path(KITRA_SOURCE_DIR) / "sample" / "drive_c";

struct Sample {
  const char* path;  // under drive_c
  const char* productCode;
  const char* version;
  const char* menuType;  // "" for none
  const char* text;      // found in the document's text
};
const Sample kSamples[] = {
    {"Program Files/KZM/YarbelAudit/2006/AP200.dot", "VRAX", "2006", "AP", "Send bank confirmations"},
    {"Program Files/KZM/YarbelAudit/2007/AP200.dot", "VRAX", "2007", "AP", "Send bank confirmations"},
    {"Program Files/KZM/YarbelAudit/2006/AP100.dot", "YRB", "2006", "", "Overall audit strategy"},
    {"Program Files/KZM/YarbelAudit/2007/AP100.dot", "YRB", "2007", "", "Overall audit strategy"},
    {"Program Files/KZM/VelmoraEngage/2006/EL100.dot", "TOVN", "2006", "", "terms of our audit"},
    {"Program Files/KZM/VelmoraEngage/2006/EL200.dot", "TOVN", "2006", "", "terms of our review"},
    {"Program Files/KZM/VelmoraEngage/2007/EL100.dot", "TOVN", "2007", "", "terms of our audit"},
    {"Program Files/KZM/VelmoraEngage/2007/EL200.dot", "TOVN", "2007", "", "terms of our review"},
    {"Program Files/KZM/YarbelCompile/2007/CR100.dot", "VRAX", "2007", "CX", "Agree the trial balance"},
    {"Program Files/KZM/ZMRPlanning/2007/ZP100.dot", "VRAX", "2007", "CL", "independence confirmations"},
    {"Program Files/KZM/YarbelTax/2007/TX100.dot", "TOVN", "2003", "", "tax return preparation"},
};

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string WindowsPath(const char* path) {
  std::string out = std::string("C:\\") + path;
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

TEST(WordSamples, TheCheckedInTemplatesAreWhatTheGeneratorWrites) {
  fs::path out = fs::temp_directory_path() / ("kitra_word_samples_" + std::to_string(::getpid()));
  std::string cmd = "'" + testing_support::BuildPath("tools/kitra-word-samples") + "' '" + out.string() + "'";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  std::size_t written = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (!e.is_regular_file()) continue;
    ++written;
    fs::path rel = fs::relative(e.path(), out);
    SCOPED_TRACE(rel.string());
    EXPECT_EQ(ReadAll(kSampleDrive / rel), ReadAll(e.path())) << "run tools/kitra-word-samples sample/drive_c";
  }
  EXPECT_EQ(std::size(kSamples), written);
  fs::remove_all(out);
}

using WordSamplesInHost = HostMachine;

void Install(e2e::Machine& m, const char* path) {
  m.prefix().writeHostFile(m.prefix().host(WindowsPath(path)), ReadAll(kSampleDrive / path));
}

std::string Property(const com::Object& doc, const char* name) {
  try {
    return doc.Get("CustomDocumentProperties").ToObject().Call("Item", name).ToObject().Get("Value").ToString();
  } catch (const vb::Error&) {
    return "";
  }
}

TEST_F(WordSamplesInHost, EachTemplateMakesANewDocumentWithItsProductPropertiesAndText) {
  for (const Sample& s : kSamples) Install(m, s.path);
  com::Object app = com::CreateObject("Word.Application");
  com::Object docs = app.Get("Documents").ToObject();
  for (const Sample& s : kSamples) {
    SCOPED_TRACE(s.path);
    com::Object doc = docs.Call("Add", WindowsPath(s.path)).ToObject();
    EXPECT_EQ(s.productCode, Property(doc, "KZM_Product_Code"));
    EXPECT_EQ(s.version, Property(doc, "KZM_Template_Version"));
    EXPECT_EQ(s.menuType, Property(doc, "KZM_Template_Menu_Type"));
    EXPECT_EQ(std::string(s.menuType) == "AP" ? "AP" : "", Property(doc, "KZM_Template_Type"));
    EXPECT_NE(std::string::npos, doc.Get("Content").ToObject().Get("Text").ToString().find(s.text));
    EXPECT_TRUE(doc.Get("Saved").ToBool());
    doc.Call("Close", 0);
  }
}

// The work paper's cross-reference is styled as its reference, the letters of "AP110" and no others.
TEST_F(WordSamplesInHost, TheWorkPapersReferenceIsStyledAsAReferenceExactly) {
  const char* path = "Program Files/KZM/YarbelAudit/2007/AP100.dot";
  Install(m, path);
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Add", WindowsPath(path)).ToObject();
  const std::string text = doc.Get("Content").ToObject().Get("Text").ToString();
  const long at = static_cast<long>(text.find("Worksheet AP110.")) + 10;
  ASSERT_GT(at, 10);
  auto style = [&](long s, long e) {
    return doc.Call("Range", s, e).ToObject().Get("Style").ToObject().Get("NameLocal").ToString();
  };
  EXPECT_EQ("AP_WPRef", style(at, at + 5));
  EXPECT_EQ("Normal", style(at - 1, at)) << "the blank before it";
  EXPECT_EQ("Normal", style(at + 5, at + 6)) << "the full stop after it";
  doc.Call("Close", 0);
}

TEST_F(WordSamplesInHost, TheAuditProgramHoldsWhatThePracticeAidActsOn) {
  const char* path = "Program Files/KZM/YarbelAudit/2007/AP200.dot";
  Install(m, path);
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Add", WindowsPath(path)).ToObject();
  com::Object styles = doc.Get("Styles").ToObject();
  // style, its base, hidden font
  const struct {
    const char* style;
    const char* base;
    bool hidden;
  } styleCases[] = {
      {"AP_StepSignoff", "Signoff", false},       {"AP_StepSignoffShaded", "Signoff", false},
      {"AP_Practical", "Normal", true},           {"AP_PracticalPara", "Normal", true},
      {"AP_PracticalsTitle", "Normal", true},     {"AP_PracticalBulleted", "AP_Practical", true},
      {"AP_Comment", "Normal", false},            {"PA_Conclusion", "Normal", false},
      {"AP_WPRef", "Default Paragraph Font", false}, {"kzm_ref_cash", "Default Paragraph Font", false},
  };
  for (const auto& c : styleCases) {
    SCOPED_TRACE(c.style);
    com::Object st = styles.Call("Item", c.style).ToObject();
    EXPECT_EQ(c.base, st.Get("BaseStyle").ToString());
    EXPECT_EQ(c.hidden, st.Get("Font").ToObject().Get("Hidden").ToBool());
    EXPECT_TRUE(st.Get("InUse").ToBool());
  }
  com::Object steps = doc.Get("Tables").ToObject().Call("Item", 1).ToObject();
  EXPECT_EQ("AP_StepSignoffShaded",
            steps.Call("Cell", 2, 3).ToObject().Get("Range").ToObject().Get("Style").ToObject().Get("NameLocal").ToString());
  EXPECT_EQ("PA_Conclusion", steps.Call("Cell", 7, 2).ToObject().Get("Range").ToObject().Get("Style").ToObject().Get("NameLocal").ToString());
  std::vector<std::string> codes;
  for (const com::Variant& f : com::ForEach(doc.Get("Fields").ToObject()))
    codes.push_back(f.ToObject().Get("Code").ToObject().Get("Text").ToString());
  EXPECT_EQ((std::vector<std::string>{" MACROBUTTON KZM_GetClientName [Client Name] ",
                                      " MACROBUTTON KZM_GetBalanceSheetDate [Balance Sheet Date] "}),
            codes);
  EXPECT_EQ(1, doc.Get("Endnotes").ToObject().Get("Count").ToLong());
  com::Object shapes = doc.Get("InlineShapes").ToObject();
  ASSERT_EQ(2, shapes.Get("Count").ToLong());
  EXPECT_EQ("PA_CheckboxUnchecked", shapes.Call("Item", 1).ToObject().Get("Range").ToObject().Get("Style").ToObject().Get("NameLocal").ToString());
  EXPECT_EQ("PA_CheckboxChecked", shapes.Call("Item", 2).ToObject().Get("Range").ToObject().Get("Style").ToObject().Get("NameLocal").ToString());
  EXPECT_EQ("false", Property(doc, "KZM_Template_Accepted"));
  EXPECT_EQ("AP200.dot", Property(doc, "KZM_Template_File"));
}

TEST_F(WordSamplesInHost, TheEngagementLettersHoldEveryLetterVariableTheirFieldsBookmarksAndMacros) {
  const char* letters[] = {"Program Files/KZM/VelmoraEngage/2007/EL100.dot", "Program Files/KZM/VelmoraEngage/2006/EL200.dot"};
  for (const char* p : letters) Install(m, p);
  const char* blanks[] = {"firm", "clientname", "address", "city2", "contact2", "title2", "consult2", "deposit2", "sal",
                          "closng", "aupmax2", "aupmin2", "expenses2", "specpartyname", "address2", "city4", "contact4",
                          "title4", "exammin2", "exammax2", "auditmin2", "auditmax2", "taxmin2", "taxmax2", "peer",
                          "govunitname", "pysumrevdate", "cogname", "maxfee2", "lawfirm", "retainer", "hrly", "planname",
                          "infomin2", "estate", "donor", "ratemin", "ratemax", "partner", "coname", "fiduciary",
                          "ciraname", "infomax2", "valco", "valdate", "staffrate", "ptnrrate", "expertrate", "Peer",
                          "peer", "NPOName", "orgname", "progname"};
  com::Object app = com::CreateObject("Word.Application");
  for (const char* p : letters) {
    SCOPED_TRACE(p);
    com::Object doc = app.Get("Documents").ToObject().Call("Add", WindowsPath(p)).ToObject();
    com::Object vars = doc.Get("Variables").ToObject();
    for (const char* v : blanks) EXPECT_EQ("  ", vars.Call("Item", v).ToObject().Get("Value").ToString()) << v;
    for (const char* v : {"deadline", "pedate", "startdate", "ltrdate"})
      EXPECT_EQ("January 1, 1900", vars.Call("Item", v).ToObject().Get("Value").ToString()) << v;
    // the fields show the variables, and follow them when updated
    vars.Call("Item", "coname").ToObject().Let("Value", "Ridgeway Partners");
    doc.Get("Fields").ToObject().Call("Update");
    EXPECT_NE(std::string::npos, doc.Get("Content").ToObject().Get("Text").ToString().find("statements of Ridgeway Partners for"));
    com::Object bookmarks = doc.Get("Bookmarks").ToObject();
    EXPECT_TRUE(bookmarks.Call("Exists", "ltrhd").ToBool());
    EXPECT_TRUE(bookmarks.Call("Exists", "pcs").ToBool());
    EXPECT_EQ(1, doc.Get("Endnotes").ToObject().Get("Count").ToLong());
    // the letter's macros run from its template
    for (const char* macro : {"callinput", "Clearbutton", "finalize", "KZMTOVSaveDoc", "TOVN_LaunchHelp"}) app.Call("Run", macro);
    doc.Call("Close", 0);
  }
  std::vector<std::string> calls;
  for (const office::MacroCall& c : office::ReadMacroCalls(Host::Word)) calls.push_back(c.file + "!" + c.macro);
  ASSERT_EQ(10u, calls.size());
  EXPECT_EQ("EL100.dot!callinput", calls[0]);
  EXPECT_EQ("EL200.dot!TOVN_LaunchHelp", calls[9]);
}

TEST(WordSamples, LibreOfficeConvertsEachTemplateAndShowsItsText) {
  KITRA_REQUIRE_LIBREOFFICE();
  fs::path dir = fs::temp_directory_path() / ("kitra_word_samples_lo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(kSamples); ++i) {
    // LibreOffice goes by the extension: the flat files are handed over as what they are
    fs::path name = dir / ("s" + std::to_string(i) + ".fodt");
    fs::copy_file(kSampleDrive / kSamples[i].path, name, fs::copy_options::overwrite_existing);
    names.push_back(name.string());
  }
  testing_support::LibreOffice lo;
  for (const char* to : {"pdf", "txt:Text"}) ASSERT_TRUE(lo.Convert(names, to, dir.string())) << to << lo.LastOutput();
  for (std::size_t i = 0; i < std::size(kSamples); ++i) {
    SCOPED_TRACE(kSamples[i].path);
    std::string stem = "s" + std::to_string(i);
    EXPECT_GT(fs::file_size(dir / (stem + ".pdf")), 0u);
    EXPECT_NE(std::string::npos, ReadAll(dir / (stem + ".txt")).find(kSamples[i].text));
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST_F(WordSamplesInHost, AProgramOnTheAuditProgramSavedAndClosedReopensInAFreshHostAsItWasLeft) {
  const char* path = "Program Files/KZM/YarbelAudit/2007/AP200.dot";
  Install(m, path);
  win::CreateDirectory("C:\\Clients");
  std::string text;
  {
    com::Object app = com::CreateObject("Word.Application");
    com::Object doc = app.Get("Documents").ToObject().Call("Add", WindowsPath(path)).ToObject();
    com::Object cell = doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Cell", 2, 3).ToObject();
    cell.Get("Range").ToObject().Let("Text", "JS");
    cell.Get("Range").ToObject().Let("Style", "AP_StepSignoff");
    doc.Get("CustomDocumentProperties").ToObject().Call("Item", "KZM_Template_Accepted").ToObject().Let("Value", "true");
    EXPECT_FALSE(doc.Get("Saved").ToBool());
    text = doc.Get("Content").ToObject().Get("Text").ToString();
    doc.Call("SaveAs", "C:\\Clients\\Cash.doc");
    doc.Call("Close");
    app.Call("Quit");
  }
  ASSERT_TRUE(WaitForHostCount(Host::Word, 0));
  com::Object app = com::CreateObject("Word.Application");
  com::Object doc = app.Get("Documents").ToObject().Call("Open", "C:\\Clients\\Cash.doc").ToObject();
  EXPECT_EQ(text, doc.Get("Content").ToObject().Get("Text").ToString());
  com::Object range = doc.Get("Tables").ToObject().Call("Item", 1).ToObject().Call("Cell", 2, 3).ToObject().Get("Range").ToObject();
  EXPECT_EQ("JS\r\a", range.Get("Text").ToString());
  EXPECT_EQ("AP_StepSignoff", range.Get("Style").ToObject().Get("NameLocal").ToString());
  EXPECT_EQ("true", Property(doc, "KZM_Template_Accepted"));
  EXPECT_EQ("VRAX", Property(doc, "KZM_Product_Code"));
  EXPECT_EQ("AP200.dot", doc.Get("AttachedTemplate").ToObject().Get("Name").ToString());
  EXPECT_EQ(1, doc.Get("Endnotes").ToObject().Get("Count").ToLong());
  EXPECT_EQ(2, doc.Get("InlineShapes").ToObject().Get("Count").ToLong());
  EXPECT_EQ(2, doc.Get("Fields").ToObject().Get("Count").ToLong());
  EXPECT_TRUE(doc.Get("Styles").ToObject().Call("Item", "AP_Practical").ToObject().Get("Font").ToObject().Get("Hidden").ToBool());
  EXPECT_TRUE(doc.Get("Saved").ToBool());
}

}  // namespace
