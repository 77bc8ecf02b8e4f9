// The chunked sequence against std::vector: random inserts, erasures, writes and appends, with copies
// taken along the way that must keep what they held (the copies share chunks with the sequence).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "office/word/chunked.h"
#include "office/word/model.h"

namespace office::word {
namespace {

using Seq = ChunkedSeq<int>;

template <typename S>
std::vector<typename S::value_type> Items(const S& s) {
  return std::vector<typename S::value_type>(s.begin(), s.end());
}

// Random inserts, erasures, writes and appends on seq and on a vector; item(n) makes the n-th new
// item.
template <typename S, typename MakeItem>
void ChangesAsAVector(MakeItem item) {
  using T = typename S::value_type;
  std::mt19937 rng(7);
  auto below = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
  S seq;
  std::vector<T> model;
  std::vector<std::pair<S, std::vector<T>>> copies;
  int next = 0;
  for (int step = 0; step < 3000; ++step) {
    switch (rng() % 6) {
      case 0:
      case 1: {  // an insert, now and then longer than a chunk
        const std::size_t at = below(model.size() + 1);
        std::vector<T> add(rng() % 8 == 0 ? 1 + below(3 * S::kChunk) : 1 + below(40));
        for (T& v : add) v = item(next++);
        seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
        break;
      }
      case 2: {  // an erasure, now and then over several chunks
        if (model.empty()) break;
        const std::size_t a = below(model.size());
        const std::size_t n = std::min(model.size() - a, rng() % 8 == 0 ? below(3 * S::kChunk) : below(40));
        seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(a), seq.begin() + static_cast<std::ptrdiff_t>(a + n));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(a), model.begin() + static_cast<std::ptrdiff_t>(a + n));
        break;
      }
      case 3:  // writes, in a row now and then
        if (model.empty()) break;
        for (std::size_t k = 0, at = below(model.size()), n = rng() % 4 == 0 ? 30 : 3; k < n; ++k) {
          at = rng() % 2 ? std::min(at + 1, model.size() - 1) : below(model.size());
          model[at] = item(next++);
          seq.Set(at, model[at]);
        }
        break;
      case 4:
        seq.push_back(item(next));
        model.push_back(item(next++));
        break;
      case 5:
        if (rng() % 40 == 0) seq = std::vector<T>(model.begin(), model.end());
        break;
    }
    ASSERT_EQ(seq.size(), model.size()) << "step " << step;
    if (step % 50 == 0) {
      copies.emplace_back(seq, model);
      if (copies.size() > 12) copies.erase(copies.begin());
    }
    if (step % 97 == 0) {
      ASSERT_EQ(Items(seq), model) << "step " << step;
      for (const auto& [copy, items] : copies) ASSERT_EQ(Items(copy), items) << "step " << step;
    }
  }
  EXPECT_EQ(Items(seq), model);
  for (const auto& [copy, items] : copies) EXPECT_EQ(Items(copy), items);
  // reading back to front, and at random, as the index's hint is left anywhere
  for (std::size_t i = model.size(); i-- > 0;) ASSERT_EQ(std::as_const(seq)[i], model[i]);
  for (int k = 0; k < 2000 && !model.empty(); ++k) {
    const std::size_t i = below(model.size());
    ASSERT_EQ(std::as_const(seq)[i], model[i]);
  }
}

TEST(ChunkedSeq, ChangesAsAVectorAndCopiesKeepWhatTheyHeld) {
  ChangesAsAVector<Seq>([](int n) { return n; });
  // writes through the index and through an iterator
  Seq seq(std::vector<int>(3 * Seq::kChunk, 1));
  seq[Seq::kChunk + 2] = 5;
  *(seq.begin() + 7) += 2;
  EXPECT_EQ(std::as_const(seq)[Seq::kChunk + 2], 5);
  EXPECT_EQ(std::as_const(seq)[7], 3);
}

// A story's compact positions: characters beyond 16 bits and the 16-bit unit that marks them, and
// marks that repeat in runs, alternate, or come once (fields, cells).
TEST(ChunkedSeq, AStorysPositionsChangeAsAVector) {
  ChangesAsAVector<StoryText>([](int n) {
    const unsigned k = static_cast<unsigned>(n) * 2654435761u;
    Element e;
    const char32_t chars[] = {U'a', U'\u00e9', kParaMark, kField, kRowMark, 0xFFFF, 0x1F600, U'z'};
    e.c = chars[k % 8];
    e.fmt = n / 50 % 3;
    e.para = k % 5 == 0 ? 2 : 0;
    e.table = n / 200 % 2;
    e.obj = k % 7 == 0 ? static_cast<std::uint32_t>(n) : 0;
    e.rev = static_cast<Rev>(n / 30 % 4);
    e.align = k % 11 == 0;
    e.extra = n / 90 % 2;
    e.revInfo = static_cast<std::uint16_t>(n / 30 % 3);
    e.delInfo = k % 13 == 0;
    return e;
  });
}

TEST(ChunkedSeq, ACopyChangedInOnePlaceSharesTheOtherChunks) {
  Seq seq(std::vector<int>(20 * Seq::kChunk, 1));
  const Seq before = seq;
  ASSERT_EQ(seq.ChunkCount(), 20u);
  seq[5 * Seq::kChunk + 3] = 2;
  EXPECT_EQ(seq.SharedChunks(before), 19u);
  seq.insert(seq.begin() + 7, 9);
  EXPECT_EQ(seq.SharedChunks(before), 18u);
  EXPECT_EQ(std::as_const(before)[5 * Seq::kChunk + 3], 1);
  EXPECT_EQ(std::as_const(before)[7], 1);
  // reading through a const reference copies nothing
  long sum = 0;
  for (int v : std::as_const(seq)) sum += v;
  EXPECT_EQ(sum, static_cast<long>(20 * Seq::kChunk) + 1 + 9);
  EXPECT_EQ(seq.SharedChunks(before), 18u);
}

}  // namespace
}  // namespace office::word
