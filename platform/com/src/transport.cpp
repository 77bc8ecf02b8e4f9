#include "transport.h"

#include <QCoreApplication>
#include <algorithm>
#include <QEventLoop>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>
#include <dbus/dbus.h>

#include <QElapsedTimer>

namespace com::detail {
namespace {

constexpr char kComInterface[] = "org.kitra.Com";

const char* OrEmpty(const char* s) { return s ? s : ""; }

Transport* Of(void* data) { return static_cast<Transport*>(data); }

// Names and paths from another process are checked here: libdbus aborts on invalid ones.
bool ValidName(const std::string& name) {
  return name.find('\0') == std::string::npos && dbus_validate_bus_name(name.c_str(), nullptr);
}

bool AppendBytes(DBusMessage* m, std::string_view bytes) {
  static const unsigned char kNone = 0;
  if (bytes.size() > DBUS_MAXIMUM_ARRAY_LENGTH) return false;
  const unsigned char* p = bytes.empty() ? &kNone : reinterpret_cast<const unsigned char*>(bytes.data());
  return dbus_message_append_args(m, DBUS_TYPE_ARRAY, DBUS_TYPE_BYTE, &p, static_cast<int>(bytes.size()),
                                  DBUS_TYPE_INVALID);
}

// A libdbus watch: one notifier per direction it asks for.
struct Notifiers {
  QSocketNotifier* read = nullptr;
  QSocketNotifier* write = nullptr;
};

void FreeNotifiers(void* data) {
  auto* n = static_cast<Notifiers*>(data);
  for (QSocketNotifier* s : {n->read, n->write}) {
    if (!s) continue;
    s->setEnabled(false);
    s->deleteLater();  // it may be the one being handled
  }
  delete n;
}

void ToggleWatch(DBusWatch* w, void*) {
  auto* n = static_cast<Notifiers*>(dbus_watch_get_data(w));
  if (!n) return;
  const bool on = dbus_watch_get_enabled(w);
  if (n->read) n->read->setEnabled(on);
  if (n->write) n->write->setEnabled(on);
}

dbus_bool_t AddWatch(DBusWatch* w, void* data) {
  Transport* t = Of(data);
  const int fd = dbus_watch_get_unix_fd(w);
  const unsigned flags = dbus_watch_get_flags(w);
  auto* n = new Notifiers;
  auto make = [&](QSocketNotifier::Type type, unsigned flag) {
    auto* s = new QSocketNotifier(fd, type);
    QObject::connect(s, &QSocketNotifier::activated,
                     [t, w, flag] { t->handleThenPump([w, flag] { dbus_watch_handle(w, flag); }); });
    return s;
  };
  if (flags & DBUS_WATCH_READABLE) n->read = make(QSocketNotifier::Read, DBUS_WATCH_READABLE);
  if (flags & DBUS_WATCH_WRITABLE) n->write = make(QSocketNotifier::Write, DBUS_WATCH_WRITABLE);
  dbus_watch_set_data(w, n, FreeNotifiers);
  ToggleWatch(w, data);
  return TRUE;
}

void RemoveWatch(DBusWatch* w, void*) { dbus_watch_set_data(w, nullptr, nullptr); }

void FreeTimer(void* data) {
  auto* q = static_cast<QTimer*>(data);
  q->stop();
  q->deleteLater();
}

void ToggleTimeout(DBusTimeout* to, void*) {
  auto* q = static_cast<QTimer*>(dbus_timeout_get_data(to));
  if (!q) return;
  if (dbus_timeout_get_enabled(to)) q->start(dbus_timeout_get_interval(to));
  else q->stop();
}

dbus_bool_t AddTimeout(DBusTimeout* to, void* data) {
  Transport* t = Of(data);
  auto* q = new QTimer;
  QObject::connect(q, &QTimer::timeout, [t, to] { t->handleThenPump([to] { dbus_timeout_handle(to); }); });
  dbus_timeout_set_data(to, q, FreeTimer);
  ToggleTimeout(to, data);
  return TRUE;
}

void RemoveTimeout(DBusTimeout* to, void*) { dbus_timeout_set_data(to, nullptr, nullptr); }

void DispatchStatus(DBusConnection*, DBusDispatchStatus status, void* data) {
  Of(data)->dispatchStatusChanged(status == DBUS_DISPATCH_DATA_REMAINS);
}

DBusHandlerResult Filter(DBusConnection*, DBusMessage* m, void* data) {
  return Of(data)->filter(m) ? DBUS_HANDLER_RESULT_HANDLED : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

DBusMessage* DaemonCall(const char* member) {
  return dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, member);
}

}  // namespace

// Message --------------------------------------------------------------------------------------
Message& Message::operator=(Message&& o) noexcept {
  if (this != &o) {
    if (m_) dbus_message_unref(m_);
    m_ = o.m_;
    o.m_ = nullptr;
  }
  return *this;
}

Message::~Message() {
  if (m_) dbus_message_unref(m_);
}

bool Message::isCall() const { return dbus_message_get_type(m_) == DBUS_MESSAGE_TYPE_METHOD_CALL; }
bool Message::isError() const { return dbus_message_get_type(m_) == DBUS_MESSAGE_TYPE_ERROR; }
bool Message::replyRequired() const { return isCall() && !dbus_message_get_no_reply(m_); }
const char* Message::path() const { return OrEmpty(dbus_message_get_path(m_)); }
const char* Message::interface() const { return OrEmpty(dbus_message_get_interface(m_)); }
const char* Message::member() const { return OrEmpty(dbus_message_get_member(m_)); }
const char* Message::sender() const { return OrEmpty(dbus_message_get_sender(m_)); }
const char* Message::errorName() const { return OrEmpty(dbus_message_get_error_name(m_)); }
std::uint32_t Message::serial() const { return m_ ? dbus_message_get_serial(m_) : 0; }

std::string_view Message::bytes() const {
  DBusMessageIter it, sub;
  if (!m_ || !dbus_message_iter_init(m_, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(&it) != DBUS_TYPE_BYTE)
    return {};
  dbus_message_iter_recurse(&it, &sub);
  const unsigned char* p = nullptr;
  int n = 0;
  dbus_message_iter_get_fixed_array(&sub, &p, &n);
  if (!p || n <= 0) return {};
  return {reinterpret_cast<const char*>(p), static_cast<std::size_t>(n)};
}

// Transport ------------------------------------------------------------------------------------
bool Transport::open() {
  DBusError e;
  dbus_error_init(&e);
  conn_ = dbus_bus_get_private(DBUS_BUS_SESSION, &e);
  dbus_error_free(&e);
  if (!conn_) return false;
  dbus_connection_set_exit_on_disconnect(conn_, FALSE);
  unique_ = OrEmpty(dbus_bus_get_unique_name(conn_));
  if (!dbus_connection_add_filter(conn_, Filter, this, nullptr) ||
      !dbus_connection_set_watch_functions(conn_, AddWatch, RemoveWatch, ToggleWatch, this, nullptr) ||
      !dbus_connection_set_timeout_functions(conn_, AddTimeout, RemoveTimeout, ToggleTimeout, this, nullptr)) {
    dbus_connection_close(conn_);
    dbus_connection_unref(conn_);
    conn_ = nullptr;
    return false;
  }
  dbus_connection_set_dispatch_status_function(conn_, DispatchStatus, this, nullptr);
  dispatchStatusChanged(dbus_connection_get_dispatch_status(conn_) == DBUS_DISPATCH_DATA_REMAINS);
  return true;
}

bool Transport::connected() const { return conn_ && !lost_ && dbus_connection_get_is_connected(conn_); }

std::uint32_t Transport::send(const std::string& dest, const std::string& path, const char* member,
                              std::string_view payload, bool expectReply) {
  if (!connected() || !ValidName(dest) || path.find('\0') != std::string::npos ||
      !dbus_validate_path(path.c_str(), nullptr))
    return 0;
  DBusMessage* m = dbus_message_new_method_call(dest.c_str(), path.c_str(), kComInterface, member);
  if (!m) return 0;
  dbus_message_set_auto_start(m, FALSE);
  if (!expectReply) dbus_message_set_no_reply(m, TRUE);
  dbus_uint32_t serial = 0;
  const bool ok = AppendBytes(m, payload) && dbus_connection_send(conn_, m, &serial);
  dbus_message_unref(m);
  return ok ? serial : 0;
}

namespace {
std::int64_t NowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}
}  // namespace

Message Transport::wait(std::uint32_t serial, const Limit& limit, bool* timedOut) {
  Wait w;
  waits_[serial] = &w;
  if (limit.timeoutMs > 0) w.deadline = NowMs() + limit.timeoutMs;
  w.check = limit.check;
  const bool limited = w.deadline || w.check;
  if (connected()) {
    QEventLoop loop;
    w.loop = &loop;
    waiting_.push_back(&w);
    if (limited) {
      if (!ticker_) {
        ticker_ = new QTimer;
        ticker_->setInterval(250);
        QObject::connect(ticker_, &QTimer::timeout, [this] { tick(); });
      }
      if (!ticker_->isActive()) ticker_->start();
    }
    loop.exec();
    waiting_.pop_back();  // the ticker stops at its next turn without waits
  }
  waits_.erase(serial);
  if (w.hold && !inbox_.empty()) postPump();  // what came after the reply, once it has been read
  if (timedOut) *timedOut = w.timedOut;
  return std::move(w.reply);
}

Message Transport::wait(std::uint32_t serial) { return wait(serial, Limit(), nullptr); }

void Transport::tick() {
  if (waiting_.empty()) {
    ticker_->stop();
    return;
  }
  const std::int64_t now = NowMs();
  const std::vector<Wait*> under = waiting_;
  for (Wait* w : under) {
    if (w->done || (!w->deadline && !w->check)) continue;
    if (std::find(waiting_.begin(), waiting_.end(), w) == waiting_.end()) continue;
    if ((w->deadline && now >= w->deadline) || (w->check && !w->check())) {
      w->timedOut = w->done = true;
      if (w->loop) w->loop->quit();
    }
  }
}

std::uint32_t Transport::ask(const std::string& dest, const std::string& path, const char* member,
                             std::string_view payload, std::function<void(const Message&)> answer) {
  const std::uint32_t serial = send(dest, path, member, payload, true);
  if (serial) callbacks_[serial] = std::move(answer);
  return serial;
}

void Transport::reply(const Message& call, std::string_view payload) {
  if (!conn_ || !call.replyRequired()) return;
  DBusMessage* r = dbus_message_new_method_return(call.get());
  if (!r) return;
  if (AppendBytes(r, payload)) {
    dbus_connection_send(conn_, r, nullptr);
  } else {
    dbus_message_unref(r);
    replyError(call, DBUS_ERROR_LIMITS_EXCEEDED, "reply too large");
    return;
  }
  dbus_message_unref(r);
}

void Transport::replyText(const Message& call, const std::string& text) {
  if (!conn_ || !call.replyRequired()) return;
  DBusMessage* r = dbus_message_new_method_return(call.get());
  if (!r) return;
  const char* s = text.c_str();
  if (dbus_message_append_args(r, DBUS_TYPE_STRING, &s, DBUS_TYPE_INVALID)) dbus_connection_send(conn_, r, nullptr);
  dbus_message_unref(r);
}

void Transport::replyError(const Message& call, const char* name, const char* text) {
  if (!conn_ || !call.replyRequired()) return;
  DBusMessage* r = dbus_message_new_error(call.get(), name, text);
  if (!r) return;
  dbus_connection_send(conn_, r, nullptr);
  dbus_message_unref(r);
}

bool Transport::nameHasOwner(const std::string& name) {
  if (!connected() || !ValidName(name)) return false;
  DBusError e;
  dbus_error_init(&e);
  const bool has = dbus_bus_name_has_owner(conn_, name.c_str(), &e);
  dbus_error_free(&e);
  return has;
}

bool Transport::requestName(const std::string& name, bool queue) {
  if (!connected() || !ValidName(name) || name[0] == ':') return false;
  DBusError e;
  dbus_error_init(&e);
  const int r = dbus_bus_request_name(conn_, name.c_str(), queue ? 0 : DBUS_NAME_FLAG_DO_NOT_QUEUE, &e);
  dbus_error_free(&e);
  return r == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER || r == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER;
}

void Transport::releaseName(const std::string& name) {
  if (!connected() || !ValidName(name) || name[0] == ':') return;
  DBusError e;
  dbus_error_init(&e);
  dbus_bus_release_name(conn_, name.c_str(), &e);
  dbus_error_free(&e);
}

void Transport::roundTrip(int timeoutMs) {
  if (!connected()) return;
  DBusMessage* m = DaemonCall("GetId");
  if (!m) return;
  DBusError e;
  dbus_error_init(&e);
  if (DBusMessage* r = dbus_connection_send_with_reply_and_block(conn_, m, timeoutMs, &e)) dbus_message_unref(r);
  dbus_error_free(&e);
  dbus_message_unref(m);
}

void Transport::flush() {
  if (connected()) dbus_connection_flush(conn_);
}

void Transport::matchRule(const std::string& name, bool add) {
  const std::string rule =
      "type='signal',sender='" DBUS_SERVICE_DBUS "',interface='" DBUS_INTERFACE_DBUS
      "',member='NameOwnerChanged',arg0='" + name + "'";
  // without an error argument these do not wait for the daemon's answer
  if (add) dbus_bus_add_match(conn_, rule.c_str(), nullptr);
  else dbus_bus_remove_match(conn_, rule.c_str(), nullptr);
}

bool Transport::watchName(const std::string& name) {
  if (!connected() || !ValidName(name)) return false;
  matchRule(name, true);
  return true;
}

void Transport::unwatchName(const std::string& name) {
  if (connected() && ValidName(name)) matchRule(name, false);
}

void Transport::askNameHasOwner(const std::string& name, std::function<void(bool)> answer) {
  if (!connected() || !ValidName(name)) return;
  DBusMessage* m = DaemonCall("NameHasOwner");
  if (!m) return;
  const char* n = name.c_str();
  dbus_uint32_t serial = 0;
  if (dbus_message_append_args(m, DBUS_TYPE_STRING, &n, DBUS_TYPE_INVALID) && dbus_connection_send(conn_, m, &serial)) {
    callbacks_[serial] = [answer = std::move(answer)](const Message& r) {
      dbus_bool_t has = FALSE;
      if (!r.isError() && dbus_message_get_args(r.get(), nullptr, DBUS_TYPE_BOOLEAN, &has, DBUS_TYPE_INVALID))
        answer(has);
    };
  }
  dbus_message_unref(m);
}

// Dispatch ------------------------------------------------------------------------------------
void Transport::dispatchStatusChanged(bool dataRemains) {
  // libdbus may not be re-entered from here: the messages are taken off from the event loop,
  // right after a watch or a dispatch under way, else at its next turn
  if (!dataRemains || pumping_) return;
  postPump();
}

void Transport::postPump() {
  if (pumpPosted_) return;
  pumpPosted_ = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this] {
        pumpPosted_ = false;
        pump();
      },
      Qt::QueuedConnection);
}

bool Transport::filter(DBusMessage* m) {
  const int type = dbus_message_get_type(m);
  if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) {
    auto it = waits_.find(dbus_message_get_reply_serial(m));
    if (it != waits_.end() && !it->second->done) {
      Wait* w = it->second;
      w->reply = Message(dbus_message_ref(m));
      w->done = true;
      w->before = received_;
      w->hold = true;
      if (w->loop) w->loop->quit();
      return true;
    }
  } else if (type == DBUS_MESSAGE_TYPE_SIGNAL && dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) {
    lost_ = true;
    for (auto& [serial, w] : waits_) {
      w->done = true;
      if (w->loop) w->loop->quit();
    }
    return true;
  }
  inbox_.emplace_back(dbus_message_ref(m));
  ++received_;
  return true;
}

void Transport::pump() {
  if (!conn_) return;
  ++pumping_;
  while (dbus_connection_dispatch(conn_) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  --pumping_;
  // handled outside the dispatch: a handler may wait on a call of its own and pump again
  while (!inbox_.empty()) {
    // a reply to the innermost wait is read before what came after it
    if (!waiting_.empty() && waiting_.back()->hold && handled_ >= waiting_.back()->before) break;
    Message m = std::move(inbox_.front());
    inbox_.pop_front();
    ++handled_;
    handle(m);
  }
}

void Transport::handle(Message& m) {
  const int type = dbus_message_get_type(m.get());
  if (type == DBUS_MESSAGE_TYPE_METHOD_CALL) {
    if (onCall) onCall(m);
    else replyError(m, DBUS_ERROR_UNKNOWN_OBJECT, "no object");
  } else if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) {
    auto it = callbacks_.find(dbus_message_get_reply_serial(m.get()));
    if (it == callbacks_.end()) return;
    std::function<void(const Message&)> done = std::move(it->second);
    callbacks_.erase(it);
    done(m);
  } else if (type == DBUS_MESSAGE_TYPE_SIGNAL && dbus_message_is_signal(m.get(), DBUS_INTERFACE_DBUS, "NameOwnerChanged") &&
             std::string_view(m.sender()) == DBUS_SERVICE_DBUS) {
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    if (dbus_message_get_args(m.get(), nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before, DBUS_TYPE_STRING,
                              &after, DBUS_TYPE_INVALID) &&
        onOwnerChanged)
      onOwnerChanged(name, after);
  }
}

}  // namespace com::detail
