#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <stdexcept>
#include <string>

#include "com/interface.h"
#include "testing/error_of.h"

using testing_support::ErrorOf;

namespace {

using com::MemberKind;

inline constexpr com::Member Reset{"Reset", MemberKind::Sub};
inline constexpr com::Member Subtract{"Subtract", MemberKind::Function, "nFrom, nAmount"};
inline constexpr com::Member Total{"Total", MemberKind::Function};
inline constexpr com::Member kMembers[] = {Reset, Subtract, Total};
inline constexpr com::Interface kCounter{"Test._Counter", kMembers};

class Counter : public com::DispatchBase {
 public:
  Counter() : DispatchBase("Counter") {
    com::Implement(*this, kCounter,
                   {
                       {Total, [this](com::Args&) { return com::Variant(total_); }},
                       {Reset, com::SubHandler(this, &Counter::DoReset)},
                       {Subtract,
                        [this](com::Args& a) {
                          total_ = a.Long(0) - a.Long(1);
                          return com::Variant(total_);
                        }},
                   });
  }
  void DoReset() { total_ = 0; }

 private:
  long total_ = 7;
};

TEST(Interface, AServerAnswersEveryMemberAtItsSlotWithItsParameterNames) {
  auto counter = std::make_shared<Counter>();
  com::Object o(counter);
  for (std::size_t i = 0; i < kCounter.members.size(); ++i) {
    std::string name(kCounter.members[i].name);
    const com::DispId slot = static_cast<com::DispId>(i + 1);
    EXPECT_EQ(slot, kCounter.SlotOf(kCounter.members[i])) << name;
    EXPECT_EQ(slot, counter->GetIDOfName(name)) << name;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(slot, counter->GetIDOfName(name)) << name;
    EXPECT_EQ(&kCounter.members[i], kCounter.Find(name)) << name;
  }
  EXPECT_EQ(nullptr, kCounter.Find("Add"));
  // handlers given in another order than the table's still sit at their members' slots
  EXPECT_EQ(7, o.Call(Total.name).ToLong());
  EXPECT_EQ(6, o.Call(Subtract.name, com::Named("nAmount", 4), com::Named("NFROM", 10)).ToLong());
  EXPECT_EQ(448, ErrorOf([&] { o.Call(Subtract.name, com::Named("nBy", 4)); }));
  EXPECT_TRUE(o.Call(Reset.name).IsEmpty());
  EXPECT_EQ(0, o.Call(Total.name).ToLong());
  EXPECT_EQ((std::vector<std::string>{"nFrom", "nAmount"}), Subtract.Params());
  EXPECT_TRUE(Total.Params().empty());
}

TEST(Interface, ATableAndItsServersHandlersMustAgree) {
  static constexpr com::Member ShowTreeHvx{"ShowTreeHvx", MemberKind::Function, "strXML"};
  static constexpr com::Member ShowTreeHVX{"ShowTreeHVX", MemberKind::Sub};
  static constexpr com::Member clash[] = {ShowTreeHvx, ShowTreeHVX};
  static constexpr com::Member one[] = {ShowTreeHvx};
  auto answer = [](com::Args&) { return com::Variant(); };
  struct Case {
    const char* what;
    com::Interface interface;
    std::vector<com::Handler> handlers;
    const char* message;
  } cases[] = {
      {"a member without a handler",
       kCounter,
       {{Reset, answer}, {Total, answer}},
       "Test._Counter.Subtract has no handler"},
      {"a handler of no member",
       kCounter,
       {{Reset, answer}, {Subtract, answer}, {Total, answer}, {ShowTreeHvx, answer}},
       "Test._Counter.ShowTreeHvx is not a member of the interface"},
      {"two members one caller cannot tell apart",
       {"Test._Clash", clash},
       {{ShowTreeHvx, answer}, {ShowTreeHVX, answer}},
       "Test._Clash.ShowTreeHVX differs from another member only in letter case"},
  };
  for (Case& c : cases) {
    com::DispatchBase object("Broken");
    try {
      com::Implement(object, c.interface, c.handlers);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(c.message, std::string(e.what())) << c.what;
    }
  }
  com::DispatchBase fine("Fine");
  EXPECT_NO_THROW(com::Implement(fine, {"Test._One", one}, {{ShowTreeHvx, answer}}));
}

}  // namespace
