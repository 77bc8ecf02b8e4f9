// The process's session-bus connection: libdbus, owned by the UI thread and driven by its Qt event
// loop (socket notifiers and timers stand for libdbus's watches and time-outs). Incoming messages
// are taken off the connection and handled outside libdbus's dispatch, so a handler may itself
// call out and wait, serving further calls meanwhile.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct DBusConnection;
struct DBusMessage;
class QEventLoop;
class QTimer;

namespace com::detail {

// One message, held by reference.
class Message {
 public:
  Message() = default;
  explicit Message(DBusMessage* adopted) : m_(adopted) {}
  Message(Message&& o) noexcept : m_(o.m_) { o.m_ = nullptr; }
  Message& operator=(Message&& o) noexcept;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message();

  explicit operator bool() const { return m_ != nullptr; }
  DBusMessage* get() const { return m_; }
  bool isCall() const;
  bool isError() const;
  bool replyRequired() const;
  // "" where the header field is missing
  const char* path() const;
  const char* interface() const;
  const char* member() const;
  const char* sender() const;
  const char* errorName() const;
  std::uint32_t serial() const;
  // The first argument when it is an "ay" (without a copy); empty otherwise.
  std::string_view bytes() const;

 private:
  DBusMessage* m_ = nullptr;
};

class Transport {
 public:
  // Connects to the session bus of DBUS_SESSION_BUS_ADDRESS; false when it cannot.
  bool open();
  bool connected() const;
  const std::string& uniqueName() const { return unique_; }

  // A method call of org.kitra.Com with one "ay" argument, never starting a service. Returns its
  // serial, 0 when it cannot be sent (no connection, invalid name or path).
  std::uint32_t send(const std::string& dest, const std::string& path, const char* member,
                     std::string_view payload, bool expectReply);
  // How long a wait may last: a time-out (0: none) and a check made about every second, false
  // giving up.
  struct Limit {
    int timeoutMs = 0;
    std::function<bool()> check;
  };
  // Waits for the reply to serial running the event loop, so incoming calls are served
  // meanwhile. An empty message when the connection is lost or the limit passed (*timedOut then).
  // What arrives after the reply is handled after the caller has read it.
  Message wait(std::uint32_t serial, const Limit& limit, bool* timedOut);
  Message wait(std::uint32_t serial);
  // A method call whose reply goes to answer from the event loop; its serial, 0 when not sent.
  // forget drops the answer of one that is no longer wanted.
  std::uint32_t ask(const std::string& dest, const std::string& path, const char* member, std::string_view payload,
                    std::function<void(const Message&)> answer);
  void forget(std::uint32_t serial) { callbacks_.erase(serial); }

  void reply(const Message& call, std::string_view payload);
  void replyText(const Message& call, const std::string& text);  // one "s" argument
  void replyError(const Message& call, const char* name, const char* text);

  // Calls to the bus daemon that block without serving incoming calls.
  bool nameHasOwner(const std::string& name);
  bool requestName(const std::string& name, bool queue);
  void releaseName(const std::string& name);
  // Every message sent so far has reached the daemon (a round trip), or timeoutMs passed.
  void roundTrip(int timeoutMs);
  void flush();

  // NameOwnerChanged of a name is delivered to onOwnerChanged while it is watched (counted).
  bool watchName(const std::string& name);
  void unwatchName(const std::string& name);
  // Asks the daemon whether a name has an owner; the answer comes from the event loop.
  void askNameHasOwner(const std::string& name, std::function<void(bool hasOwner)> answer);

  std::function<void(const Message&)> onCall;
  std::function<void(const std::string& name, const std::string& newOwner)> onOwnerChanged;

  // libdbus's callbacks
  void dispatchStatusChanged(bool dataRemains);
  bool filter(DBusMessage* m);
  // Runs f (handling a watch or time-out), then dispatches and handles what has come in.
  template <typename F>
  void handleThenPump(F f) {
    ++pumping_;
    f();
    --pumping_;
    pump();
  }
  void pump();
  void postPump();  // a pump at the event loop's next turn

 private:
  struct Wait {
    Message reply;
    QEventLoop* loop = nullptr;
    bool done = false;
    // The inbox messages received before the reply: those after it are handled once the waiter
    // has read it (while its wait is the innermost one).
    std::uint64_t before = 0;
    bool hold = false;
    bool timedOut = false;
    std::int64_t deadline = 0;  // monotonic ms; 0: none
    std::function<bool()> check;
  };
  void tick();  // the limits of the waits under way
  void handle(Message& m);
  void matchRule(const std::string& name, bool add);

  DBusConnection* conn_ = nullptr;
  std::string unique_;
  bool lost_ = false, pumpPosted_ = false;
  int pumping_ = 0;  // inside a watch, time-out or pump, which dispatches what it has read
  std::deque<Message> inbox_;
  std::uint64_t received_ = 0, handled_ = 0;  // messages put into and taken off the inbox
  std::unordered_map<std::uint32_t, Wait*> waits_;
  std::vector<Wait*> waiting_;  // the waits under way, the innermost last
  std::unordered_map<std::uint32_t, std::function<void(const Message&)>> callbacks_;
  QTimer* ticker_ = nullptr;
};

}  // namespace com::detail
