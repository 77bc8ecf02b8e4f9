// Events (connection points): an object model raises an event to every advised sink, in process
// and across processes; VB's WithEvents variables advise and unadvise.
//
//   // the object model
//   class Application : public com::DispatchBase {
//     Application() : DispatchBase("Application") { DeclareEvents({"DocumentBeforeSave", "Quit"}); }
//     bool BeforeSave(const com::Object& doc) {
//       bool saveAsUI = false, cancel = false;
//       com::RaiseResult r = Events().Raise("DocumentBeforeSave", doc, com::ByRef(saveAsUI), com::ByRef(cancel));
//       for (const com::SinkError& e : r.errors) Record(e.error);
//       return !cancel;
//     }
//   };
//
//   // product code written like VB: Private WithEvents appWord As Word.Application
//   class Connect : public com::DispatchBase {
//     com::WithEvents appWord;
//     Connect() : DispatchBase("Connect") {
//       appWord.On("DocumentBeforeSave", [this](com::Args& a) { appWord_DocumentBeforeSave(a.Obj(0), a[1], a[2]); });
//     }
//     void OnConnection(const com::Object& app) { appWord = app; }   // advises
//     void OnDisconnection() { appWord = com::Object(); }            // unadvises
//   };
//
// Sinks are called one after the other in advise order. By-reference arguments are shared: each
// sink sees what the earlier ones set and the raiser gets the final value; by-value arguments are
// a fresh copy for each sink. A sink without the event's member is passed over; a sink whose
// process has gone is dropped and the raise goes on; an error raised by a sink is recorded in the
// result and the other sinks are still called. A sink advised during a raise is first called at
// the next raise; a sink unadvised during a raise is not called from then on. Consecutive sinks of
// one other process are served by one round trip.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/dispatch.h"

namespace com {

namespace detail {
struct EventState;
class EventSink;
}  // namespace detail

struct SinkError {
  long cookie = 0;
  vb::Error error;
};

// What a raise did.
struct RaiseResult {
  int called = 0;      // sinks that handled the event (errors included)
  int passedOver = 0;  // sinks without the event's member (438)
  int dropped = 0;     // sinks whose process had gone (462), unadvised
  std::vector<SinkError> errors;  // errors raised by sinks, in call order
};

// The connection point of one object: its advised sinks.
class EventSource {
 public:
  // eventNames: the events the object raises (empty: not checked). Raising another raises 5.
  explicit EventSource(std::vector<std::string> eventNames = {});
  ~EventSource();
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  // Adds a sink; the cookie (> 0) unadvises it. Nothing raises 91.
  long Advise(const Object& sink);
  // False when the cookie is not advised (any more).
  bool Unadvise(long cookie);
  std::size_t Count() const;

  template <typename... A>
  RaiseResult Raise(std::string_view event, A&&... args) {
    return RaiseArgs(event, std::vector<Arg>{Arg(std::forward<A>(args))...});
  }
  RaiseResult RaiseArgs(std::string_view event, std::vector<Arg> args);

 private:
  std::shared_ptr<detail::EventState> state_;
};

// Advise and Unadvise on any object, in process or in another process (IConnectionPoint). An
// object that raises no events raises 459.
long Advise(const Object& source, const Object& sink);
void Unadvise(const Object& source, long cookie);

// A VB variable declared WithEvents. Setting it to an object advises the handlers on the object's
// events; setting it to Nothing, or destroying it, unadvises.
class WithEvents {
 public:
  using Handler = std::function<void(Args&)>;
  WithEvents();
  ~WithEvents();
  WithEvents(const WithEvents&) = delete;
  WithEvents& operator=(const WithEvents&) = delete;

  // The handler of an event (VB's Sub var_EventName); names compare without regard to case.
  WithEvents& On(std::string event, Handler handler);
  // Set var = source: unadvises the earlier object, advises the new one (459 when it raises no
  // events; the variable is Nothing then). Set var = Nothing unadvises.
  WithEvents& operator=(const Object& source);
  void Set(const Object& source);

  const Object& object() const { return source_; }
  operator const Object&() const { return source_; }  // NOLINT: used as the object, as in VB
  const Object* operator->() const { return &source_; }
  bool IsNothing() const { return source_.IsNothing(); }

 private:
  void release();
  Object source_;
  long cookie_ = 0;
  std::shared_ptr<detail::EventSink> sink_;
};

}  // namespace com
