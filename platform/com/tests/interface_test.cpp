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
inline constexpr com::Member Step{"Step", MemberKind::Property};
inline constexpr com::Member Owner{"Owner", MemberKind::PropertyByRef};
inline constexpr com::Member kMembers[] = {Step, Reset, Subtract, Owner, Total};
inline constexpr com::Interface kCounter{"Test._Counter", kMembers};

// Members after three that the class registers itself, as an add-in's follow its host's calls.
inline constexpr com::Member Label{"Label", MemberKind::ReadOnlyProperty};
inline constexpr com::Member Rename{"Rename", MemberKind::Sub, "sLabel As String"};
inline constexpr com::Member kLabelMembers[] = {Label, Rename};
inline constexpr com::Interface kLabelled{"Test._Labelled", kLabelMembers, 4};

// Registers members named Own1, Own2, ... at the class's next free slots.
void AddOwnMembers(com::DispatchBase& object, int count) {
  for (int i = 1; i <= count; ++i)
    object.AddMethod("Own" + std::to_string(i), [i](com::Args&) { return com::Variant(i); });
}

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
                       {Owner, [this](com::Args&) { return com::Variant(owner_); },
                        [this](com::Args&, const com::Variant& v) { owner_ = v.ToObject(); }},
                       {Step, [this](com::Args&) { return com::Variant(step_); },
                        [this](com::Args&, const com::Variant& v) { step_ = v.ToLong(); }},
                   });
  }
  void DoReset() { total_ = 0; }

 private:
  long total_ = 7;
  long step_ = 1;
  com::Object owner_;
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
  // properties: read, and assigned as their kind says (a value by Let, an object by Set)
  EXPECT_EQ(1, o.Get(Step.name).ToLong());
  o.Let(Step.name, 5);
  EXPECT_EQ(5, o.Get(Step.name).ToLong());
  EXPECT_EQ(438, ErrorOf([&] { o.Set(Step.name, o); }));
  EXPECT_TRUE(o.Get(Owner.name).IsNothing());
  o.Set(Owner.name, o);
  EXPECT_TRUE(o.Get(Owner.name).ToObject().Is(o));
  o.Set(Owner.name, com::Object());
  EXPECT_EQ(438, ErrorOf([&] { o.Let(Owner.name, 5); }));
}

TEST(Interface, MembersFromALaterSlotFollowTheClassesOwnAndAReadOnlyPropertyIsNotAssigned) {
  auto object = std::make_shared<com::DispatchBase>("Labelled");
  AddOwnMembers(*object, 3);
  std::string label = "first";
  com::Implement(*object, kLabelled,
                 {{Rename,
                   [&label](com::Args& a) {
                     label = a.String(0);
                     return com::Variant();
                   }},
                  {Label, [&label](com::Args&) { return com::Variant(label); }}});
  com::Object o(object);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(i, object->GetIDOfName("Own" + std::to_string(i)));
    EXPECT_EQ(i, o.Call("Own" + std::to_string(i)).ToLong());
  }
  const struct {
    const com::Member& member;
    com::DispId slot;
  } slots[] = {{Label, 4}, {Rename, 5}};
  for (const auto& c : slots) {
    EXPECT_EQ(c.slot, kLabelled.SlotOf(c.member)) << c.member.name;
    EXPECT_EQ(c.slot, object->GetIDOfName(c.member.name)) << c.member.name;
  }
  EXPECT_EQ(com::DISPID_UNKNOWN, kLabelled.SlotOf(Total));
  // read as a property or called; assigning it fails as for a property without Let or Set, by Let or
  // by Set, and leaves it as it was
  EXPECT_EQ("first", o.Get(Label.name).ToString());
  o.Call(Rename.name, "second");
  EXPECT_EQ("second", o.Call(Label.name).ToString());
  EXPECT_EQ(438, ErrorOf([&] { o.Let(Label.name, "third"); }));
  EXPECT_EQ(438, ErrorOf([&] { o.Set(Label.name, o); }));
  EXPECT_EQ("second", o.Get(Label.name).ToString());
}

TEST(Interface, ATableAndItsServersHandlersMustAgree) {
  static constexpr com::Member ShowTreeHvx{"ShowTreeHvx", MemberKind::Function, "strXML"};
  static constexpr com::Member ShowTreeHVX{"ShowTreeHVX", MemberKind::Sub};
  static constexpr com::Member clash[] = {ShowTreeHvx, ShowTreeHVX};
  static constexpr com::Member one[] = {ShowTreeHvx};
  auto answer = [](com::Args&) { return com::Variant(); };
  auto put = [](com::Args&, const com::Variant&) {};
  struct Case {
    const char* what;
    com::Interface interface;
    std::vector<com::Handler> handlers;
    const char* message;
    int ownMembers = 0;  // registered by the class before the table's
  } cases[] = {
      {"a member without a handler",
       kCounter,
       {{Step, answer, put}, {Reset, answer}, {Owner, answer, put}, {Total, answer}},
       "Test._Counter.Subtract has no handler"},
      {"a handler of no member",
       kCounter,
       {{Step, answer, put},
        {Reset, answer},
        {Subtract, answer},
        {Owner, answer, put},
        {Total, answer},
        {ShowTreeHvx, answer}},
       "Test._Counter.ShowTreeHvx is not a member of the interface"},
      {"a property without its put",
       kCounter,
       {{Reset, answer}, {Subtract, answer}, {Total, answer}, {Step, answer}, {Owner, answer, put}},
       "Test._Counter.Step is a property: its handler needs a get and a put"},
      {"a property without its get",
       kCounter,
       {{Reset, answer}, {Subtract, answer}, {Total, answer}, {Step, answer, put}, {Owner, {}, put}},
       "Test._Counter.Owner is a property: its handler needs a get and a put"},
      {"a method with a put",
       kCounter,
       {{Reset, answer, put}, {Subtract, answer}, {Total, answer}, {Step, answer, put}, {Owner, answer, put}},
       "Test._Counter.Reset is a method: its handler takes no put"},
      {"two members one caller cannot tell apart",
       {"Test._Clash", clash},
       {{ShowTreeHvx, answer}, {ShowTreeHVX, answer}},
       "Test._Clash.ShowTreeHVX differs from another member only in letter case"},
      {"a read-only property with a put",
       kLabelled,
       {{Label, answer, put}, {Rename, answer}},
       "Test._Labelled.Label is a read-only property: its handler is its get alone",
       3},
      {"a read-only property without its get",
       kLabelled,
       {{Label, {}}, {Rename, answer}},
       "Test._Labelled.Label is a read-only property: its handler is its get alone",
       3},
  };
  for (Case& c : cases) {
    com::DispatchBase object("Broken");
    AddOwnMembers(object, c.ownMembers);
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
