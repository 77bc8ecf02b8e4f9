// Events raised by a peer at sinks of this process (the request of /com/events Raise): the raise is
// refused or served; a sink the peer was not handed is reported gone and never called; the reply
// has an outcome for each sink named and the by-reference arguments.
#include <cstdint>
#include <string>

#include "com_wire.h"

using fuzzing::Fail;
using namespace fuzzing::com_wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  com::detail::Runtime& rt = Init();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  QByteArray reply;
  std::uint32_t argc = 0, sinks = 0;
  std::vector<bool> byRef;
  try {
    com::wire::Reader r(bytes);
    reply = com::detail::ServeRaise(r, kPeer);
    // what the request named, read as the server read it
    com::wire::Reader q(bytes);
    q.str();
    argc = q.u32();
    for (std::uint32_t i = 0; i < argc; ++i) {
      byRef.push_back(q.u8() != 0);
      rt.readVariant(q, kPeer);
    }
    sinks = q.u32();
  } catch (const com::wire::Malformed&) {
    CheckStrangersObjectUntouched();
    return 0;
  }
  try {
    com::wire::Reader r(reply);
    if (r.u8() != 0) Fail("a raise without its status");
    for (std::uint32_t k = 0; k < sinks; ++k) {
      std::uint8_t outcome = r.u8();
      if (outcome > 3) Fail("an unknown outcome");
      if (outcome == 2) com::detail::ReadError(r);
    }
    for (std::uint32_t i = 0; i < argc; ++i)
      if (byRef[i]) rt.readVariant(r, kSelf);
    if (!r.atEnd()) Fail("bytes after the reply");
  } catch (const com::wire::Malformed&) {
    Fail("a reply that the raiser cannot read");
  }
  CheckStrangersObjectUntouched();
  return 0;
}
