#include "shared/captions.h"

#include <gtest/gtest.h>

#include "shared_fixture.h"

namespace {

using namespace shared_test;
namespace cap = xmlCaptionLoaderManager;

class Captions : public SharedTest {
 protected:
  std::string Images() { return std::string(kAddIns) + "\\Images\\xmlCaptions.xml"; }
};

const char* kFull =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Captions>\n"
    "  <TemplateTreeCaptions>\n"
    "    <DialogTitle>  KZM's Kitra  </DialogTitle>\n"
    "    <TreeLabel_both>Both</TreeLabel_both>\n"
    "    <TreeLabel_yrbonly>Workpapers</TreeLabel_yrbonly>\n"
    "    <TreeLabel_vlmronly>Practice aids</TreeLabel_vlmronly>\n"
    "    <CategoryDescrProduct>P</CategoryDescrProduct>\n"
    "    <CategoryDescrCategeory>C</CategoryDescrCategeory>\n"
    "    <CategoryDescrDocument>D</CategoryDescrDocument>\n"
    "  </TemplateTreeCaptions>\n"
    "  <AboutDialog><Warning><![CDATA[Warning: this program is protected.]]></Warning></AboutDialog>\n"
    "  <Web><ContactUs>c</ContactUs><OnTheWeb1>w1</OnTheWeb1><OnTheWeb2>w2</OnTheWeb2><OnTheWeb3>w3</OnTheWeb3>"
    "<QuickTour>http://tour/</QuickTour><MyAccount>acc</MyAccount></Web>\n"
    "  <Rebrand><Find1> A </Find1><Replace1> B </Replace1><Find2>C</Find2></Rebrand>\n"
    "</Captions>\n";

TEST_F(Captions, GettersReadTrimmedTexts) {
  Write(Images(), kFull);
  EXPECT_FALSE(cap::IsCaptionsLoaded());
  cap::xmlCaptionLoader();
  EXPECT_TRUE(cap::IsCaptionsLoaded());
  EXPECT_EQ(cap::GetTreeDialogTitle(), "KZM's Kitra");
  EXPECT_EQ(cap::GetTreeLabelBoth(), "Both");
  EXPECT_EQ(cap::GetTreeLabelWorkpapersOnly(), "Workpapers");
  EXPECT_EQ(cap::GetTreeLabelPracticeAidsOnly(), "Practice aids");
  EXPECT_EQ(cap::GetCategoryDescrProduct(), "P");
  EXPECT_EQ(cap::GetCategoryDescrCategory(), "C");
  EXPECT_EQ(cap::GetCategoryDescrDocument(), "D");
  EXPECT_EQ(cap::GetAboutWarning(), "Warning: this program is protected.");
  EXPECT_EQ(cap::GetWebContactUs(), "c");
  EXPECT_EQ(cap::GetWebOnTheWeb1(), "w1");
  EXPECT_EQ(cap::GetWebOnTheWeb2(), "w2");
  EXPECT_EQ(cap::GetWebOnTheWeb3(), "w3");
  EXPECT_EQ(cap::GetWebQuickTour(), "http://tour/");
  EXPECT_EQ(cap::GetWebMyAccount(), "acc");
  std::int16_t n = 1;
  std::string find, replace;
  EXPECT_TRUE(cap::GetRebrandPair(n, find, replace));
  EXPECT_EQ(find, "A");
  EXPECT_EQ(replace, "B");
  n = 2;  // Replace2 is missing
  EXPECT_FALSE(cap::GetRebrandPair(n, find, replace));
  EXPECT_EQ(find, "C");
  n = 3;
  EXPECT_FALSE(cap::GetRebrandPair(n, find, replace));
}

TEST_F(Captions, MissingOrMalformedFileGivesEmptyTexts) {
  cap::xmlCaptionLoader();
  EXPECT_TRUE(cap::IsCaptionsLoaded());  // the empty document counts as loaded
  EXPECT_EQ(cap::GetTreeDialogTitle(), "");
  std::int16_t n = 1;
  std::string f, r;
  EXPECT_FALSE(cap::GetRebrandPair(n, f, r));
  // Loaded once: a file that appears later is seen only after an unload.
  Write(Images(), kFull);
  EXPECT_EQ(cap::GetTreeDialogTitle(), "");
  cap::UnloadCaptions();
  EXPECT_FALSE(cap::IsCaptionsLoaded());
  cap::xmlCaptionLoader();
  EXPECT_EQ(cap::GetTreeDialogTitle(), "KZM's Kitra");
  cap::UnloadCaptions();
  Write(Images(), "<Captions><Web>");
  cap::xmlCaptionLoader();
  EXPECT_EQ(cap::GetWebQuickTour(), "");
  EXPECT_TRUE(Boxes().empty());  // nothing is reported
}

TEST_F(Captions, BlankFirstFindEndsThePairs) {
  Write(Images(), "<Captions><Rebrand><Find1>   </Find1><Replace1>x</Replace1></Rebrand></Captions>");
  cap::xmlCaptionLoader();
  std::int16_t n = 1;
  std::string f = "?", r;
  EXPECT_FALSE(cap::GetRebrandPair(n, f, r));
  EXPECT_EQ(f, "");
}

TEST_F(Captions, CompanyFolderIsPreferred) {
  Write(Images(), "<Captions><TemplateTreeCaptions><DialogTitle>Images</DialogTitle></TemplateTreeCaptions></Captions>");
  Write(std::string(kAddIns) + "\\ZMR\\xmlCaptions.xml",
        "<Captions><TemplateTreeCaptions><DialogTitle>ZMR folder</DialogTitle></TemplateTreeCaptions></Captions>");
  basBranding::SetCompanyID("ZMR");
  cap::xmlCaptionLoader();
  EXPECT_EQ(cap::GetTreeDialogTitle(), "ZMR folder");
  cap::UnloadCaptions();
  basBranding::SetCompanyID("KZM");
  cap::xmlCaptionLoader();
  EXPECT_EQ(cap::GetTreeDialogTitle(), "Images");
}

}  // namespace
