// A sequence held in chunks that copies share: copying it copies the list of chunks only, and a
// change copies the chunks it writes to (and the list), so a copy kept for undo costs what the
// change touched. It reads and changes like std::vector (index, iterators, insert, erase).
//
// Writing through a non-const operator[], back() or iterator copies that chunk first when another
// copy shares it: read through a const reference where nothing is written.
//
// A chunk is a Store: VectorChunk holds the items as they are; a compact store may give items by
// value, and then they change through Set or Change only.
#pragma once
#include <algorithm>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace office::word {

// The plain chunk store: the items in a vector.
template <typename T>
class VectorChunk {
 public:
  VectorChunk() = default;
  explicit VectorChunk(std::vector<T> items) : v_(std::move(items)) {}
  VectorChunk(const T* items, std::size_t n) : v_(items, items + n) {}
  std::size_t size() const { return v_.size(); }
  const T& Get(std::size_t i) const { return v_[i]; }
  T& Ref(std::size_t i) { return v_[i]; }
  void Set(std::size_t i, const T& v) { v_[i] = v; }
  void push_back(const T& v) { v_.push_back(v); }
  void Insert(std::size_t at, const T* items, std::size_t n) {
    v_.insert(v_.begin() + static_cast<std::ptrdiff_t>(at), items, items + n);
  }
  void Erase(std::size_t a, std::size_t b) {
    v_.erase(v_.begin() + static_cast<std::ptrdiff_t>(a), v_.begin() + static_cast<std::ptrdiff_t>(b));
  }
  VectorChunk Slice(std::size_t a, std::size_t b) const { return VectorChunk(v_.data() + a, b - a); }
  void Append(const VectorChunk& other) { v_.insert(v_.end(), other.v_.begin(), other.v_.end()); }
  template <typename F>
  void Visit(std::size_t a, std::size_t b, F& f) const {
    for (std::size_t i = a; i < b; ++i) f(v_[i]);
  }

 private:
  std::vector<T> v_;
};

template <typename T, typename Store = VectorChunk<T>>
class ChunkedSeq {
  // whether items are held as they are (and so can be written through a reference)
  static constexpr bool kRefs = requires(Store s) { s.Ref(0); };

 public:
  // Chunks are cut at this size and split when twice as long.
  static constexpr std::size_t kChunk = 1024;

  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using const_reference = decltype(std::declval<const Store&>().Get(0));
  using reference = std::conditional_t<kRefs, T&, const_reference>;

  // What an iterator's -> gives of an item given by value.
  struct Arrow {
    T item;
    const T* operator->() const { return &item; }
  };

  template <bool Const>
  class Iter {
    using Seq = std::conditional_t<Const, const ChunkedSeq, ChunkedSeq>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const_reference, ChunkedSeq::reference>;
    using pointer = std::conditional_t<std::is_reference_v<reference>, std::remove_reference_t<reference>*, Arrow>;

    Iter() = default;
    Iter(Seq* s, std::size_t i) : s_(s), i_(i) {}
    operator Iter<true>() const { return Iter<true>(s_, i_); }
    reference operator*() const { return (*s_)[i_]; }
    pointer operator->() const {
      if constexpr (std::is_reference_v<reference>)
        return &(*s_)[i_];
      else
        return Arrow{(*s_)[i_]};
    }
    reference operator[](difference_type d) const { return (*s_)[i_ + d]; }
    Iter& operator++() { return ++i_, *this; }
    Iter& operator--() { return --i_, *this; }
    Iter operator++(int) { return Iter(s_, i_++); }
    Iter operator--(int) { return Iter(s_, i_--); }
    Iter& operator+=(difference_type d) { return i_ += d, *this; }
    Iter& operator-=(difference_type d) { return i_ -= d, *this; }
    friend Iter operator+(Iter a, difference_type d) { return a += d; }
    friend Iter operator+(difference_type d, Iter a) { return a += d; }
    friend Iter operator-(Iter a, difference_type d) { return a -= d; }
    friend difference_type operator-(const Iter& a, const Iter& b) {
      return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
    }
    friend bool operator==(const Iter& a, const Iter& b) { return a.i_ == b.i_; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.i_ <=> b.i_; }
    std::size_t index() const { return i_; }

   private:
    Seq* s_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  ChunkedSeq() = default;
  ChunkedSeq(std::vector<T> items) { Assign(std::move(items)); }
  // Takes items already cut in chunks (in order; empty ones are dropped, none longer than twice
  // kChunk), without copying them.
  static ChunkedSeq FromChunks(std::vector<Store> chunks) {
    ChunkedSeq out;
    out.stamp_ = NewStamp();
    for (Store& c : chunks) {
      if (!c.size()) continue;
      if (!out.spine_) out.spine_ = std::make_shared<Spine>();
      out.size_ += c.size();
      out.spine_->chunks.push_back(std::make_shared<Chunk>(Chunk{std::move(c)}));
      out.spine_->ends.push_back(out.size_);
    }
    return out;
  }
  ChunkedSeq& operator=(std::vector<T> items) {
    Assign(std::move(items));
    return *this;
  }
  template <typename It>
  void assign(It first, It last) {
    Assign(std::vector<T>(first, last));
  }
  void clear() { Assign({}); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const_reference operator[](std::size_t i) const {
    auto [k, at] = Find(i);
    return spine_->chunks[k]->items.Get(at);
  }
  T& operator[](std::size_t i) requires kRefs {
    auto [k, at] = Find(i);
    return Own(k).items.Ref(at);
  }
  const_reference front() const { return (*this)[0]; }
  const_reference back() const { return (*this)[size_ - 1]; }
  T& front() requires kRefs { return (*this)[0]; }
  T& back() requires kRefs { return (*this)[size_ - 1]; }
  // Item i becomes v.
  void Set(std::size_t i, const T& v) {
    auto [k, at] = Find(i);
    Own(k).items.Set(at, v);
  }
  // Item i changed by f (given a copy to change) and written back.
  template <typename F>
  void Change(std::size_t i, F&& f) {
    T v = std::as_const(*this)[i];
    f(v);
    Set(i, v);
  }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, size_); }

  void push_back(const T& v) {
    if (!spine_ || spine_->chunks.back()->items.size() >= kChunk) {
      OwnSpine();
      spine_->chunks.push_back(std::make_shared<Chunk>());
      spine_->ends.push_back(size_);
    }
    Own(spine_->chunks.size() - 1).items.push_back(v);
    ++spine_->ends.back();
    ++size_;
  }

  template <typename It>
  iterator insert(const_iterator pos, It first, It last) {
    return Insert(pos.index(), std::vector<T>(first, last));
  }
  iterator insert(const_iterator pos, const T& v) { return Insert(pos.index(), std::vector<T>{v}); }

  iterator erase(const_iterator first, const_iterator last) {
    Erase(first.index(), last.index());
    return iterator(this, first.index());
  }
  iterator erase(const_iterator pos) { return erase(pos, pos + 1); }

  // Calls f with each item in [a, b) in order: quicker than the index over many items.
  template <typename F>
  void Visit(std::size_t a, std::size_t b, F&& f) const {
    b = std::min(b, size_);
    if (a >= b) return;
    auto [k, off] = Find(a);
    for (std::size_t left = b - a; left; off = 0, ++k) {
      const Store& items = spine_->chunks[k]->items;
      const std::size_t n = std::min(left, items.size() - off);
      items.Visit(off, off + n, f);
      left -= n;
    }
  }

  // Changes at every change of this copy: what a cache made from it can compare.
  std::uint64_t stamp() const { return stamp_; }
  // Chunks this copy shares with another (what one holds for the other's undo).
  std::size_t SharedChunks(const ChunkedSeq& other) const {
    if (!spine_ || !other.spine_) return 0;
    std::size_t n = 0;
    for (const auto& c : spine_->chunks)
      n += std::find(other.spine_->chunks.begin(), other.spine_->chunks.end(), c) != other.spine_->chunks.end();
    return n;
  }
  std::size_t ChunkCount() const { return spine_ ? spine_->chunks.size() : 0; }
  // Items at the front and at the back that this copy holds in the same chunks as an earlier one
  // (what a change between the two left alone); the two never overlap.
  std::pair<std::size_t, std::size_t> CommonEnds(const ChunkedSeq& other) const {
    if (spine_ == other.spine_) return {size_, 0};
    if (!spine_ || !other.spine_) return {0, 0};
    const auto& a = spine_->chunks;
    const auto& b = other.spine_->chunks;
    std::size_t k = 0, front = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) front += a[k++]->items.size();
    std::size_t i = a.size(), j = b.size(), back = 0;
    while (i > k && j > k && a[i - 1] == b[j - 1]) back += a[--i]->items.size(), --j;
    return {front, back};
  }

 private:
  struct Chunk {
    Store items;
  };
  struct Spine {
    std::vector<std::shared_ptr<Chunk>> chunks;  // never empty ones
    std::vector<std::size_t> ends;               // items up to and with each chunk
  };

  static std::uint64_t NewStamp() {
    static std::atomic<std::uint64_t> next{0};
    return ++next;
  }

  // Chunk and place in it of item i (i == size(): the end of the last chunk).
  std::pair<std::size_t, std::size_t> Find(std::size_t i) const {
    const Spine& s = *spine_;
    std::size_t k = hint_;
    if (k < s.ends.size()) {
      const std::size_t from = k ? s.ends[k - 1] : 0;
      if (i >= from && i < s.ends[k]) return {k, i - from};
      if (i == s.ends[k] && k + 1 < s.ends.size()) {
        hint_ = k + 1;
        return {k + 1, 0};
      }
    }
    if (i >= size_) return {s.ends.size() - 1, i - (s.ends.size() > 1 ? s.ends[s.ends.size() - 2] : 0)};
    k = static_cast<std::size_t>(std::upper_bound(s.ends.begin(), s.ends.end(), i) - s.ends.begin());
    hint_ = k;
    return {k, i - (k ? s.ends[k - 1] : 0)};
  }

  void OwnSpine() {
    stamp_ = NewStamp();
    if (!spine_) spine_ = std::make_shared<Spine>();
    else if (spine_.use_count() > 1) spine_ = std::make_shared<Spine>(*spine_);
  }
  Chunk& Own(std::size_t k) {
    OwnSpine();
    std::shared_ptr<Chunk>& c = spine_->chunks[k];
    if (c.use_count() > 1) c = std::make_shared<Chunk>(*c);
    return *c;
  }

  void Assign(std::vector<T> items) {
    stamp_ = NewStamp();
    spine_.reset();
    hint_ = 0;
    size_ = items.size();
    if (items.empty()) return;
    spine_ = std::make_shared<Spine>();
    for (std::size_t i = 0; i < items.size(); i += kChunk) {
      const std::size_t e = std::min(items.size(), i + kChunk);
      spine_->chunks.push_back(std::make_shared<Chunk>(Chunk{Store(items.data() + i, e - i)}));
      spine_->ends.push_back(e);
    }
  }

  void Ends(std::size_t from) {
    Spine& s = *spine_;
    s.ends.resize(s.chunks.size());
    std::size_t n = from ? s.ends[from - 1] : 0;
    for (std::size_t k = from; k < s.chunks.size(); ++k) s.ends[k] = n += s.chunks[k]->items.size();
  }

  iterator Insert(std::size_t at, std::vector<T> add) {
    if (add.empty()) return iterator(this, at);
    if (!spine_) {
      Assign(std::move(add));
      return iterator(this, 0);
    }
    auto [k, off] = Find(at);
    Chunk& c = Own(k);
    c.items.Insert(off, add.data(), add.size());
    size_ += add.size();
    if (c.items.size() > 2 * kChunk) {
      const Store all = std::move(c.items);
      std::vector<std::shared_ptr<Chunk>> pieces;
      for (std::size_t i = 0; i < all.size(); i += kChunk) {
        const std::size_t e = all.size() - i < 2 * kChunk ? all.size() : i + kChunk;
        pieces.push_back(std::make_shared<Chunk>(Chunk{all.Slice(i, e)}));
        i = e - kChunk;
      }
      auto& chunks = spine_->chunks;
      chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(k));
      chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(k), pieces.begin(), pieces.end());
    }
    Ends(k);
    return iterator(this, at);
  }

  void Erase(std::size_t a, std::size_t b) {
    if (a >= b) return;
    auto [ka, offA] = Find(a);
    auto [kb, offB] = Find(b - 1);
    auto& chunks = (OwnSpine(), spine_->chunks);
    if (ka == kb) {
      Own(ka).items.Erase(offA, offB + 1);
    } else {
      auto& first = Own(ka).items;
      first.Erase(offA, first.size());
      Own(kb).items.Erase(0, offB + 1);
      chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(ka + 1), chunks.begin() + static_cast<std::ptrdiff_t>(kb));
      kb = ka + 1;
    }
    size_ -= b - a;
    // empty chunks go; a small one joins its neighbour
    std::size_t from = ka;
    for (std::size_t k = std::min(kb, chunks.size() - 1) + 1; k-- > ka;)
      if (!chunks[k]->items.size()) chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(k));
    if (chunks.empty()) {
      spine_.reset();
      hint_ = 0;
      return;
    }
    if (ka > 0) --ka;
    for (std::size_t k = ka; k + 1 < chunks.size() && k <= ka + 1; ++k) {
      const std::size_t n = chunks[k]->items.size(), m = chunks[k + 1]->items.size();
      if ((n < kChunk / 4 || m < kChunk / 4) && n + m <= 2 * kChunk) {
        Own(k).items.Append(chunks[k + 1]->items);
        chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(k + 1));
        break;
      }
    }
    from = std::min(from, ka);
    hint_ = 0;
    Ends(from);
  }

  std::shared_ptr<Spine> spine_;
  std::size_t size_ = 0;
  mutable std::size_t hint_ = 0;
  std::uint64_t stamp_ = 0;
};

}  // namespace office::word
