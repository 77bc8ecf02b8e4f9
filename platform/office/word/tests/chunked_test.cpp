// The chunked sequence against std::vector: random inserts, erasures, writes and appends, with copies
// taken along the way that must keep what they held (the copies share chunks with the sequence).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "office/word/chunked.h"

namespace office::word {
namespace {

using Seq = ChunkedSeq<int>;

std::vector<int> Items(const Seq& s) { return std::vector<int>(s.begin(), s.end()); }

TEST(ChunkedSeq, ChangesAsAVectorAndCopiesKeepWhatTheyHeld) {
  std::mt19937 rng(7);
  auto below = [&](std::size_t n) { return n ? static_cast<std::size_t>(rng() % n) : 0; };
  Seq seq;
  std::vector<int> model;
  std::vector<std::pair<Seq, std::vector<int>>> copies;
  int next = 0;
  for (int step = 0; step < 3000; ++step) {
    switch (rng() % 6) {
      case 0:
      case 1: {  // an insert, now and then longer than a chunk
        const std::size_t at = below(model.size() + 1);
        std::vector<int> add(rng() % 8 == 0 ? 1 + below(3 * Seq::kChunk) : 1 + below(40));
        for (int& v : add) v = next++;
        seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
        break;
      }
      case 2: {  // an erasure, now and then over several chunks
        if (model.empty()) break;
        const std::size_t a = below(model.size());
        const std::size_t n = std::min(model.size() - a, rng() % 8 == 0 ? below(3 * Seq::kChunk) : below(40));
        seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(a), seq.begin() + static_cast<std::ptrdiff_t>(a + n));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(a), model.begin() + static_cast<std::ptrdiff_t>(a + n));
        break;
      }
      case 3:  // writes through the index and through an iterator
        if (model.empty()) break;
        for (int k = 0; k < 3; ++k) {
          const std::size_t at = below(model.size());
          seq[at] = model[at] = next++;
          *(seq.begin() + static_cast<std::ptrdiff_t>(at)) += 1;
          model[at] += 1;
        }
        break;
      case 4:
        seq.push_back(next);
        model.push_back(next++);
        break;
      case 5:
        if (rng() % 40 == 0) {
          seq = std::vector<int>(model.begin(), model.end());
        }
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
