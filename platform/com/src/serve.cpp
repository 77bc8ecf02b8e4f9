// Serving the calls that other processes make to objects, class objects and the running-object
// table of this process.
#include <string_view>

#include "runtime.h"

namespace com::detail {
namespace {

std::string Introspection(std::string_view path) {
  auto method = [](const char* name, bool reply) {
    std::string s = std::string("<method name=\"") + name + "\"><arg name=\"request\" type=\"ay\" direction=\"in\"/>";
    if (reply) s += "<arg name=\"reply\" type=\"ay\" direction=\"out\"/>";
    else s += "<annotation name=\"org.freedesktop.DBus.Method.NoReply\" value=\"true\"/>";
    return s + "</method>";
  };
  std::string xml =
      "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
      "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>"
      "<interface name=\"org.freedesktop.DBus.Introspectable\"><method name=\"Introspect\">"
      "<arg name=\"xml_data\" type=\"s\" direction=\"out\"/></method></interface>";
  xml += std::string("<interface name=\"") + kInterface + "\">";
  if (path.rfind("/com/o/", 0) == 0) {
    xml += method("Invoke", true) + method("GetIDOfName", true);
  } else if (path.rfind("/com/class/", 0) == 0) {
    xml += method("CreateInstance", true);
  } else if (path.rfind("/com/rot/", 0) == 0) {
    xml += method("GetActiveObject", true);
  } else if (path.rfind("/com/post/", 0) == 0) {
    xml += method("Post", false);
  } else if (path == "/com/events") {
    xml += method("Raise", true);
  } else {
    xml += method("AddRef", false) + method("Release", false);
  }
  return xml + "</interface></node>";
}

}  // namespace

QByteArray ServeInvoke(Dispatch& object, wire::Reader& r, const std::string& from) {
  Runtime& rt = Rt();
  DispId dispid = r.i32();
  std::string name = r.str();
  unsigned kind = r.u32();
  std::uint32_t argc = r.count(7);  // by-reference flag, name and value of each
  if (argc > 10000) throw wire::Malformed();
  std::vector<Variant> values;
  std::vector<bool> byRef;
  std::vector<std::string> names;
  values.reserve(argc);
  for (std::uint32_t i = 0; i < argc; ++i) {
    byRef.push_back(r.u8() != 0);
    names.push_back(r.str());
    values.push_back(rt.readVariant(r, from));
  }
  Args args(std::move(values), byRef, std::move(names));
  wire::Writer w;
  try {
    Variant result = name.empty() ? object.Invoke(dispid, kind, args) : object.InvokeName(name, kind, args);
    w.u8(0);
    rt.writeVariant(w, result, from);
    std::uint32_t n = 0;
    for (bool b : byRef) n += b ? 1 : 0;
    w.u32(n);
    for (std::uint32_t i = 0; i < argc; ++i) {
      if (!byRef[i]) continue;
      w.u32(i);
      rt.writeVariant(w, args.Original(i), from);
    }
  } catch (const vb::Error& e) {
    w = wire::Writer();
    WriteError(w, e);
  } catch (const wire::Malformed&) {
    throw;
  } catch (const std::exception& e) {
    w = wire::Writer();
    WriteError(w, vb::Error(err::E_FAIL, {}, std::string("Automation error\r\n") + e.what()));
  }
  return w.bytes();
}

void Runtime::serve(const Message& message) {
  const std::string_view path = message.path();
  const std::string_view member = message.member();
  const std::string_view interface = message.interface();
  const std::string from = message.sender();
  const std::string_view payload = message.bytes();
  bool replied = false;
  auto reply = [&](const QByteArray& bytes) {
    replied = true;
    bus.reply(message, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  };
  if (path != "/com" && path.rfind("/com/", 0) != 0) {
    bus.replyError(message, "org.freedesktop.DBus.Error.UnknownObject", "no object at this path");
    return;
  }
  if (interface == "org.freedesktop.DBus.Introspectable") {
    if (member == "Introspect") bus.replyText(message, Introspection(path));
    else bus.replyError(message, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
    return;
  }
  if (interface != kInterface && !interface.empty()) {
    bus.replyError(message, "org.freedesktop.DBus.Error.UnknownInterface", message.interface());
    return;
  }
  if (path == "/com" && member == "Serving") {
    // whether a call of the asker is being served here (it may wait for the user or another process)
    wire::Writer w;
    try {
      wire::Reader r(payload);
      const std::uint32_t serial = r.u32();
      bool serving = false;
      for (const ServedCall& c : servedCalls) serving = serving || (c.caller == from && c.serial == serial);
      w.u8(serving ? 1 : 0);
    } catch (const wire::Malformed&) {
      bus.replyError(message, "org.freedesktop.DBus.Error.InvalidArgs", "malformed request");
      return;
    }
    reply(w.bytes());
    return;
  }
  if (nestedCalls >= kMaxNestedCalls && path != "/com" && path.rfind("/com/post/", 0) != 0) {
    // a call that would nest too deep inside this process's waits: busy, as a server says
    wire::Writer w;
    WriteError(w, vb::Error(RPC_E_CALL_REJECTED, {}, "Automation error\r\nCall was rejected by callee."));
    reply(w.bytes());
    DebugNote("call from %s refused: %d calls under way", from.c_str(), nestedCalls);
    return;
  }
  servedCalls.push_back({from, message.serial(), {}});
  struct AfterReply {
    Runtime& rt;
    ~AfterReply() { rt.endServedCall(); }
  } afterReply{*this};
  try {
    wire::Reader r(payload);
    if (path == "/com") {
      if (member == "Release") {
        wire::ObjectId id = r.id();
        long n = static_cast<long>(r.i64());
        dropClientRefs(id, from, n);
      } else if (member == "AddRef") {
        wire::ObjectId id = r.id();
        long n = static_cast<long>(r.i64());
        std::string forClient = r.str();
        addClientRefs(id, from, forClient, n);
      }
      return;
    }
    if (path == "/com/events" && member == "Raise") {
      reply(ServeRaise(r, from));
      return;
    }
    if (path.rfind("/com/post/", 0) == 0) {
      auto it = postHandlers.find(std::string(path));
      if (it != postHandlers.end()) {
        auto handler = it->second;
        handler(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
      }
      return;
    }
    if (path.rfind("/com/o/", 0) == 0) {
      // an object that the caller was not handed is, to it, an object that has gone
      wire::ObjectId id;
      Export* e = wire::ObjectId::FromHex(path.substr(7), &id) ? held(id, from) : nullptr;
      wire::Writer w;
      if (!e) {
        WriteError(w, vb::Error(err::RPC_E_DISCONNECTED, {},
                                "Automation error\r\nThe object invoked has disconnected from its clients."));
        reply(w.bytes());
        return;
      }
      std::shared_ptr<Dispatch> object = e->object;
      if (member == "GetIDOfName") {
        DispId d = object->GetIDOfName(r.str());
        w.u8(0);
        w.i32(d);
        reply(w.bytes());
        return;
      }
      if (member != "Invoke") throw wire::Malformed();
      reply(ServeInvoke(*object, r, from));
      return;
    }
    if (path.rfind("/com/class/", 0) == 0 && member == "CreateInstance") {
      std::string hex(path.substr(11));
      wire::Writer w;
      ClassObject* co = nullptr;
      for (auto& [cookie, c] : classObjects)
        if (c.hex == hex && !c.revoked) co = &c;
      DebugNote("CreateInstance from %s: %s", from.c_str(), co ? "served" : "not served");
      if (!co) {
        w.u8(2);  // not served here (any more): the client looks again
        reply(w.bytes());
        return;
      }
      everServed = true;
      std::function<Object()> create = co->info.create;
      if (co->info.instancing == Instancing::SingleUse) {
        co->revoked = true;
        releaseClassNames(*co);
      }
      try {
        Object o = create ? create() : Object();
        if (o.IsNothing()) RaiseError(err::CantCreateObject);
        w.u8(0);
        writeObject(w, o, from);
      } catch (const vb::Error& e) {
        w = wire::Writer();
        WriteError(w, e);
      }
      reply(w.bytes());
      lifetimeCheck();
      return;
    }
    if (path.rfind("/com/rot/", 0) == 0 && member == "GetActiveObject") {
      std::string hex(path.substr(9));
      wire::Writer w;
      Object found;  // the caller holds what it is given
      for (auto& [cookie, e] : rot) {
        if (ClsidHex(e.clsid) != hex) continue;
        found = e.strong ? Object(e.strong) : Object(e.weak.lock());
        if (!found.IsNothing()) break;
      }
      w.u8(0);
      writeObject(w, found, from);
      reply(w.bytes());
      return;
    }
  } catch (const std::exception&) {
    bus.replyError(message, "org.freedesktop.DBus.Error.InvalidArgs", "malformed request");
    return;
  }
  // a call that nothing here answers does not leave its caller waiting
  if (!replied) bus.replyError(message, "org.freedesktop.DBus.Error.UnknownMethod", "unknown method");
}


}  // namespace com::detail
