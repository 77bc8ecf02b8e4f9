// Calls from a peer to an object of this process (the request of /com/o/<id> Invoke): arguments
// with object references, by-reference results. The call is refused or served, the reply is one the
// caller's runtime reads, and the object of another connection is never reached.
#include <cstdint>
#include <string>

#include "com_wire.h"

using fuzzing::Fail;
using namespace fuzzing::com_wire;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  com::detail::Runtime& rt = Init();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  QByteArray reply;
  try {
    com::wire::Reader r(bytes);
    reply = com::detail::ServeInvoke(*rt.exports.at(kPeersObject).object, r, kPeer);
  } catch (const com::wire::Malformed&) {
    CheckStrangersObjectUntouched();
    return 0;
  }
  // the caller's reading of the reply
  try {
    com::wire::Reader r(reply);
    com::Args none;
    com::detail::ReadInvokeReply(r, none, kSelf);
  } catch (const com::wire::Malformed&) {
    Fail("a reply that the caller cannot read");
  } catch (const vb::Error&) {
    // the call raised
  }
  CheckStrangersObjectUntouched();
  return 0;
}
