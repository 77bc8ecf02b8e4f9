#include "com/events.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "runtime.h"
#include "win/ascii_case.h"

namespace com {
namespace detail {

struct Connection {
  long cookie = 0;
  Object sink;
};

struct EventState {
  std::vector<std::string> names;  // lower case; empty: any
  std::vector<Connection> connections;
  bool advised(long cookie) const {
    for (const Connection& c : connections)
      if (c.cookie == cookie) return true;
    return false;
  }
  bool remove(long cookie) {
    auto it = std::find_if(connections.begin(), connections.end(), [&](const Connection& c) { return c.cookie == cookie; });
    if (it == connections.end()) return false;
    Object keep = std::move(it->sink);  // released after the list is consistent
    connections.erase(it);
    return true;
  }
};

// The sink object behind a WithEvents variable: one member per handled event.
class EventSink : public Dispatch {
 public:
  DispId GetIDOfName(std::string_view name) override {
    std::string l = win::ToAsciiLower(name);
    for (std::size_t i = 0; i < handlers.size(); ++i)
      if (handlers[i].first == l && handlers[i].second) return static_cast<DispId>(i + 1);
    return DISPID_UNKNOWN;
  }
  Variant Invoke(DispId id, unsigned, Args& args) override {
    if (id < 1 || static_cast<std::size_t>(id) > handlers.size() || !handlers[id - 1].second) RaiseError(err::NotSupported);
    WithEvents::Handler h = handlers[id - 1].second;  // the handler may change the table
    h(args);
    return Variant();
  }
  std::string TypeName() override { return "WithEvents"; }

  std::vector<std::pair<std::string, WithEvents::Handler>> handlers;
};

namespace {

std::atomic<long> g_nextCookie{1};

enum Outcome : std::uint8_t { Called = 0, PassedOver = 1, Failed = 2, Gone = 3 };

// Calls one sink of this process. By-reference arguments are the shared cells, by-value ones a
// copy for this sink.
Outcome CallLocal(Dispatch& sink, std::string_view event, const std::vector<Variant*>& cells,
                  const std::vector<bool>& byRef, vb::Error* error) {
  DispId id = sink.GetIDOfName(event);
  if (id == DISPID_UNKNOWN) return PassedOver;
  std::vector<Arg> args;
  args.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    args.push_back(byRef[i] ? Arg::Ref(*cells[i]) : Arg(Variant(*cells[i])));
  Args a(args);
  try {
    sink.Invoke(id, DISPATCH_METHOD, a);
  } catch (const vb::Error& e) {
    *error = e;
    return Failed;
  } catch (const std::exception& e) {
    *error = vb::Error(err::E_FAIL, {}, std::string("Automation error\r\n") + e.what());
    return Failed;
  }
  return Called;
}

// One round trip: the event to consecutive sinks of one other process, in order.
std::vector<std::pair<Outcome, vb::Error>> CallRemote(const std::string& owner, const std::vector<wire::ObjectId>& ids,
                                                      std::string_view event, const std::vector<Variant*>& cells,
                                                      const std::vector<bool>& byRef) {
  Runtime& rt = Rt();
  std::vector<std::pair<Outcome, vb::Error>> out(ids.size(), {Gone, vb::Error()});
  if (rt.peerDead(owner)) return out;
  Message reply;
  try {
    wire::Writer w;
    w.str(std::string(event));
    w.u32(static_cast<std::uint32_t>(cells.size()));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      w.u8(byRef[i] ? 1 : 0);
      rt.writeVariant(w, *cells[i], owner);
    }
    w.u32(static_cast<std::uint32_t>(ids.size()));
    for (const wire::ObjectId& id : ids) w.id(id);
    bool transportFailed = false;
    // sinks that do not answer in time are dropped: the raiser's work does not wait on them
    reply = rt.call(owner, "/com/events", "Raise", w.view(), &transportFailed, EventTimeoutMs());
    if (transportFailed) return out;
    wire::Reader r(reply.bytes());
    if (r.u8() != 0) return out;
    for (auto& o : out) {
      std::uint8_t code = r.u8();
      if (code > Gone) throw wire::Malformed();
      o.first = static_cast<Outcome>(code);
      if (o.first == Failed) o.second = ReadError(r);
    }
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (byRef[i]) *cells[i] = rt.readVariant(r, owner);
  } catch (const wire::Malformed&) {
    for (auto& o : out) o = {Failed, vb::Error(err::AutomationError)};
  }
  return out;
}

}  // namespace

QByteArray ServeRaise(wire::Reader& r, const std::string& from) {
  Runtime& rt = Rt();
  std::string event = r.str();
  std::uint32_t argc = r.count(3);  // by-reference flag and value of each
  if (argc > 10000) throw wire::Malformed();
  std::vector<Variant> values(argc);
  std::vector<bool> byRef(argc);
  for (std::uint32_t i = 0; i < argc; ++i) {
    byRef[i] = r.u8() != 0;
    values[i] = rt.readVariant(r, from);
  }
  std::uint32_t n = r.count(16);
  if (n > 100000) throw wire::Malformed();
  std::vector<wire::ObjectId> ids(n);
  for (std::uint32_t k = 0; k < n; ++k) ids[k] = r.id();
  std::vector<Variant*> cells;
  for (Variant& v : values) cells.push_back(&v);

  wire::Writer w;
  w.u8(0);
  for (const wire::ObjectId& id : ids) {
    // looked up at each turn: an earlier sink may have released one; a sink the raiser was not
    // handed is gone to it
    Export* held = rt.held(id, from);
    if (!held) {
      w.u8(Gone);
      continue;
    }
    std::shared_ptr<Dispatch> sink = held->object;
    vb::Error e;
    Outcome o = CallLocal(*sink, event, cells, byRef, &e);
    w.u8(o);
    if (o == Failed) WriteErrorFields(w, e);
  }
  for (std::uint32_t i = 0; i < argc; ++i)
    if (byRef[i]) rt.writeVariant(w, values[i], from);
  return w.bytes();
}

}  // namespace detail

// EventSource ---------------------------------------------------------------------------------
EventSource::EventSource(std::vector<std::string> eventNames) : state_(std::make_shared<detail::EventState>()) {
  for (std::string& n : eventNames) state_->names.push_back(win::ToAsciiLower(n));
}

EventSource::~EventSource() = default;

long EventSource::Advise(const Object& sink) {
  if (sink.IsNothing()) RaiseError(err::ObjectNotSet);
  long cookie = detail::g_nextCookie++;
  state_->connections.push_back({cookie, sink});
  return cookie;
}

bool EventSource::Unadvise(long cookie) { return state_->remove(cookie); }

std::size_t EventSource::Count() const { return state_->connections.size(); }

RaiseResult EventSource::RaiseArgs(std::string_view event, std::vector<Arg> args) {
  std::shared_ptr<detail::EventState> st = state_;  // a sink may end the source's object
  if (!st->names.empty() && std::find(st->names.begin(), st->names.end(), win::ToAsciiLower(event)) == st->names.end())
    RaiseError(err::InvalidProcedureCall);
  RaiseResult result;
  std::vector<Variant*> cells;
  std::vector<bool> byRef;
  for (Arg& a : args) {
    cells.push_back(a.slot());
    byRef.push_back(a.byRef());
  }
  const std::vector<detail::Connection> snapshot = st->connections;
  auto record = [&](long cookie, detail::Outcome o, vb::Error e) {
    switch (o) {
      case detail::Called: ++result.called; break;
      case detail::PassedOver: ++result.passedOver; break;
      case detail::Failed:
        ++result.called;
        result.errors.push_back({cookie, std::move(e)});
        break;
      case detail::Gone:
        if (st->remove(cookie)) ++result.dropped;
        break;
    }
  };
  for (std::size_t i = 0; i < snapshot.size();) {
    const detail::Connection& c = snapshot[i];
    if (!st->advised(c.cookie)) {
      ++i;
      continue;
    }
    auto* proxy = dynamic_cast<detail::Proxy*>(c.sink.get());
    if (!proxy) {
      vb::Error e;
      detail::Outcome o = detail::CallLocal(*c.sink.get(), event, cells, byRef, &e);
      record(c.cookie, o, std::move(e));
      ++i;
      continue;
    }
    // the run of sinks of the same process, served by one round trip
    std::vector<wire::ObjectId> ids;
    std::vector<long> cookies;
    std::size_t j = i;
    for (; j < snapshot.size(); ++j) {
      auto* p = dynamic_cast<detail::Proxy*>(snapshot[j].sink.get());
      if (!p || p->owner() != proxy->owner()) break;
      if (!st->advised(snapshot[j].cookie)) continue;
      ids.push_back(p->id());
      cookies.push_back(snapshot[j].cookie);
    }
    auto outcomes = detail::CallRemote(proxy->owner(), ids, event, cells, byRef);
    for (std::size_t k = 0; k < outcomes.size(); ++k) record(cookies[k], outcomes[k].first, std::move(outcomes[k].second));
    i = j;
  }
  for (Arg& a : args) a.WriteBack();
  return result;
}

long Advise(const Object& source, const Object& sink) {
  if (source.IsNothing() || sink.IsNothing()) RaiseError(err::ObjectNotSet);
  try {
    return InvokeId(source, DISPID_ADVISE, DISPATCH_METHOD, {Arg(Variant(sink))}).ToLong();
  } catch (const vb::Error& e) {
    if (e.number() == err::NotSupported) RaiseError(err::NoEvents);
    throw;
  }
}

void Unadvise(const Object& source, long cookie) {
  if (source.IsNothing()) RaiseError(err::ObjectNotSet);
  InvokeId(source, DISPID_UNADVISE, DISPATCH_METHOD, {Arg(Variant(static_cast<int>(cookie)))});
}

// DispatchBase's connection point -------------------------------------------------------------
EventSource& DispatchBase::DeclareEvents(std::vector<std::string> eventNames) {
  events_ = std::make_unique<EventSource>(std::move(eventNames));
  return *events_;
}

EventSource& DispatchBase::Events() {
  if (!events_) events_ = std::make_unique<EventSource>();
  return *events_;
}

// WithEvents ----------------------------------------------------------------------------------
WithEvents::WithEvents() : sink_(std::make_shared<detail::EventSink>()) {}

WithEvents::~WithEvents() {
  release();
  sink_->handlers.clear();  // a call still on its way finds no handler
}

WithEvents& WithEvents::On(std::string event, Handler handler) {
  std::string l = win::ToAsciiLower(event);
  for (auto& h : sink_->handlers)
    if (h.first == l) {
      h.second = std::move(handler);
      return *this;
    }
  sink_->handlers.emplace_back(std::move(l), std::move(handler));
  return *this;
}

WithEvents& WithEvents::operator=(const Object& source) {
  Set(source);
  return *this;
}

void WithEvents::Set(const Object& source) {
  if (source.Is(source_)) return;
  release();
  if (source.IsNothing()) return;
  cookie_ = Advise(source, Object(std::static_pointer_cast<Dispatch>(sink_)));
  source_ = source;
}

void WithEvents::release() {
  if (source_.IsNothing()) return;
  Object source = std::move(source_);
  source_.Reset();
  long cookie = cookie_;
  cookie_ = 0;
  if (auto* p = dynamic_cast<detail::Proxy*>(source.get())) {
    if (detail::Rt().exiting || detail::Rt().peerDead(p->owner())) return;
  }
  try {
    Unadvise(source, cookie);
  } catch (const std::exception&) {
    // the source has gone: nothing is advised any more
  }
}

}  // namespace com
