// A sink in the test process that records the host's application events ("DocumentOpen(Doc1)")
// and may act in a handler (set Cancel, save, ...).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/events.h"
#include "office/application.h"

namespace office_test {

class EventSink : public com::DispatchBase {
 public:
  using Action = std::function<void(com::Args&)>;
  explicit EventSink(const std::vector<std::string>& events) : DispatchBase("EventSink") {
    for (const std::string& e : events) {
      AddMethod(e, [this, e](com::Args& a) {
        std::string line = e + "(";
        for (std::size_t i = 0; i < a.size(); ++i) {
          if (i) line += ",";
          if (!a[i].IsObject()) line += a[i].ToString();
          else if (a[i].IsNothing()) line += "Nothing";
          else line += NameOf(a[i].ToObject());
        }
        log.push_back(line + ")");
        if (auto it = actions.find(e); it != actions.end()) it->second(a);
        return com::Variant();
      });
    }
  }
  static std::string NameOf(const com::Object& o) {
    try {
      return o.Get("Name").ToString();
    } catch (const vb::Error&) {
    }
    try {
      return "[" + o.Get("Caption").ToString() + "]";  // a window
    } catch (const vb::Error&) {
    }
    try {
      return o.Get("Address").ToString();  // a range
    } catch (const vb::Error&) {
      return "<" + o->TypeName() + ">";  // the Selection
    }
  }
  std::vector<std::string> log;
  std::map<std::string, Action> actions;
};

// Advises a new sink on an Application; the cookie is kept for Unadvise.
inline std::shared_ptr<EventSink> Follow(const com::Object& app, office::Host host, long* cookie = nullptr) {
  auto sink = std::make_shared<EventSink>(host == office::Host::Word ? office::kWordEvents : office::kExcelEvents);
  long c = com::Advise(app, com::Object(sink));
  if (cookie) *cookie = c;
  return sink;
}

}  // namespace office_test
