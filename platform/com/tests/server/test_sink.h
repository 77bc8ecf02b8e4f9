// A sink written like a VB class with a WithEvents member, for the event tests in one process and
// across processes. It handles BeforeSave(Doc, ByRef Trail, ByRef Cancel) by appending
// "<tag>=<T|F>" (the Cancel it saw; "!" when Doc is not "doc1") to Trail, then by its kind:
// "log" nothing more, "cancel" sets Cancel, "uncancel" clears it, "byval" changes Doc, "fail"
// raises 1001 (source: the tag), "advise" advises a new "log" sink "<tag>+" on the same source
// (once), "drop" sets the WithEvents of its target to Nothing, "stall" never returns (serving
// other calls meanwhile). Kind "none" handles no BeforeSave.
#pragma once
#include <memory>
#include <string>

#include "com/apartment.h"
#include "com/events.h"

class TestSink {
 public:
  TestSink(std::string tag, std::string kind) : tag_(std::move(tag)), kind_(std::move(kind)) {
    if (kind_ != "none") doc.On("BeforeSave", [this](com::Args& a) { BeforeSave(a); });
    doc.On("Other", [](com::Args&) {});
  }
  com::WithEvents doc;
  std::unique_ptr<TestSink> added;
  TestSink* target = nullptr;

 private:
  void BeforeSave(com::Args& a) {
    std::string trail = a[1].ToString();
    trail += (trail.empty() ? "" : ",") + tag_ + "=" + (a[2].ToBool() ? "T" : "F") + (a[0].ToString() == "doc1" ? "" : "!");
    a[1] = com::Variant(trail);
    if (kind_ == "cancel") a[2] = com::Variant(true);
    if (kind_ == "uncancel") a[2] = com::Variant(false);
    if (kind_ == "byval") a[0] = com::Variant("changed");
    if (kind_ == "fail") throw vb::Error(1001, tag_, "sink failed");
    if (kind_ == "advise" && !added) {
      added = std::make_unique<TestSink>(tag_ + "+", "log");
      added->doc = doc.object();
    }
    if (kind_ == "drop" && target) target->doc = com::Object();
    if (kind_ == "stall") com::RunModalLoop([] { return false; });
  }
  std::string tag_, kind_;
};
