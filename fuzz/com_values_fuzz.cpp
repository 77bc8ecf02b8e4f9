// The COM wire's values from a peer: a Variant, and the same bytes as the reply to a call. What is
// read has at most the nesting the wire allows, arrays as many elements as their bounds, objects
// of this process only those the peer holds; written again and read back it gives the same bytes.
#include <cstdint>
#include <string>

#include "com_wire.h"

namespace {

using fuzzing::Fail;
using namespace fuzzing::com_wire;

void Check(const com::Variant& v, int depth) {
  if (depth >= com::wire::kMaxNesting) Fail("a value nested deeper than the wire allows");
  if (v.IsArray()) {
    const com::SafeArray& a = v.ArrayRef();
    std::size_t n = 0;
    if (!com::SafeArray::ElementCount(a.bounds(), &n) || n != a.data().size()) Fail("an array unlike its bounds");
    for (const com::Variant& e : a.data()) Check(e, depth + 1);
  }
}

std::string Write(com::detail::Runtime& rt, const com::Variant& v) {
  com::wire::Writer w;
  rt.writeVariant(w, v, kPeer);
  return std::string(w.view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  com::detail::Runtime& rt = Init();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    com::wire::Reader r(bytes);
    com::Variant v = rt.readVariant(r, kPeer);
    Check(v, 0);
    const std::string once = Write(rt, v);
    com::wire::Reader again(once);
    com::Variant back = rt.readVariant(again, kPeer);
    if (!again.atEnd() || Write(rt, back) != once) Fail("a value read back differs");
  } catch (const com::wire::Malformed&) {
  }
  // the bytes as a reply to a call with two by-reference arguments
  try {
    com::wire::Reader r(bytes);
    com::Variant a, b;
    std::vector<com::Arg> list{com::Arg::Ref(a), com::Arg::Ref(b)};
    com::Args args(list);
    com::Variant result = com::detail::ReadInvokeReply(r, args, kPeer);
    Check(result, 0);
    Check(a, 0);
    Check(b, 0);
  } catch (const com::wire::Malformed&) {
  } catch (const vb::Error&) {
    // an error reply
  }
  CheckStrangersObjectUntouched();
  return 0;
}
