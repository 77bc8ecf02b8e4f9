// The engagement properties and the product tests, over real custom-property collections.
#include <gtest/gtest.h>

#include "fake_host.h"
#include "practice/basProperties.h"
#include "practice/basProfile.h"
#include "practice/basVLMR.h"
#include "testing/error_of.h"

namespace {

using practice_test::MakeDocument;
using Props = std::vector<std::pair<std::string, std::string>>;

// Each case pairs custom properties with the expected VRAX-style and audit-program results. A TOVN
// code counts only with a template version of "2004" or later ("2003" and a missing version fail).
// The name must match exactly, so "kzm_product_code" fails. The type must be exactly "AP", so "ap"
// and "AP " fail.
TEST(EngagementProperties, TheProductTestsReadExactNamesAndCompareVersionsAsText) {
  const struct {
    Props props;
    bool vlmr, audit;
  } cases[] = {
      {{{"KZM_Product_Code", "VRAX"}}, true, false},
      {{{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", "2003"}}, false, false},
      {{{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", "2004"}}, true, false},
      {{{"KZM_Product_Code", "TOVN"}, {"KZM_Template_Version", "2010"}}, true, false},
      {{{"KZM_Product_Code", "TOVN"}}, false, false},
      {{{"kzm_product_code", "VRAX"}}, false, false},
      {{{"KZM_Product_Code", "VRAX"}, {"KZM_Template_Type", "AP"}}, true, true},
      {{{"KZM_Template_Type", "ap"}}, false, false},
      {{{"KZM_Template_Type", "AP "}}, false, false},
  };
  for (const auto& c : cases) {
    com::Object doc(MakeDocument(c.props));
    EXPECT_EQ(c.vlmr, basProperties::IsVlmrDocument(doc)) << testing::PrintToString(c.props);
    EXPECT_EQ(c.audit, basProperties::IsAuditProgram(doc)) << testing::PrintToString(c.props);
  }
  // An empty object gives false and an empty product code rather than raising an error.
  EXPECT_FALSE(basProperties::IsVlmrDocument(com::Object()));
  EXPECT_EQ("", basProperties::GetProductCode(com::Object()));
}

TEST(EngagementProperties, ReadsGiveTheFirstExactMatchAsTextAndWritesAddOrReplace) {
  com::Object doc(MakeDocument({{"KZM_Template_ID", "AP-100"}}));
  com::Object custom = doc.Get("CustomDocumentProperties").ToObject();
  custom.Call("Add", "KZM_Template_Version", false, 1, 2004);  // a number where text is usual
  custom.Call("Add", "KZM_Template_Title", false, 3, com::Variant(com::Date::FromParts(2004, 6, 30)));
  // The number 2004 and the date stored under type 3 both come back as text.
  EXPECT_EQ("2004", basProperties::GetTemplateVersion(doc));
  EXPECT_EQ("6/30/2004", basProperties::GetTemplateTitle(doc));
  EXPECT_EQ("", basProperties::GetClientName(doc));
  // The first pass adds the client name and the second replaces it, whichever value bIsWord has.
  for (bool word : {true, false}) {
    basVLMR::bIsWord = word;
    basProperties::SetClientName(doc, word ? "First" : "Second");
    EXPECT_EQ(word ? "First" : "Second", basProperties::GetClientName(doc));
  }
  // Four properties remain: ID, version, title and one client name, so the second write added no
  // duplicate.
  EXPECT_EQ(4, custom.Get("Count").ToLong());
  EXPECT_EQ(4, custom.Call("Item", "KZM_Template_Client_Name").ToObject().Get("Type").ToLong());
}

// The profile is split at every comma and only the first three parts are stored. "Smith, Jones &
// Co" therefore splits into "Smith" and " Jones & Co", and the date is dropped.
TEST(EngagementProperties, AProfileStoresItsThreePartsAndACommaInTheNameShiftsThem) {
  com::Object doc(MakeDocument({}));
  basProfile::StuffEngagementProperties(doc, "0,Smith, Jones & Co,6/30/2004");
  EXPECT_EQ("0", basProperties::GetDataShare(doc));
  EXPECT_EQ("Smith", basProperties::GetClientName(doc));
  EXPECT_EQ(" Jones & Co", basProperties::GetEngagementDate(doc));
  // An empty profile stores nothing and leaves the earlier values.
  basProfile::StuffEngagementProperties(doc, "");
  EXPECT_EQ("Smith", basProperties::GetClientName(doc));
  // With only two parts the call raises error 9. The client name "Only" has already been written
  // by then, so the parts are stored one by one until the missing one.
  EXPECT_EQ(9, testing_support::ErrorOf([&] { basProfile::StuffEngagementProperties(doc, "1,Only"); }));
  EXPECT_EQ("Only", basProperties::GetClientName(doc));
}

}  // namespace
