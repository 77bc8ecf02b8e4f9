// The refresh of MACROBUTTON fields and workbook client data from the engagement's field data,
// with stand-in documents whose fields are code texts.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "practice/basFieldData.h"
#include "practice/basProperties.h"
#include "practice/basVLMR.h"
#include "testing/temp_prefix.h"

namespace {

using practice_test::Fake;
using practice_test::MakeDocument;
using practice_test::MakeFake;

class FieldRefresh : public ::testing::Test {
 protected:
  FieldRefresh() {
    basVLMR::bIsWord = true;
    app = MakeFake("Application");
    bars = MakeFake("CommandBars");
    bars->SetEnumerator([this] {
      std::vector<com::Variant> v;
      for (const std::string& name : barNames) {
        auto bar = MakeFake("CommandBar");
        bar->Value("Name", name);
        v.emplace_back(com::Object(bar));
      }
      return v;
    });
    app->Value("ActiveWorkbook", com::Variant::Nothing());
    app->Value("CommandBars", com::Object(bars)).Method("Run", [this](com::Args& a) {
      runs.push_back(std::to_string(a.size()) + ":" + a[0].ToString() + "|" + a[1].ToString() + "|" + a[2].ToString());
      return com::Variant("Hvt & Co");
    });
  }
  std::shared_ptr<Fake> Document(std::vector<std::pair<std::string, std::string>> props, const std::string& path,
                                 const std::vector<std::string>& codes) {
    props.insert(props.begin(), {{"KZM_Product_Code", "VRAX"}});
    auto doc = MakeDocument(props, "Audit.doc", path);
    auto fields = MakeFake("Fields");
    std::vector<com::Variant> items;
    for (const std::string& c : codes) {
      auto code = MakeFake("Range");
      code->Value("Text", c);
      auto field = MakeFake("Field");
      field->Value("Code", com::Object(code));
      items.emplace_back(com::Object(field));
      codeRanges.push_back(code);
    }
    fields->Value("Count", static_cast<int>(items.size()));
    fields->SetEnumerator([items] { return items; });
    doc->Value("Fields", com::Object(fields)).Value("Application", com::Object(app)).Value("TrackRevisions", true);
    return doc;
  }
  std::vector<std::string> Codes() {
    std::vector<std::string> out;
    for (auto& c : codeRanges) out.push_back((*c)["Text"].ToString());
    return out;
  }
  void Write(const std::string& windowsPath, const std::string& text) { p.writeHostFile(p.host(windowsPath), text); }

  testing_support::TempPrefix p;
  std::shared_ptr<Fake> app, bars;
  std::vector<std::string> barNames{"Standard"};
  std::vector<std::shared_ptr<Fake>> codeRanges;
  std::vector<std::string> runs;
};

const std::vector<std::string> kCodes = {"MACROBUTTON KZM_GetClientName Old Name",
                                         "MACROBUTTON KZM_GetBalanceSheetDate [Date]", "MACROBUTTON KZM_GetPartner",
                                         "MACROBUTTON Other Old Name", "DATE \\@ \"MMMM d, yyyy\""};

TEST_F(FieldRefresh, TheNearestFieldDataFileFillsTheFieldsWithoutTrackingTheirRevisions) {
  Write("C:\\Clients\\KzmFieldData.xml",
        "<root><ClientName>New Name</ClientName><BalanceSheetDate>12/31/2004</BalanceSheetDate></root>");
  auto doc = Document({}, "C:\\Clients\\Acme\\2004", kCodes);
  basFieldData::RefreshMacroButtonFields(com::Object(doc));
  EXPECT_EQ((std::vector<std::string>{"MACROBUTTON KZM_GetClientName New Name",
                                      "MACROBUTTON KZM_GetBalanceSheetDate 12/31/2004", "MACROBUTTON KZM_GetPartner ",
                                      kCodes[3], kCodes[4]}),
            Codes());
  EXPECT_EQ((std::vector<std::string>{"TrackRevisions", "TrackRevisions"}), doc->lets());
  EXPECT_TRUE((*doc)["TrackRevisions"].ToBool());
}

TEST_F(FieldRefresh, AFileThatDoesNotLoadOrNoFileOrProtectionLeavesTheFieldsAlone) {
  const struct {
    const char* what;
    const char* file;  // nullptr: none
    int protection;
  } cases[] = {
      {"malformed", "<root><ClientName>New Name</root>", -1},
      {"not the field-data root", "<data><ClientName>New Name</ClientName></data>", -1},
      {"no file", nullptr, -1},
      {"protected", "<root><ClientName>New Name</ClientName></root>", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    codeRanges.clear();
    std::string folder = std::string("C:\\Case\\") + c.what;
    if (c.file) Write(folder + "\\KzmFieldData.xml", c.file);
    auto doc = Document({}, folder + "\\2004", kCodes);
    (*doc)["ProtectionType"] = c.protection;
    basFieldData::RefreshMacroButtonFields(com::Object(doc));
    EXPECT_EQ(kCodes, Codes());
    EXPECT_TRUE(doc->lets().empty());
  }
}

TEST_F(FieldRefresh, OwnDataComesFromTheDocumentAndHvtFromItsMacroWhileItsBarExists) {
  Write("C:\\Clients\\KzmFieldData.xml", "<root><ClientName>File Name</ClientName></root>");
  auto own = Document({{"KZM_Template_Data_Share", "1"}, {"KZM_Template_Client_Name", "Own Name"}},
                      "C:\\Clients\\Acme", {kCodes[0]});
  basFieldData::RefreshMacroButtonFields(com::Object(own));
  EXPECT_EQ("MACROBUTTON KZM_GetClientName Own Name", Codes()[0]);

  codeRanges.clear();
  barNames.push_back("HVT");
  auto hvt = Document({}, "", {kCodes[0], kCodes[1]});  // never saved: HVT serves it all the same
  basFieldData::RefreshMacroButtonFields(com::Object(hvt));
  EXPECT_EQ("MACROBUTTON KZM_GetClientName Hvt & Co", Codes()[0]);
  EXPECT_EQ((std::vector<std::string>{"14:HVTFormula|Text|client name", "14:HVTFormula|Date|Engagement Date"}), runs);
}

TEST_F(FieldRefresh, TheProfileRewritesTheNameAndDateFieldsAndStopsAtAMissingPart) {
  auto doc = Document({}, "", kCodes);
  basFieldData::StuffMacroButtonFields(com::Object(doc), "0,Smith,6/30/2004");
  EXPECT_EQ("MACROBUTTON KZM_GetClientName Smith", Codes()[0]);
  EXPECT_EQ("MACROBUTTON KZM_GetBalanceSheetDate 6/30/2004", Codes()[1]);
  EXPECT_EQ(kCodes[2], Codes()[2]);
  long err = 0;
  try {
    basFieldData::StuffMacroButtonFields(com::Object(doc), "0,Jones");
  } catch (const vb::Error& e) {
    err = e.number();
  }
  EXPECT_EQ(9, err);
  EXPECT_EQ("MACROBUTTON KZM_GetClientName Jones", Codes()[0]);  // the fields before it keep their new code
}

TEST_F(FieldRefresh, AWorkbookTakesItsClientDataFromTheFileAndNeverBlanksItFromOneThatDoesNotLoad) {
  basVLMR::bIsWord = false;
  Write("C:\\Books\\Good\\KzmFieldData.xml", "<root><ClientName>Good Co</ClientName></root>");
  Write("C:\\Books\\Bad\\KzmFieldData.xml", "<root><ClientName>Good Co</root>");
  for (const char* folder : {"C:\\Books\\Good", "C:\\Books\\Bad"}) {
    SCOPED_TRACE(folder);
    auto wb = MakeDocument({{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Client_Name", "Kept Co"},
                            {"KZM_Template_Engagement_Date", "1/1/2004"}},
                           "Book.xls", folder);
    (*app)["ActiveWorkbook"] = com::Variant(com::Object(wb));
    basFieldData::RefreshWorkbookClientData(com::Object(app));
    bool good = std::string(folder) == "C:\\Books\\Good";
    EXPECT_EQ(good ? "Good Co" : "Kept Co", basProperties::GetClientName(com::Object(wb)));
    EXPECT_EQ(good ? "" : "1/1/2004", basProperties::GetEngagementDate(com::Object(wb)));
  }
}

}  // namespace
