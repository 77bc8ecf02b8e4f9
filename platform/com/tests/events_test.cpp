// Events in one process: advise order, shared by-reference arguments, passed-over and raising sinks,
// Advise and Unadvise during a raise, the WithEvents form.
#include <gtest/gtest.h>

#include "testing/error_of.h"

#include <functional>
#include <memory>

#include "com/events.h"
#include "server/test_sink.h"

using testing_support::ErrorOf;

namespace {

using com::Variant;

// An object model object that raises BeforeSave(Doc, ByRef Trail, ByRef Cancel) and Other.
class Document : public com::DispatchBase {
 public:
  Document() : DispatchBase("Document") { DeclareEvents({"BeforeSave", "Other"}); }
  // Raises BeforeSave; the trail each sink appended to, the final Cancel.
  com::RaiseResult Save(std::string* trail, bool* cancel) {
    *trail = "";
    *cancel = false;
    return Events().Raise("BeforeSave", "doc1", com::ByRef(*trail), com::ByRef(*cancel));
  }
};

using Sink = TestSink;

TEST(Events, SinksAreCalledInAdviseOrderAndShareByReferenceArguments) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> sinks;  // tag, kind
    const char* trail;
    bool cancel;
    int called, passedOver, errors;
  } cases[] = {
      {"no sink", {}, "", false, 0, 0, 0},
      {"order", {{"a", "log"}, {"b", "log"}, {"c", "log"}}, "a=F,b=F,c=F", false, 3, 0, 0},
      {"cancel seen by the later sinks", {{"a", "log"}, {"b", "cancel"}, {"c", "log"}}, "a=F,b=F,c=T", true, 3, 0, 0},
      {"a later sink clears it", {{"a", "cancel"}, {"b", "uncancel"}}, "a=F,b=T", false, 2, 0, 0},
      {"by-value copies per sink", {{"a", "byval"}, {"b", "log"}}, "a=F,b=F", false, 2, 0, 0},
      {"passed over", {{"a", "none"}, {"b", "cancel"}, {"c", "none"}}, "b=F", true, 1, 2, 0},
      {"a raising sink is recorded", {{"a", "fail"}, {"b", "cancel"}, {"c", "fail"}}, "a=F,b=F,c=T", true, 3, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = std::make_shared<Document>();
    std::vector<std::unique_ptr<Sink>> sinks;
    for (auto& [tag, kind] : c.sinks) {
      sinks.push_back(std::make_unique<Sink>(tag, kind));
      sinks.back()->doc = com::Object(doc);
    }
    std::string trail;
    bool cancel = true;
    com::RaiseResult r = doc->Save(&trail, &cancel);
    EXPECT_EQ(c.trail, trail);
    EXPECT_EQ(c.cancel, cancel);
    EXPECT_EQ(c.called, r.called);
    EXPECT_EQ(c.passedOver, r.passedOver);
    ASSERT_EQ(static_cast<std::size_t>(c.errors), r.errors.size());
    for (const com::SinkError& e : r.errors) {
      EXPECT_EQ(1001, e.error.number());
      EXPECT_EQ("sink failed", e.error.description());
    }
  }
}

TEST(Events, AdviseAndUnadviseDuringARaise) {
  auto doc = std::make_shared<Document>();
  Sink a("a", "advise"), b("b", "drop"), c("c", "log"), d("d", "log");
  b.target = &c;
  for (Sink* s : {&a, &b, &c, &d}) s->doc = com::Object(doc);
  std::string trail;
  bool cancel = false;
  doc->Save(&trail, &cancel);
  // the sink added by a is not called in this raise; c, dropped by b before its turn, is not called
  EXPECT_EQ("a=F,b=F,d=F", trail);
  EXPECT_EQ(4u, doc->Events().Count());  // a, b, d and a's new sink
  doc->Save(&trail, &cancel);
  EXPECT_EQ("a=F,b=F,d=F,a+=F", trail);
}

TEST(Events, WithEventsAdvisesOnSetAndUnadvisesOnNothingReplacementAndDestruction) {
  auto d1 = std::make_shared<Document>(), d2 = std::make_shared<Document>();
  std::string trail;
  bool cancel = false;
  {
    Sink s("s", "log");
    s.doc = com::Object(d1);
    EXPECT_EQ(1u, d1->Events().Count());
    s.doc = com::Object(d1);  // the same object again: still one connection
    EXPECT_EQ(1u, d1->Events().Count());
    s.doc = com::Object(d2);
    EXPECT_EQ(0u, d1->Events().Count());
    EXPECT_EQ(1u, d2->Events().Count());
    d2->Save(&trail, &cancel);
    EXPECT_EQ("s=F", trail);
    EXPECT_TRUE(s.doc.object().Is(com::Object(d2)));
    EXPECT_EQ("Document", Variant(s.doc.object()).TypeName());
    s.doc = com::Object();
    EXPECT_EQ(0u, d2->Events().Count());
    EXPECT_TRUE(s.doc.IsNothing());
    s.doc = com::Object(d2);
  }
  EXPECT_EQ(0u, d2->Events().Count());

  // an object that raises no events
  com::Object plain(std::make_shared<com::DispatchBase>("Plain"));
  Sink s("s", "log");
  EXPECT_EQ(459, ErrorOf([&] { s.doc = plain; }));
  EXPECT_TRUE(s.doc.IsNothing());
  EXPECT_EQ(5, ErrorOf([&] { d1->Events().Raise("Undeclared"); }));
}

TEST(Events, ManyIndependentSinksOnOneSource) {
  auto doc = std::make_shared<Document>();
  std::vector<std::unique_ptr<Sink>> sinks;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    sinks.push_back(std::make_unique<Sink>("s" + std::to_string(i), i == 17 ? "cancel" : "log"));
    sinks.back()->doc = com::Object(doc);
    expected += (i ? "," : "") + ("s" + std::to_string(i)) + (i > 17 ? "=T" : "=F");
  }
  std::string trail;
  bool cancel = false;
  com::RaiseResult r = doc->Save(&trail, &cancel);
  EXPECT_EQ(expected, trail);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(40, r.called);
  for (int i = 0; i < 40; i += 2) sinks[static_cast<std::size_t>(i)].reset();
  EXPECT_EQ(20, doc->Save(&trail, &cancel).called);
}

TEST(Events, AnyObjectWithTheMemberCanBeAdvisedAndTheRaiseOutlivesItsSource) {
  auto doc = std::make_shared<Document>();
  auto sink = std::make_shared<com::DispatchBase>("Handler");
  int calls = 0;
  sink->AddMethod("BeforeSave", [&](com::Args& a) {
    ++calls;
    a[2] = Variant(true);
    doc.reset();  // the handler drops the last reference to the source
    return Variant();
  });
  com::Object docObject(doc);
  long cookie = com::Advise(docObject, com::Object(sink));
  EXPECT_GT(cookie, 0);
  com::Advise(docObject, com::Object(sink));
  EXPECT_EQ(91, ErrorOf([&] { com::Advise(docObject, com::Object()); }));
  Document* raw = doc.get();
  docObject.Reset();
  std::string trail;
  bool cancel = false;
  com::RaiseResult r = raw->Save(&trail, &cancel);
  EXPECT_TRUE(cancel);
  EXPECT_EQ(2, calls);  // the raise goes on to the end although the source's object ended
  EXPECT_EQ(2, r.called);
}

}  // namespace
