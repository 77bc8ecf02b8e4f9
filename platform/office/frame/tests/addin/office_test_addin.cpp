// Test COM add-ins for the host tests, loaded inside a host process. Every call is appended to
// <prefix>/addin-calls.log (ProgID, call, details) for the test to read.
//   KitraTest.OfficeAddIn, KitraTest.OfficeAddIn2  publish themselves as AddInInst.Object
//   KitraTest.SilentAddIn                          returns from OnConnection without publishing
//   KitraTest.FailingAddIn                         raises 1234 in OnConnection
// The published object's Follow(event, raises) advises a sink on the Application that logs the
// event (and raises 4321 when raises is True); FollowClicks(tag) advises a Click sink on every
// the first command-bar button with that Tag (a click on any button of the Tag reaches it), logging "click <Tag>".
// Built twice (office_test_addin, office_test_addin_b), so two add-ins can live in two libraries.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/events.h"
#include "com/server.h"
#include "win/paths.h"
#include "win/recordfile.h"

namespace {

void Log(const std::string& progId, const std::string& call, const std::string& detail = {}) {
  win::records::AppendLine(win::PrefixDir() + "/addin-calls.log", {progId, call, detail});
}

enum class Kind { Publishes, Silent, Failing };

class Sink : public com::DispatchBase {
 public:
  Sink(std::string progId, std::string event, bool raises) : DispatchBase("Sink") {
    AddMethod(event, [progId, event, raises](com::Args& a) {
      std::string detail;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) detail += ",";
        detail += a[i].IsObject() ? "obj:" + a[i].ToObject().Get("Name").ToString() : a[i].ToString();
      }
      Log(progId, "event " + event, detail);
      if (raises) throw vb::Error(4321, progId, "handler failed");
      return com::Variant();
    });
  }
};

class ClickSink : public com::DispatchBase {
 public:
  explicit ClickSink(std::string progId) : DispatchBase("ClickSink") {
    AddMethod("Click", [progId](com::Args& a) {
      Log(progId, "click " + a[0].ToObject().Get("Tag").ToString());
      return com::Variant();
    });
  }
};

class AddIn : public com::DispatchBase {
 public:
  AddIn(std::string progId, Kind kind) : DispatchBase("Connect"), progId_(std::move(progId)), kind_(kind) {
    AddMethod("OnConnection", [this](com::Args& a) {
      com::Object app = a.Obj(0);
      com::Object inst = a.Obj(2);
      app_ = app;
      Log(progId_, "OnConnection",
          app.Get("Name").ToString() + "|" + a[1].ToString() + "|" + inst.Get("ProgID").ToString() + "|" +
              (a[3].IsArray() ? "array" : "other") + "|" + std::to_string(getpid()));
      if (kind_ == Kind::Failing) throw vb::Error(1234, progId_, "connection refused");
      if (kind_ == Kind::Publishes) inst.Set("Object", Me());
      return com::Variant();
    });
    for (const char* call : {"OnAddInsUpdate", "OnStartupComplete", "OnBeginShutdown"}) {
      std::string name = call;
      AddMethod(name, [this, name](com::Args&) {
        Log(progId_, name);
        return com::Variant();
      });
    }
    AddMethod("OnDisconnection", [this](com::Args& a) {
      Log(progId_, "OnDisconnection", a[0].ToString());
      for (long c : cookies_) com::Unadvise(app_, c);
      cookies_.clear();
      clickSinks_.clear();
      app_ = com::Object();
      return com::Variant();
    });
    AddProperty("ProgID", [this](com::Args&) { return com::Variant(progId_); });
    AddMethod("Follow", [this](com::Args& a) {
      cookies_.push_back(com::Advise(app_, com::Object(std::make_shared<Sink>(progId_, a.String(0), a.Bool(1)))));
      return com::Variant();
    });
    AddMethod("FollowClicks", [this](com::Args& a) {
      com::Object bars = app_.Get("CommandBars").ToObject();
      com::Object found = bars.Call("FindControl", com::Named("Tag", a.String(0))).ToObject();
      if (found.IsNothing()) return com::Variant(false);
      clickSinks_.push_back({found, com::Advise(found, com::Object(std::make_shared<ClickSink>(progId_)))});
      return com::Variant(true);
    });
    AddMethod("Call", [this](com::Args& a) { return app_.Get(a.String(0)); });
  }

 private:
  std::string progId_;
  Kind kind_;
  com::Object app_;
  std::vector<long> cookies_;
  std::vector<std::pair<com::Object, long>> clickSinks_;
};

com::ClassInfo Class(const char* clsid, const char* progId, Kind kind) {
  return com::ClassOf(clsid, progId, [progId, kind] { return com::Object(std::make_shared<AddIn>(progId, kind)); });
}

com::InprocModule& Module() {
  static com::InprocModule m({
      Class("{6F1E0100-0000-4000-8000-0000000AD001}", "KitraTest.OfficeAddIn", Kind::Publishes),
      Class("{6F1E0100-0000-4000-8000-0000000AD002}", "KitraTest.OfficeAddIn2", Kind::Publishes),
      Class("{6F1E0100-0000-4000-8000-0000000AD003}", "KitraTest.SilentAddIn", Kind::Silent),
      Class("{6F1E0100-0000-4000-8000-0000000AD004}", "KitraTest.FailingAddIn", Kind::Failing),
  });
  return m;
}

}  // namespace

COM_INPROC_ENTRY_POINTS(Module())
