// Test server of the COM runtime's conformance tests.
//
//   com_test_server --register | --unregister     registration of the test classes, each
//                                                 with its own command line (--classes NAME)
//   com_test_server --classes NAME /Embedding      serves one class (multi, single, forwarder, sinks,
//                                                 host: with the Office host's lifetime)
//   com_test_server /Regserver | /Unregserver | /Embedding   ServerMain with all the classes
//   com_test_server --client PROGID FILE           creates PROGID, writes the server's Pid to FILE,
//                                                 then serves until killed
//   com_test_server --churn PROGID ROUNDS FILE     ROUNDS times: creates PROGID, calls it, releases it
//                                                 (its server may end) and creates it again 0 to 6 ms
//                                                 later; writes "<429s> <462s> <servers>" (creations
//                                                 and first calls that failed, servers met) to FILE
//   com_test_server --prev-instance FILE           writes App.PrevInstance (0/1) to FILE, waits
//   com_test_server --ends-once FILE ARGS...       when FILE is missing, creates it, holds the
//                                                 multiple-use class's name a moment and ends, as a
//                                                 start that lost to a server which ended meanwhile;
//                                                 otherwise runs as with ARGS
//   com_test_server --dies-when-asked ARGS...      runs as with ARGS, but ends at the first creation
//   com_test_server --revokes-once FILE CLIENT ARGS...   the same, but the first start posts
//                                                 "slow" to CLIENT (a bus name), serves the class,
//                                                 revokes it and writes "revoked" to FILE, as a
//                                                 server does that served another client while its
//                                                 own was busy
#include <QDBusConnection>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "com/apartment.h"
#include "com/bus.h"
#include "com/com.h"
#include "com/events.h"
#include "com/server.h"
#include "ui/app.h"
#include "ui/windows.h"
#include "win/files.h"
#include "win/paths.h"
#include "test_sink.h"

namespace {

constexpr const char* kMultiClsid = "{6F1E0001-0000-4000-8000-00000000C0A1}";
constexpr const char* kSingleClsid = "{6F1E0002-0000-4000-8000-00000000C0A2}";
constexpr const char* kForwarderClsid = "{6F1E0003-0000-4000-8000-00000000C0A3}";
constexpr const char* kSinksClsid = "{6F1E0004-0000-4000-8000-00000000C0A4}";
constexpr const char* kHostClsid = "{6F1E0005-0000-4000-8000-00000000C0A5}";  // lives as an Office host

class TestObject : public com::DispatchBase {
 public:
  TestObject(std::string typeName, std::string clsid) : DispatchBase(std::move(typeName)), clsid_(std::move(clsid)) {
    AddMethod("Pid", [](com::Args&) { return com::Variant(static_cast<int>(getpid())); });
    AddMethod("Add", [](com::Args& a) { return com::Variant(a[0].ToLong() + a[1].ToLong() + a[2].ToLong()); },
              {"A", "B", "C"});
    AddMethod("Echo", [](com::Args& a) { return a[0]; });
    AddMethod("Bump", [](com::Args& a) {
      a[0] = com::Variant(a[0].ToString() + "!");
      a[1] = com::Variant(a[1].ToLong() + 1);
      return com::Variant("done");
    });
    AddMethod("Fail", [](com::Args& a) -> com::Variant {
      throw vb::Error(a[0].ToLong(), a.String(1), a.String(2), a.String(3), a.Long(4));
    });
    AddMethod("CallBack", [](com::Args& a) {
      return com::Invoke(a[0].ToObject(), a[1].ToString(), com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET,
                         {com::Arg(a[2])});
    });
    AddMethod("Hold", [this](com::Args& a) {
      held_ = a[0].ToObject();
      return com::Variant();
    });
    AddMethod("CallHeld", [this](com::Args& a) {
      std::vector<com::Arg> rest;
      for (std::size_t i = 1; i < a.size(); ++i) rest.emplace_back(a[i]);
      return com::Invoke(held_, a[0].ToString(), com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, rest);
    });
    AddMethod("DropHeld", [this](com::Args&) {
      held_.Reset();
      return com::Variant();
    });
    AddMethod("Create", [](com::Args& a) { return com::Variant(com::CreateObject(a[0].ToString())); });
    AddMethod("Quit", [](com::Args&) -> com::Variant { ui::EndProcess(0); });
    AddMethod("Pump", [](com::Args& a) {
      bool done = false;
      QTimer::singleShot(a[0].ToLong(), [&done] {
        done = true;
        ui::WakeModalLoops();
      });
      ui::RunModalLoop([&done] { return done; });
      return com::Variant();
    });
    AddMethod("MakeWindow", [this](com::Args& a) {
      window_ = new QWidget;
      window_->setAttribute(Qt::WA_DeleteOnClose);
      window_->setWindowTitle(QString::fromStdString(a[0].ToString()));
      ui::HWND h = ui::PublishWidget(window_, "KitraTestWnd");
      if (a.Bool(1)) window_->show();
      return com::Variant(static_cast<int>(h));
    });
    AddMethod("DestroyWindow", [this](com::Args&) {
      delete window_.data();
      return com::Variant();
    });
    AddMethod("RegisterRunning", [this](com::Args&) {
      rot_ = com::RegisterActiveObject(Me(), clsid_);
      return com::Variant(static_cast<int>(rot_));
    });
    AddMethod("RegisterRunningWeak", [this](com::Args&) {
      rot_ = com::RegisterActiveObject(Me(), clsid_, com::ACTIVEOBJECT_WEAK);
      return com::Variant(static_cast<int>(rot_));
    });
    AddMethod("SetUserControl", [](com::Args& a) {
      com::SetUserControl(a.Bool(0));
      return com::Variant();
    });
    AddMethod("ShowWindow", [this](com::Args& a) {
      if (window_) window_->setVisible(a.Bool(0));
      return com::Variant();
    });
    AddMethod("RevokeRunning", [this](com::Args&) {
      com::RevokeActiveObject(rot_);
      return com::Variant();
    });
    AddMethod("NewChild", [this](com::Args& a) {
      auto c = std::make_shared<TestObject>("TestChild", clsid_);
      c->marker_ = a.String(0);
      return com::Variant(com::Object(c));
    });
    AddMethod("SetMarker", [this](com::Args& a) {
      marker_ = a.String(0);
      return com::Variant();
    });
    AddMethod("ExternalRefs", [](com::Args&) { return com::Variant(static_cast<int>(com::ExternalReferenceCount())); });
    // events: BeforeSave(Doc, ByRef Trail, ByRef Cancel) and Other
    DeclareEvents({"BeforeSave", "Other"});
    AddMethod("RaiseBeforeSave", [this](com::Args& a) {
      std::string trail;
      bool cancel = false;
      com::RaiseResult r = Events().Raise("BeforeSave", a.String(0, "doc1"), com::ByRef(trail), com::ByRef(cancel));
      std::string errors;
      for (const com::SinkError& e : r.errors)
        errors += (errors.empty() ? "" : ";") + std::to_string(e.error.number()) + ":" + e.error.source() + ":" +
                  e.error.description();
      return com::Variant::Array({com::Variant(trail), com::Variant(cancel), com::Variant(r.called),
                                  com::Variant(r.passedOver), com::Variant(r.dropped), com::Variant(errors),
                                  com::Variant(static_cast<int>(Events().Count()))});
    });
    // sinks of this process on another object's events (see test_sink.h)
    AddMethod("AdviseSink", [this](com::Args& a) {
      sinks_.push_back(std::make_unique<TestSink>(a.String(1), a.String(2)));
      sinks_.back()->doc = a[0].ToObject();
      return com::Variant();
    });
    AddMethod("ClearSinks", [this](com::Args&) {
      sinks_.clear();
      return com::Variant();
    });
    AddProperty(
        "Value", [this](com::Args&) { return value_; }, [this](com::Args&, const com::Variant& v) { value_ = v; });
    SetDefaultMember("Value");
  }
  ~TestObject() override {
    if (!marker_.empty()) {
      win::CreateDirectory("C:\\markers");
      win::WriteFileBytes("C:\\markers\\" + marker_, "terminated");
    }
  }

 private:
  std::string clsid_;
  com::Object held_;
  com::Variant value_;
  QPointer<QWidget> window_;
  long rot_ = 0;
  std::string marker_;
  std::vector<std::unique_ptr<TestSink>> sinks_;
};

bool diesWhenAsked = false;  // --dies-when-asked

com::ClassInfo Info(const char* clsid, const char* progId, com::Instancing inst) {
  std::string typeName = std::string(progId).substr(std::string(progId).find('.') + 1);
  std::string id = clsid;
  com::ClassInfo c = com::ClassOf(
      clsid, progId,
      [typeName, id] {
        if (diesWhenAsked) std::_Exit(3);
        return com::Object(std::make_shared<TestObject>(typeName, id));
      },
      inst);
  c.versionedProgId = std::string(progId) + ".1";
  c.description = std::string(progId) + " Class";
  return c;
}

std::vector<std::pair<std::string, com::ClassInfo>> Classes() {
  return {{"multi", Info(kMultiClsid, "KitraTest.Multi", com::Instancing::MultiUse)},
          {"single", Info(kSingleClsid, "KitraTest.Single", com::Instancing::SingleUse)},
          {"forwarder", Info(kForwarderClsid, "KitraTest.Forwarder", com::Instancing::SingleUse)},
          {"sinks", Info(kSinksClsid, "KitraTest.Sinks", com::Instancing::SingleUse)},
          {"host", [] {
             // the host holds its one application object itself, as an Office host does
             com::ClassInfo c = Info(kHostClsid, "KitraTest.Host", com::Instancing::SingleUse);
             c.create = [] {
               static com::Object application(std::make_shared<TestObject>("Host", kHostClsid));
               return application;
             };
             return c;
           }()}};
}

void WriteFile(const std::string& hostPath, const std::string& text) {
  std::ofstream f(hostPath + ".tmp");
  f << text;
  f.close();
  std::rename((hostPath + ".tmp").c_str(), hostPath.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const bool endsOnce = argc >= 3 && std::strcmp(argv[1], "--ends-once") == 0;
  if (endsOnce || (argc >= 4 && std::strcmp(argv[1], "--revokes-once") == 0)) {
    const int own = endsOnce ? 2 : 3;  // the arguments of this option
    if (!std::ifstream(argv[2])) {
      WriteFile(argv[2], "ended");
      ui::Application();
      if (endsOnce) {
        const QString name = QString::fromStdString(com::bus::ScopedName("C6F1E000100004000800000000000C0A1"));
        QDBusConnection::sessionBus().registerService(name);
        QDBusConnection::sessionBus().unregisterService(name);
      } else {
        com::bus::Post(argv[3], "slow", {});
        com::RevokeClassObject(com::RegisterClassObject(Info(kMultiClsid, "KitraTest.Multi", com::Instancing::MultiUse)));
        WriteFile(argv[2], "revoked");
        sleep(1);  // a process that ends takes a while to be gone
      }
      return 0;
    }
    argv[own] = argv[0];
    argc -= own;
    argv += own;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--dies-when-asked") == 0) {
    diesWhenAsked = true;
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  ui::Application();
  std::string self = win::GetModuleFileName();
  if (argc >= 2 && std::strcmp(argv[1], "--register") == 0) {
    for (auto& [name, info] : Classes()) com::RegisterLocalServerClass(info, self + " --classes " + name);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--unregister") == 0) {
    for (auto& [name, info] : Classes()) com::UnregisterClass(info);
    return 0;
  }
  if (argc >= 4 && std::strcmp(argv[1], "--client") == 0) {
    com::Object o = com::CreateObject(argv[2]);
    WriteFile(argv[3], o.Call("Pid").ToString());
    return ui::RunMessageLoop();
  }
  if (argc >= 5 && std::strcmp(argv[1], "--churn") == 0) {
    int refused = 0, lost = 0, servers = 0, last = 0;
    for (int i = 0, rounds = std::atoi(argv[3]); i < rounds; ++i) {
      try {
        com::Object o = com::CreateObject(argv[2]);
        try {
          const int pid = o.Call("Pid").ToLong();
          servers += pid != last ? 1 : 0;
          last = pid;
        } catch (const vb::Error&) {
          ++lost;
        }
      } catch (const vb::Error& e) {
        std::fprintf(stderr, "churn %d: creation %d of %s refused: %ld %s\n", static_cast<int>(getpid()), i, argv[2],
                     static_cast<long>(e.number()), e.description().c_str());
        ++refused;
      }
      // the next creation meets the server's end at another moment of it
      usleep(static_cast<useconds_t>(i % 7) * 1000);
    }
    WriteFile(argv[4], std::to_string(refused) + " " + std::to_string(lost) + " " + std::to_string(servers));
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--prev-instance") == 0) {
    WriteFile(argv[2], ui::PrevInstance() ? "1" : "0");
    return ui::RunMessageLoop();
  }
  std::vector<com::ClassInfo> serve;
  if (argc >= 3 && std::strcmp(argv[1], "--classes") == 0) {
    for (auto& [name, info] : Classes())
      if (name == argv[2]) serve.push_back(info);
    if (std::strcmp(argv[2], "host") == 0) com::SetServerLifetime(com::ServerLifetime::OfficeHost);
  } else {
    for (auto& [name, info] : Classes()) serve.push_back(info);
  }
  return com::ServerMain(argc, argv, serve);
}
