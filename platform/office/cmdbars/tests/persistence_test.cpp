// Two host sessions on one prefix: what the first leaves behind shows in the second.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "bars_path.h"
#include "office/command_bars.h"
#include "testing/error_of.h"
#include "testing/temp_prefix.h"
#include "win/files.h"

using com::Named;
using com::Object;
using office::CommandBars;
using office::Host;
using testing_support::ErrorOf;

namespace {

long Count(const Object& bars, const std::string& bar) {
  return bars.Call("Item", bar).ToObject().Get("Controls").ToObject().Get("Count").ToLong();
}

struct Carried {
  const char* what;
  std::function<void(CommandBars& s)> first;
  std::function<void(CommandBars& s)> second;  // checks
};

class PersistenceTest : public ::testing::Test {
 protected:
  testing_support::TempPrefix prefix;
};

TEST_F(PersistenceTest, NonTemporaryChangesShowInTheNextSession) {
  const Carried cases[] = {
      {"a built-in control left disabled",
       [](CommandBars& s) { At(s.Object(), {"File", "Send To", "Mail Recipient"}).Let("Enabled", false); },
       [](CommandBars& s) {
         EXPECT_FALSE(At(s.Object(), {"Worksheet Menu Bar", "File", "Send To", "Mail Recipient"}).Get("Enabled").ToBool());
         EXPECT_FALSE(At(s.Object(), {"File", "Send To", "Mail Recipient"}).Get("Enabled").ToBool());
       }},
      {"a built-in action replaced",
       [](CommandBars& s) { At(s.Object(), {"File", "Send To", "Mail Recipient (as Attachment)..."}).Let("OnAction", "FileSendMail"); },
       [](CommandBars& s) {
         EXPECT_EQ(At(s.Object(), {"File", "Send To", "Mail Recipient (as Attachment)..."}).Get("OnAction").ToString(), "FileSendMail");
       }},
      {"cell menu Cut and Copy disabled",
       [](CommandBars& s) {
         At(s.Object(), {"cell", "Cut"}).Let("Enabled", false);
         At(s.Object(), {"cell", "Copy"}).Let("Enabled", false);
       },
       [](CommandBars& s) {
         EXPECT_FALSE(At(s.Object(), {"cell", "Cut"}).Get("Enabled").ToBool());
         EXPECT_FALSE(At(s.Object(), {"cell", "Copy"}).Get("Enabled").ToBool());
         EXPECT_TRUE(At(s.Object(), {"cell", "Paste"}).Get("Enabled").ToBool());
       }},
      {"a caption, a hidden control and a moved toolbar",
       [](CommandBars& s) {
         At(s.Object(), {"Standard", "Save"}).Let("Caption", "&Keep");
         At(s.Object(), {"Standard", "Copy"}).Let("Visible", false);
         ASSERT_TRUE(s.UserMoveBar("Formatting", 40, 50));
         ASSERT_TRUE(s.UserSetVisible("Standard", false));
       },
       [](CommandBars& s) {
         EXPECT_EQ(At(s.Object(), {"Standard", "Keep"}).Get("Id").ToLong(), 3);
         EXPECT_FALSE(At(s.Object(), {"Standard", "Copy"}).Get("Visible").ToBool());
         Object f = s.Object().Call("Item", "Formatting").ToObject();
         EXPECT_EQ(f.Get("Position").ToLong(), office::msoBarFloating);
         EXPECT_EQ(f.Get("Left").ToLong(), 40);
         EXPECT_EQ(f.Get("Top").ToLong(), 50);
         EXPECT_FALSE(s.Object().Call("Item", "Standard").ToObject().Get("Visible").ToBool());
       }},
      {"a new bar with a popup and buttons, inserted before Window",
       [](CommandBars& s) {
         Object bar = s.Object().Call("Add", Named("Name", "HVT"), Named("Position", 1)).ToObject();
         bar.Let("Visible", true);
         bar.Let("Protection", 9);
         Object b = bar.Get("Controls").ToObject().Call("Add", 1).ToObject();
         b.Let("Caption", "Go\tthere\\now");
         b.Let("Tag", "HVTGo");
         b.Let("State", office::msoButtonDown);
         b.Let("FaceId", 59);
         Object menu = s.Object().Call("Item", "Worksheet Menu Bar").ToObject().Get("Controls").ToObject();
         long window = menu.Call("Item", "Window").ToObject().Get("Index").ToLong();
         Object p = menu.Call("Add", 10, Named("Before", window)).ToObject();
         p.Let("Caption", "&Firm");
         p.Let("OnAction", "Firm_Open");
         p.Get("Controls").ToObject().Call("Add", 10).ToObject().Let("Caption", "Deep");
         At(s.Object(), {"Worksheet Menu Bar", "Firm", "Deep"}).Get("Controls").ToObject().Call("Add", 1).ToObject().Let("Caption", "Leaf");
       },
       [](CommandBars& s) {
         Object bar = s.Object().Call("Item", "hvt").ToObject();
         EXPECT_EQ(bar.Get("Name").ToString(), "HVT");
         EXPECT_TRUE(bar.Get("Visible").ToBool());
         EXPECT_EQ(bar.Get("Protection").ToLong(), 9);
         EXPECT_FALSE(bar.Get("BuiltIn").ToBool());
         Object b = s.Object().Call("FindControl", Named("Tag", "HVTGo")).ToObject();
         EXPECT_EQ(b.Get("Caption").ToString(), "Go\tthere\\now");
         EXPECT_EQ(b.Get("State").ToLong(), office::msoButtonDown);
         EXPECT_EQ(b.Get("FaceId").ToLong(), 59);
         Object menu = s.Object().Call("Item", "Worksheet Menu Bar").ToObject().Get("Controls").ToObject();
         EXPECT_EQ(menu.Call("Item", "Firm").ToObject().Get("Index").ToLong() + 1,
                   menu.Call("Item", "Window").ToObject().Get("Index").ToLong());
         EXPECT_EQ(At(s.Object(), {"Worksheet Menu Bar", "Firm"}).Get("OnAction").ToString(), "Firm_Open");
         EXPECT_EQ(At(s.Object(), {"Worksheet Menu Bar", "Firm", "Deep", "Leaf"}).Get("Type").ToLong(), 1);
       }},
      {"temporary bars and controls vanish",
       [](CommandBars& s) {
         s.Object().Call("Add", "Kitra Tickmarks", 1, false, true);
         Object menu = s.Object().Call("Item", "Worksheet Menu Bar").ToObject().Get("Controls").ToObject();
         menu.Call("Add", 10, Named("Temporary", true)).ToObject().Let("Caption", "&KZM");
         At(s.Object(), {"Standard"}).Get("Controls").ToObject().Call("Add", 1, Named("Temporary", true));
       },
       [](CommandBars& s) {
         EXPECT_EQ(ErrorOf([&] { s.Object().Call("Item", "Kitra Tickmarks"); }), 5);
         EXPECT_EQ(ErrorOf([&] { At(s.Object(), {"Worksheet Menu Bar", "KZM"}); }), 5);
         EXPECT_EQ(Count(s.Object(), "Standard"), 19);  // the built-in toolbar's controls only
       }},
      {"a deletion for the session comes back, a permanent one does not",
       [](CommandBars& s) {
         At(s.Object(), {"cell", "Cut"}).Call("Delete", true);
         At(s.Object(), {"cell", "Copy"}).Call("Delete", false);
         EXPECT_EQ(ErrorOf([&] { At(s.Object(), {"cell", "Cut"}); }), 5);
       },
       [](CommandBars& s) {
         EXPECT_EQ(At(s.Object(), {"cell", "Cut"}).Get("Index").ToLong(), 1);
         EXPECT_EQ(ErrorOf([&] { At(s.Object(), {"cell", "Copy"}); }), 5);
       }},
      {"a bar name of 1,000 characters",
       [](CommandBars& s) { s.Object().Call("Add", std::string(1000, 'x'), 1).ToObject().Let("Visible", true); },
       [](CommandBars& s) {
         EXPECT_TRUE(s.Object().Call("Item", std::string(1000, 'x')).ToObject().Get("Visible").ToBool());
       }},
  };
  for (const Carried& c : cases) {
    win::DeleteFile(CommandBars::SettingsPath(Host::Excel));
    {
      CommandBars first(Host::Excel);
      c.first(first);
    }
    CommandBars second(Host::Excel);
    c.second(second);
    second.EndSession();
    if (::testing::Test::HasFailure()) ADD_FAILURE() << c.what;
  }
}

TEST_F(PersistenceTest, EachHostHasItsOwnFileAndTheTemporaryCountsAreAsBuilt) {
  long builtInMenu = 0;
  {
    CommandBars word(Host::Word);
    builtInMenu = Count(word.Object(), "Menu Bar");
    word.Object().Call("Add", "Word only");
    CommandBars excel(Host::Excel);
    EXPECT_EQ(ErrorOf([&] { excel.Object().Call("Item", "Word only"); }), 5);
  }
  EXPECT_NE(CommandBars::SettingsPath(Host::Word), CommandBars::SettingsPath(Host::Excel));
  EXPECT_NE(CommandBars::SettingsPath(Host::Word).find("\\Microsoft\\Word\\"), std::string::npos);
  CommandBars word(Host::Word);
  EXPECT_EQ(word.Object().Call("Item", "Word only").ToObject().Get("Index").ToLong(), word.Object().Get("Count").ToLong());
  EXPECT_EQ(Count(word.Object(), "Menu Bar"), builtInMenu);
  // Save writes now, without ending the session
  word.Object().Call("Add", "Saved early");
  ASSERT_TRUE(word.Save());
  CommandBars other(Host::Word);
  EXPECT_EQ(other.Object().Call("Item", "Saved early").ToObject().Get("Type").ToLong(), office::msoBarTypeNormal);
  other.EndSession();
}

// Hosts ending at once each save their bars: every save succeeds and the file is there and whole
// at every moment between them.
TEST_F(PersistenceTest, HostsSavingAtOnceLeaveTheWholeFileAtEveryMoment) {
  {
    CommandBars first(Host::Word);
    first.Object().Call("Add", "Mine");
  }
  const std::string path = CommandBars::SettingsPath(Host::Word);
  std::string expected;
  ASSERT_TRUE(win::ReadFileBytes(path, &expected));
  std::vector<pid_t> savers;
  for (int i = 0; i < 6; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      CommandBars bars(Host::Word);
      bool saved = true;
      for (int n = 0; n < 150 && saved; ++n) saved = bars.Save();
      _exit(saved ? 0 : 1);
    }
    savers.push_back(pid);
  }
  int missing = 0, other = 0, failed = 0;
  for (std::size_t ended = 0; ended < savers.size();) {
    std::string now;
    if (!win::ReadFileBytes(path, &now)) ++missing;
    else if (now != expected) ++other;
    int status = 0;
    for (pid_t& pid : savers) {
      if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) continue;
      failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
      pid = 0;
      ++ended;
    }
  }
  EXPECT_EQ(0, failed) << "saves that failed";
  EXPECT_EQ(0, missing) << "reads that found no file";
  EXPECT_EQ(0, other) << "reads that found another content";
}

TEST_F(PersistenceTest, ACorruptOrForeignSettingsFileGivesTheBuiltInBars) {
  const std::string bodies[] = {
      "",
      "not a settings file\n",
      "KitraCommandBars\t2\n",
      "KitraCommandBars\t1\nB\tx\n",
      "KitraCommandBars\t1\nC\t1\t1\n",
      "KitraCommandBars\t1\nB\tMine\tMine\t0\t1\t1\t1\t0\t0\t0\t10\t26\t0",  // cut short
      "KitraCommandBars\t1\nB\tMine\tMine\t0\t1\t1\t1\t0\t0\t0\t10\t26\t0\nC\t3\t1\t1\tx\t\t\t\t\t\t\t\t1\t1\t0\t0\t0\t0\t0\t\t\t\n",
      "KitraCommandBars\t1\nB\tMine\tMine\t0\t1\t1\t1\t0\t0\t0\t10\t26\t0\nC\t1\t10\t1\tp\t\t\t\t\t\t\t\t1\t1\t0\t0\t0\t0\t0\t\t\tNo Such Bar\n",
      std::string("KitraCommandBars\t1\nB\tMi\\q\tMine\t0\t1\t1\t1\t0\t0\t0\t10\t26\t0\n"),
  };
  for (const std::string& body : bodies) {
    {
      CommandBars first(Host::Word);
    }
    std::string path = CommandBars::SettingsPath(Host::Word);
    ASSERT_TRUE(win::WriteFileBytes(path, body));
    CommandBars bars(Host::Word);
    EXPECT_EQ(ErrorOf([&] { bars.Object().Call("Item", "Mine"); }), 5) << body;
    EXPECT_EQ(At(bars.Object(), {"File", "Send To", "Mail Recipient"}).Get("Type").ToLong(), 1) << body;
    bars.EndSession();
  }
  // a valid file of one bar less still has every built-in bar
  ASSERT_TRUE(win::WriteFileBytes(CommandBars::SettingsPath(Host::Word),
                                  "KitraCommandBars\t1\nB\tMine\tMine\t0\t1\t1\t0\t0\t0\t0\t10\t26\t0\n"));
  CommandBars bars(Host::Word);
  EXPECT_EQ(bars.Object().Call("Item", "Mine").ToObject().Get("Index").ToLong(), 1);
  EXPECT_EQ(At(bars.Object(), {"Menu Bar", "File", "Send To", "Mail Recipient"}).Get("Type").ToLong(), 1);
  EXPECT_EQ(At(bars.Object(), {"Send To", "Mail Recipient"}).Get("Type").ToLong(), 1);
}

}  // namespace
