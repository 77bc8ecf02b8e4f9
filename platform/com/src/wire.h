// Byte encoding of call requests, replies and Variants on the bus (carried as D-Bus "ay").
#pragma once
#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace com::wire {

// How deep values may nest (a Variant array holding arrays): readers refuse deeper values and
// writers do not send them.
constexpr int kMaxNesting = 32;
// The values one message may decode to (each array element one) and the bytes of their texts:
// a peer's message costs the reader no more memory than these, whatever its items claim.
constexpr std::size_t kMaxItems = 1u << 20;
constexpr std::size_t kMaxTextBytes = 256u << 20;

// An object's id: 128 random bits, so that no peer can guess one it was not handed.
struct ObjectId {
  std::uint64_t hi = 0, lo = 0;
  bool operator==(const ObjectId&) const = default;
  auto operator<=>(const ObjectId&) const = default;
  // 32 hexadecimal digits (the object's path on the bus ends with them)
  std::string hex() const;
  static bool FromHex(std::string_view text, ObjectId* id);
};

struct ObjectIdHash {
  std::size_t operator()(const ObjectId& id) const { return static_cast<std::size_t>(id.lo ^ (id.hi >> 1)); }
};

class Writer {
 public:
  void u8(std::uint8_t v) { buf_.append(static_cast<char>(v)); }
  void u16(std::uint16_t v) { raw(&v, 2); }
  void u32(std::uint32_t v) { raw(&v, 4); }
  void i32(std::int32_t v) { raw(&v, 4); }
  void i64(std::int64_t v) { raw(&v, 8); }
  void u64(std::uint64_t v) { raw(&v, 8); }
  void f64(double v) { raw(&v, 8); }
  void id(const ObjectId& v) {
    u64(v.hi);
    u64(v.lo);
  }
  void str(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    buf_.append(s.data(), static_cast<qsizetype>(s.size()));
  }
  const QByteArray& bytes() const { return buf_; }
  std::string_view view() const { return {buf_.constData(), static_cast<std::size_t>(buf_.size())}; }

 private:
  void raw(const void* p, int n) { buf_.append(static_cast<const char*>(p), n); }
  QByteArray buf_;
};

struct Malformed : std::runtime_error {
  Malformed() : std::runtime_error("malformed message") {}
};

class Reader {
 public:
  explicit Reader(std::string_view b) : buf_(b) {}
  explicit Reader(const QByteArray& b) : buf_(b.constData(), static_cast<std::size_t>(b.size())) {}
  std::uint8_t u8() {
    need(1);
    return static_cast<std::uint8_t>(buf_[pos_++]);
  }
  std::uint16_t u16() { return get<std::uint16_t>(); }
  std::uint32_t u32() { return get<std::uint32_t>(); }
  std::int32_t i32() { return get<std::int32_t>(); }
  std::int64_t i64() { return get<std::int64_t>(); }
  std::uint64_t u64() { return get<std::uint64_t>(); }
  double f64() { return get<double>(); }
  ObjectId id() {
    ObjectId v;
    v.hi = u64();
    v.lo = u64();
    return v;
  }
  std::string str() {
    std::uint32_t n = u32();
    need(n);
    if (n > textLeft_) throw Malformed();
    textLeft_ -= n;
    std::string s(buf_.data() + pos_, n);
    pos_ += n;
    return s;
  }
  // A count of items that take at least `each` bytes apiece: more than the bytes left can hold is
  // malformed, so that nothing is allocated for items the message does not carry.
  std::uint32_t count(std::size_t each) {
    std::uint32_t n = u32();
    if (n > left() / each) throw Malformed();
    return n;
  }
  std::size_t left() const { return buf_.size() - pos_; }
  // Values decoded from here on: past the message's budget it is malformed.
  void spend(std::size_t items) {
    if (items > itemsLeft_) throw Malformed();
    itemsLeft_ -= items;
  }
  std::size_t itemsLeft() const { return itemsLeft_; }
  bool atEnd() const { return pos_ >= buf_.size(); }

  // One level of a nested value, for as long as it is read; deeper than kMaxNesting is malformed.
  class Nest {
   public:
    explicit Nest(Reader& r) : r_(r) {
      if (r_.depth_ >= kMaxNesting) throw Malformed();
      ++r_.depth_;
    }
    ~Nest() { --r_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Reader& r_;
  };

 private:
  template <typename T>
  T get() {
    need(sizeof(T));
    T v;
    std::memcpy(&v, buf_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  void need(std::size_t n) {
    if (n > buf_.size() - pos_) throw Malformed();
  }
  std::string_view buf_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  std::size_t itemsLeft_ = kMaxItems, textLeft_ = kMaxTextBytes;
};

}  // namespace com::wire
