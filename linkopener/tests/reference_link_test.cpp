// Reference links: parts, the viewer's three texts, the web addresses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "linkopener/reference_link.h"
#include "linkopener/tethrix_app.h"

namespace linkopener {
namespace {

// Only the exact-case prefix at the very start counts, and nothing needs to follow it. "KZMRefXYZ"
// is therefore a link, while a leading blank or a shorter text is not.
TEST(ReferenceLink, PrefixIsComparedWithCase) {
  EXPECT_TRUE(IsReferenceLink("KZMRef_AICPA_PS_1"));
  EXPECT_TRUE(IsReferenceLink("KZMRefXYZ"));
  EXPECT_FALSE(IsReferenceLink("kzmref_AICPA_PS_1"));
  EXPECT_FALSE(IsReferenceLink("KZMREF_AICPA_PS_1"));
  EXPECT_FALSE(IsReferenceLink(" KZMRef_AICPA_PS_1"));
  EXPECT_FALSE(IsReferenceLink("KZMRe"));
  EXPECT_FALSE(IsReferenceLink(""));
}

TEST(ReferenceLink, BlanksAndUnderscoresSeparateWithoutEmptyParts) {
  // Blanks and underscores both split, and a run of them counts as one. Separators at either end
  // add no empty part, and a text of separators alone gives no parts.
  EXPECT_EQ((LinkParts{"KZMRef", "AICPA", "PS", "AU", "150"}), SplitLinkParts("KZMRef_AICPA PS__AU _ 150_"));
  EXPECT_EQ((LinkParts{"KZMRefX", "A"}), SplitLinkParts("KZMRefX___A"));
  EXPECT_EQ((LinkParts{"KZMRef"}), SplitLinkParts("KZMRef"));
  EXPECT_TRUE(SplitLinkParts("  __ ").empty());
}

TEST(ReferenceLink, IdentifiersAroundSeveralSeparators) {
  // The library identifier joins with "_" the parts after the book up to the first NVQSEP. The web
  // identifier joins those after the last NVQSEP. Here that gives "a_b" and "d_e", and "c" between
  // them belongs to neither. With no NVQSEP both identifiers are the same, and a separator at the
  // end or the start leaves one of them empty.
  LinkParts p = SplitLinkParts("KZMRef_AICPA_PS_a_b_NVQSEP_c_NVQSEP_d_e");
  EXPECT_EQ("a_b", LibraryIdentifier(p));
  EXPECT_EQ("d_e", WebIdentifier(p));
  LinkParts none = SplitLinkParts("KZMRef_AICPA_PS_a_b");
  EXPECT_EQ("a_b", LibraryIdentifier(none));
  EXPECT_EQ("a_b", WebIdentifier(none));
  LinkParts trailing = SplitLinkParts("KZMRef_AICPA_PS_a_NVQSEP");
  EXPECT_EQ("a", LibraryIdentifier(trailing));
  EXPECT_EQ("", WebIdentifier(trailing));
  LinkParts leading = SplitLinkParts("KZMRef_AICPA_PS_NVQSEP_x");
  EXPECT_EQ("", LibraryIdentifier(leading));
  EXPECT_EQ("x", WebIdentifier(leading));
}

TEST(ReferenceLink, EnabledOnWeb) {
  // The collection mapped to "AA" is on the web even with two parts. Any other collection,
  // including its lower-case spelling, needs at least five parts, so "_B_1_2" passes and "_B_1"
  // does not.
  EXPECT_TRUE(IsEnabledOnWeb(SplitLinkParts("KZMRef_AICPA")));
  EXPECT_TRUE(IsEnabledOnWeb(SplitLinkParts("KZMRef_XYZ_B_1_2")));
  EXPECT_FALSE(IsEnabledOnWeb(SplitLinkParts("KZMRef_XYZ_B_1")));
  EXPECT_FALSE(IsEnabledOnWeb(SplitLinkParts("KZMRef_aicpa_B_1")));
}

struct LibraryCase {
  const char* link;
  std::optional<LibraryRequest> expected;
};

TEST(ReferenceLink, LibraryRequests) {
  // That collection becomes "AA", and its books map by exact, case-sensitive code: PS to PROFSTDS,
  // SOP and TPA to TPA, an unknown code to an empty book. Guide takes its book from the identifier
  // and needs four parts; the other books need three. MIF96, MIF and MFQ all become MFQ. Other
  // collections keep book and identifier as given, need four parts and ignore any parts after
  // those.
  const LibraryCase cases[] = {
      {"KZMRef_AICPA_PS_AU_150_NVQSEP_ab_cd", LibraryRequest{"AA", "PROFSTDS", "AU_150"}},
      {"KZMRef_AICPA_SOP_12_3", LibraryRequest{"AA", "TPA", "12_3"}},
      {"KZMRef_AICPA_TPA_9", LibraryRequest{"AA", "TPA", "9"}},
      {"KZMRef_AICPA_Guide_ABC-DEF-9", LibraryRequest{"AA", "ABCDEF", "ABC-DEF-9"}},
      {"KZMRef_AICPA_Guide_ABCD", LibraryRequest{"AA", "ABC", "ABCD"}},
      {"KZMRef_AICPA_Guide_AB", LibraryRequest{"AA", "AB", "AB"}},
      {"KZMRef_AICPA_XYZ_1", LibraryRequest{"AA", "", "1"}},
      {"KZMRef_AICPA_guide_ABC-DEF", LibraryRequest{"AA", "", "ABC-DEF"}},  // book codes compare with case
      {"KZMRef_AICPA_PS", LibraryRequest{"AA", "PROFSTDS", ""}},            // 3 parts are enough
      {"KZMRef_AICPA_Guide", std::nullopt},                                 // "Guide" needs 4
      {"KZMRef_AICPA", std::nullopt},
      {"KZMRef_KZM_MIF96_X100_CITATION", LibraryRequest{"KZM", "MFQ", "X100"}},
      {"KZMRef_KZM_MIF_X100", LibraryRequest{"KZM", "MFQ", "X100"}},
      {"KZMRef_KZM_MFQ_X100", LibraryRequest{"KZM", "MFQ", "X100"}},
      {"KZMRef_OTH_BK_ID_CITE_more", LibraryRequest{"OTH", "BK", "ID"}},
      {"KZMRef_OTH_BK", std::nullopt},  // other collections need 4
  };
  for (const LibraryCase& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(c.expected, BuildLibraryRequest(SplitLinkParts(c.link)));
  }
}

struct WebCase {
  const char* link;
  std::optional<std::string> expected;
};

TEST(ReferenceLink, WebAddresses) {
  // The "AA" collection puts the web identifier in uid=, which is empty with three parts. Other
  // collections need five parts and build cite= from a fixed prefix, the book (MFQ written as
  // MIF), ':' and pieces of parts[4]. From "ABCDEFGHijklmnopQRSTUVWxyz", characters 1 to 8 give
  // ABCDEFGH, and 7 from the 17th give QRSTUVW. A shorter part yields what is there, such as QRS
  // or ABC.
  const WebCase cases[] = {
      {"KZMRef_AICPA_PS_AU_150_NVQSEP_ab_cd", "http://h.test/app/find?linkType=kzm_aicpa&uid=ab_cd"},
      {"KZMRef_AICPA_SOP_12_3", "http://h.test/app/find?linkType=kzm_aicpa&uid=12_3"},
      {"KZMRef_AICPA_PS", "http://h.test/app/find?linkType=kzm_aicpa&uid="},
      {"KZMRef_AICPA", std::nullopt},
      // other collections: book, first 8 characters of part 4, then 7 from its 17th on
      {"KZMRef_KZM_MFQ_X1_ABCDEFGHijklmnopQRSTUVWxyz", "http://h.test/app/find?cite=KZMMIF:ABCDEFGHQRSTUVW"},
      {"KZMRef_KZM_MIF96_X1_ABCDEFGHijklmnopQRS", "http://h.test/app/find?cite=KZMMIF96:ABCDEFGHQRS"},
      {"KZMRef_KZM_BK_X1_ABC", "http://h.test/app/find?cite=KZMBK:ABC"},
      {"KZMRef_KZM_BK_X1", std::nullopt},
  };
  for (const WebCase& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(c.expected, BuildWebAddress(SplitLinkParts(c.link), "h.test"));
  }
}

// Parts of a link cannot reach the host or change the shape of the address.
TEST(ReferenceLink, LinkPartsArePercentEncodedInAddresses) {
  // '@', '/', '?', '=', '&', '#', ':' and '%' are escaped wherever they come from the link, and
  // only the ':' after the book is written literally. Letters, digits and "~-._" pass through, a
  // blank becomes %20, and each byte of a multi-byte character is escaped on its own.
  EXPECT_EQ("http://h.test/app/find?linkType=kzm_aicpa&uid=%40evil.example%2Fx%3Fa%3D1%26b%23c",
            BuildWebAddress(SplitLinkParts("KZMRef_AICPA_PS_@evil.example/x?a=1&b#c"), "h.test"));
  EXPECT_EQ("http://h.test/app/find?cite=KZM%2F%2Fevil:%3A%40x%25",
            BuildWebAddress(SplitLinkParts("KZMRef_OTH_//evil_id_:@x%"), "h.test"));
  EXPECT_EQ("caf%C3%A9%20~-._", PercentEncode("caf\xC3\xA9 ~-._"));
}

// The two-byte character plus seven digits make eight characters in nine bytes, so the first piece
// keeps all of them.
TEST(ReferenceLink, PiecesOfCitationCountCharacters) {
  // 8 characters, not bytes: a two-byte character stays whole
  EXPECT_EQ("http://h.test/app/find?cite=KZMBK:%C3%A91234567",
            BuildWebAddress(SplitLinkParts("KZMRef_OTH_BK_ID_\xC3\xA9" "1234567"), "h.test"));
}

struct CommandLineCase {
  std::vector<std::string> args;
  TethrixCommandLine::Action action;
  std::string link;
  bool writesRegistration;
};

TEST(TethrixCommandLine, SwitchesAnywhereAndTheFirstOtherArgumentIsTheLink) {
  using A = TethrixCommandLine;
  // Switches start with '/' or '-', match in any case and only as whole words. The last
  // registration switch wins, and empty arguments are skipped. The first other argument is the
  // link, one argument even when it holds a blank. A link with a registration switch clears
  // writesRegistration, while an automation switch overrides everything and keeps it.
  const CommandLineCase cases[] = {
      {{}, A::Nothing, "", true},
      {{""}, A::Nothing, "", true},
      {{"/Embedding"}, A::Automation, "", true},
      {{"-automation"}, A::Automation, "", true},
      {{"/REGSERVER"}, A::Register, "", true},
      {{"-register"}, A::Register, "", true},
      {{"/Unregserver"}, A::Unregister, "", true},
      {{"-UNREGISTER"}, A::Unregister, "", true},
      {{"/Regserver2"}, A::Nothing, "", true},  // only the whole words
      {{"/"}, A::Nothing, "", true},
      {{"/nologo", "/Regserver"}, A::Register, "", true},
      {{"/Regserver", "/Unregserver"}, A::Unregister, "", true},
      {{"KZMRef_AICPA_PS_1"}, A::Link, "KZMRef_AICPA_PS_1", true},
      {{"/nologo", "KZMRef_AICPA_PS_1"}, A::Link, "KZMRef_AICPA_PS_1", true},
      {{"-x", "", "KZMRef_A", "KZMRef_B", "/y"}, A::Link, "KZMRef_A", true},
      {{"KZMRef_AICPA -Unregserver"}, A::Link, "KZMRef_AICPA -Unregserver", true},
      // A link with a registration switch opens the link and registers nothing.
      {{"KZMRef_AICPA_PS_1", "-Unregserver"}, A::Link, "KZMRef_AICPA_PS_1", false},
      {{"/Register", "KZMRef_AICPA_PS_1"}, A::Link, "KZMRef_AICPA_PS_1", false},
      {{"notalink", "/regserver"}, A::Link, "notalink", false},
      // An automation switch makes a server start whatever else stands there.
      {{"notalink", "/Embedding"}, A::Automation, "", true},
      {{"/Unregister", "-Automation", "KZMRef_AICPA_PS_1"}, A::Automation, "", true},
  };
  for (const CommandLineCase& c : cases) {
    TethrixCommandLine cmd = ParseTethrixCommandLine(c.args);
    EXPECT_EQ(c.action, cmd.action) << testing::PrintToString(c.args);
    EXPECT_EQ(c.link, cmd.link) << testing::PrintToString(c.args);
    EXPECT_EQ(c.writesRegistration, cmd.writesRegistration) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace linkopener
