// The caption and the fatal text of the broker client, and the company of the launcher's command
// line.
#include <gtest/gtest.h>

#include "broker/launcher.h"
#include "broker/tselector.h"
#include "shared/basKitraActiveXManager.h"

namespace {

using basKitraActiveXManager::BuildAppCaption;

TEST(BuildAppCaption, DisplayNameOnlyForTheExactSisterID) {
  const struct {
    const char* id;
    const char* caption;
  } cases[] = {
      {"KZM", "KZM's Kitra"}, {"ZMR", "ZM&R's Kitra"}, {"zmr", "zmr's Kitra"},
      {"ZmR", "ZmR's Kitra"}, {"", "'s Kitra"},         {"ABC", "ABC's Kitra"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.caption, BuildAppCaption(c.id)) << c.id;
}

TEST(FatalCreateError, TextHasTheNumberAndDescriptionBetweenEmptyLines) {
  EXPECT_EQ(
      "The Kitra application cannot be created. The error is:\r\n\r\n429 ActiveX component can't create object"
      "\r\n\r\nPlease try to uninstall and then reinstall the Kitra framework.",
      basKitraActiveXManager::FatalCreateErrorText(429, "ActiveX component can't create object"));
  // a broker that answers with nothing: the number 0 and a blank
  EXPECT_NE(std::string::npos, basKitraActiveXManager::FatalCreateErrorText(0, "").find("\r\n\r\n0 \r\n\r\n"));
}

TEST(CompanyFromCommandLine, SwitchRules) {
  const struct {
    const char* line;
    const char* company;
  } cases[] = {
      {"", "KZM"},
      {"/c:ZMR", "ZMR"},
      {"/C:ZMR", "ZMR"},
      {"-c:ZMR", "ZMR"},
      {"-C:ZMR", "ZMR"},
      {"   /c:ZMR   ", "ZMR"},
      {"/c:", ""},
      {"unrelated /c:ZMR", "ZMR"},
      {"/x /c:ABC /c:ZMR", "ABC"},
      {"/c:zmr", "zmr"},
      {"/c:A-B", "A/B"},       // the minus sign inside the ID becomes a slash
      {"c:ZMR", "KZM"},        // no switch character
      {"/cZMR", "KZM"},
      {"a   /c:ZMR", "ZMR"},     // three blanks become two: an empty part, then the switch
      {"a    /c:ZMR", "ZMR"},
      {"/c:ZMR extra", "ZMR"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.company, basMainAccess::CompanyFromCommandLine(c.line)) << c.line;
}

TEST(CompanyFromCommandLine, JoinsArgumentsWithBlanks) {
  const char* argv[] = {"Arborix.exe", "first", "/c:ZMR"};
  std::string line = basMainAccess::CommandLine(3, const_cast<char**>(argv));
  EXPECT_EQ("first /c:ZMR", line);
  EXPECT_EQ("ZMR", basMainAccess::CompanyFromCommandLine(line));
}

TEST(CheckedCompanyID, AnIDThatCannotBeAFolderNameGivesTheDefault) {
  const struct {
    std::string id;
    const char* checked;
  } cases[] = {
      {"KZM", "KZM"},           {"ZMR", "ZMR"},          {"", ""},
      {"..", "KZM"},            {"A/B", "KZM"},          {"..\\..\\x", "KZM"},
      {"C:", "KZM"},            {std::string("Z\0R", 3), "KZM"},
      {"Z M", "Z M"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.checked, broker::CheckedCompanyID(c.id)) << c.id;
  // what the launcher makes of a switch that climbs out of the add-ins folder
  EXPECT_EQ("KZM", broker::CheckedCompanyID(basMainAccess::CompanyFromCommandLine("/c:..-..-Windows")));
}

TEST(NormalizeCompanyArgument, CutAtNulTrimmedDefaultAndChecked) {
  const struct {
    std::string argument;
    const char* company;
  } cases[] = {
      {"ZMR", "ZMR"},
      {"  ZMR  ", "ZMR"},
      {std::string("ZMR\0junk", 8), "ZMR"},
      {std::string(" \0ZMR", 5), "KZM"},
      {"", "KZM"},
      {"     ", "KZM"},
      {"..\\x", "KZM"},
      {"zmr", "zmr"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.company, tselector::NormalizeCompanyArgument(c.argument));
}

}  // namespace
