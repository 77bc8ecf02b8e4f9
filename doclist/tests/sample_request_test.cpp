// A request of the engagement program on the sample installation (kitra-setup --sample), made
// through the registered server by ProgID.
#include <gtest/gtest.h>

#include <string>

#include "com/com.h"
#include "com/dispatch.h"
#include "testing/temp_prefix.h"
#include "win/msgbox.h"

namespace {

TEST(SampleRequest, TheEngagementLettersAreFoundByTemplateIdAndByFile) {
  testing_support::TempPrefix prefix;
  ASSERT_TRUE(prefix.runSetup(true));

  auto record = [](const std::string& inner) { return "<KZMRollForwardInfo>" + inner + "</KZMRollForwardInfo>"; };
  const std::string request =
      "<Records>" +
      // By template ID, written in capitals as the engagement program may keep it.
      record("<ESUniqueID>e1</ESUniqueID><BookName>VRAX_VelmoraEngage</BookName><TemplateID>EL100-2007</TemplateID>"
             "<ProductVersion>2007.1</ProductVersion>") +
      // Made from a newer content version than the installed template's.
      record("<ESUniqueID>e2</ESUniqueID><BookName>VelmoraEngage</BookName><TemplateID>el300-2007</TemplateID>"
             "<ProductVersion>2008.1</ProductVersion>") +
      // Last year's template ID is not in this year's catalogue: found by its file name.
      record("<ESUniqueID>e3</ESUniqueID><BookName>VRAX_VelmoraEngage</BookName><TemplateID>el200-2006</TemplateID>"
             "<TemplateFile>EL200.dot</TemplateFile><ProductVersion>2006.1</ProductVersion>") +
      // No template of that file, and a newer version expected.
      record("<ESUniqueID>e4</ESUniqueID><BookName>VelmoraEngage</BookName><TemplateFile>EL900.dot</TemplateFile>"
             "<ProductVersion>2008</ProductVersion>") +
      // A product of the other family is not a practice-aid installation.
      record("<ESUniqueID>e5</ESUniqueID><BookName>VRAX_YarbelAudit</BookName><TemplateFile>AP100.dot</TemplateFile>"
             "<ProductVersion>2099</ProductVersion>") +
      "</Records>";
  const std::string folder = "C:\\Program Files\\KZM\\VelmoraEngage\\2007\\";
  const std::string expected =
      "<Records>"
      "<NewDocument ESUniqueID=\"e1\" TemplateIsOlder=\"n\"><![CDATA[" + folder + "EL100.dot]]></NewDocument>"
      "<NewDocument ESUniqueID=\"e2\" TemplateIsOlder=\"y\"><![CDATA[" + folder + "EL300.xlt]]></NewDocument>"
      "<NewDocument ESUniqueID=\"e3\" TemplateIsOlder=\"n\"><![CDATA[" + folder + "EL200.dot]]></NewDocument>"
      "<NewDocument ESUniqueID=\"e4\" TemplateIsOlder=\"y\"><![CDATA[]]></NewDocument>"
      "<NewDocument ESUniqueID=\"e5\" TemplateIsOlder=\"n\"><![CDATA[]]></NewDocument>"
      "</Records>";

  com::Object lib = com::CreateObject("KZMKitraUtility.RefreshVraxLib");
  ASSERT_FALSE(lib.IsNothing());
  std::string out;
  lib.Call("GetNewDocList", request, com::ByRef(out));
  EXPECT_EQ(out, expected);
  // No package has to be chosen and nothing failed.
  EXPECT_TRUE(win::ReadMsgBoxTranscript().empty());
}

}  // namespace
