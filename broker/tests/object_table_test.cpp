// The broker's table: lookup by caption and window, records that stay, stale records, errors that
// pass through, the counter.
#include <gtest/gtest.h>

#include <memory>

#include "broker/actxmanager.h"
#include "e2e/harness.h"
#include "testing/temp_prefix.h"
#include "ui/forms.h"
#include "ui/windows.h"
#include "vb/error.h"

namespace {

class Thing : public com::DispatchBase {
 public:
  explicit Thing(int n) : DispatchBase("Thing"), n_(n) {
    AddMethod("N", [this](com::Args&) { return com::Variant(n_); });
  }

 private:
  int n_;
};

// An object whose server has gone: every call answers with the disconnection error.
class Gone : public com::Dispatch {
 public:
  com::DispId GetIDOfName(std::string_view) override { com::RaiseError(com::err::ServerUnavailable); }
  com::Variant Invoke(com::DispId, unsigned, com::Args&) override { com::RaiseError(com::err::ServerUnavailable); }
  std::string TypeName() override { return "Gone"; }
};

class ObjectTableTest : public ::testing::Test {
 protected:
  ObjectTableTest() {
    e2e::PrivateBus();
    table.SetCreator([this](const std::string& className) -> com::Object {
      created.push_back(className);
      if (className == "Bad.Class") throw vb::Error(com::err::CantCreateObject, "Bad", "cannot", "bad.hlp", 7);
      if (className == "Empty.Class") return com::Object();
      if (className == "Gone.Class") return com::Object(std::make_shared<Gone>());
      return com::Object(std::make_shared<Thing>(static_cast<int>(created.size())));
    });
  }
  std::unique_ptr<ui::Form> Window(const std::string& caption) {
    auto f = std::make_unique<ui::Form>("frmWindow", caption);
    f->Load();  // published, hidden
    return f;
  }
  testing_support::TempPrefix prefix;
  broker::ObjectTable table;
  std::vector<std::string> created;
};

TEST_F(ObjectTableTest, SecondRequestWhileTheWindowExistsGetsTheSameObjectAndRaisesIt) {
  com::Object first = table.Get("KZM's Kitra", "KZMKitra.KZMTreeSelector", true);
  ASSERT_FALSE(first.IsNothing());
  ASSERT_EQ(1u, table.records().size());
  EXPECT_EQ("KZM's Kitra", table.records()[0].caption);
  EXPECT_EQ("KZMKitra.KZMTreeSelector", table.records()[0].className);

  auto main = Window("KZM's Kitra");
  auto other = Window("Something else");
  ui::WindowInfo before, after;
  ASSERT_TRUE(ui::GetWindowInfo(main->hWnd(), &before));
  com::Object second = table.Get("KZM's Kitra", "KZMKitra.KZMTreeSelector", true);
  EXPECT_TRUE(second.Is(first));
  EXPECT_EQ(1u, table.records().size());
  ASSERT_TRUE(ui::GetWindowInfo(main->hWnd(), &after));
  EXPECT_GT(after.zOrder, before.zOrder);
  EXPECT_EQ(main->hWnd(), ui::EnumWindows().front().hwnd);

  // without bringing to the top the window keeps its place
  other->Show();
  ui::BringWindowToTop(other->hWnd());
  EXPECT_TRUE(table.Get("KZM's Kitra", "X", false).Is(first));
  EXPECT_EQ(other->hWnd(), ui::EnumWindows().front().hwnd);
}

TEST_F(ObjectTableTest, AfterTheWindowHasGoneANewRecordIsAppendedAndTheOldOneSkipped) {
  com::Object first = table.Get("KZM's Kitra", "KZMKitra.KZMTreeSelector", true);
  com::Object second = table.Get("KZM's Kitra", "KZMKitra.KZMTreeSelector", true);  // no window yet
  EXPECT_FALSE(second.Is(first));
  auto w = Window("KZM's Kitra");
  EXPECT_TRUE(table.Get("KZM's Kitra", "KZMKitra.KZMTreeSelector", true).Is(first));  // first qualifying
  w->Unload();
  com::Object third = table.Get("KZM's Kitra", "KZMKitra.KZMTreeSelector", true);
  ASSERT_EQ(3u, table.records().size());
  EXPECT_TRUE(table.records()[0].object.Is(first));
  EXPECT_TRUE(table.records()[2].object.Is(third));
}

// The records' captions compare exactly; the window is looked up as FindWindow does, ignoring case.
TEST_F(ObjectTableTest, CaptionsCompareExactlyAndAnyWindowOfThatCaptionQualifies) {
  com::Object kzm = table.Get("KZM's Kitra", "A", true);
  EXPECT_FALSE(table.Get("KZM's Kitra", "A", true).Is(kzm));  // its window is missing
  EXPECT_EQ(2u, table.records().size());
  auto foreign = Window("kzm's kitra");  // some window with that caption, any class and case
  EXPECT_TRUE(table.Get("KZM's Kitra", "A", true).Is(kzm));
  EXPECT_FALSE(table.Get("kzm's kitra", "A", true).Is(kzm));
  EXPECT_EQ(3u, table.records().size());
}

TEST_F(ObjectTableTest, ARecordWhoseObjectIsNoLongerServedIsSkippedEvenWithAWindow) {
  com::Object gone = table.Get("KZM's Kitra", "Gone.Class", true);
  auto w = Window("KZM's Kitra");
  com::Object fresh = table.Get("KZM's Kitra", "A", true);
  EXPECT_FALSE(fresh.Is(gone));
  EXPECT_EQ(2u, table.records().size());
  EXPECT_TRUE(table.Get("KZM's Kitra", "A", true).Is(fresh));
}

TEST_F(ObjectTableTest, CreationErrorsPassThroughAndLeaveTheTableUnchanged) {
  try {
    table.Get("KZM's Kitra", "Bad.Class", true);
    FAIL() << "no error";
  } catch (const vb::Error& e) {
    EXPECT_EQ(429, e.number());
    EXPECT_EQ("Bad", e.source());
    EXPECT_EQ("cannot", e.description());
    EXPECT_EQ("bad.hlp", e.helpFile());
    EXPECT_EQ(7, e.helpContext());
  }
  EXPECT_TRUE(table.records().empty());
  EXPECT_TRUE(table.Get("KZM's Kitra", "Empty.Class", true).IsNothing());
  EXPECT_TRUE(table.records().empty());
}

TEST_F(ObjectTableTest, CounterCountsFromOneAndOverflowsAt32767) {
  EXPECT_EQ(1, table.NextCounterValue());
  EXPECT_EQ(2, table.NextCounterValue());
  for (int i = 3; i < 32767; ++i) table.NextCounterValue();
  EXPECT_EQ(32767, table.NextCounterValue());
  for (int k = 0; k < 2; ++k) {
    try {
      table.NextCounterValue();
      FAIL();
    } catch (const vb::Error& e) {
      EXPECT_EQ(6, e.number());
    }
  }
}

TEST_F(ObjectTableTest, ClassMembersReachTheProcessTable) {
  com::Object a(std::make_shared<broker::ActXManager>());
  com::Object b(std::make_shared<broker::ActXManager>());
  std::size_t before = broker::Table().records().size();
  // a class that cannot be created: the member fails with the creation error
  try {
    a.Call("GetObject", "X's Kitra", "No.Such.Class", false, true);
    FAIL();
  } catch (const vb::Error& e) {
    EXPECT_EQ(429, e.number());
  }
  EXPECT_EQ(before, broker::Table().records().size());
  std::int16_t n1 = a.Call("GetNextCounterValue").ToInteger();
  std::int16_t n2 = b.Call("GetNextCounterValue").ToInteger();
  EXPECT_EQ(n1 + 1, n2);
}

}  // namespace
