// The bit counter against a plain coder of the same rules (a map for its
// table): the same bits for every stream and every starting table size, the
// table growing and filling on the way, and a count given up at a bound
// only once it has come to the bound.
#include "imaging/GifBitCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The writer's coder on a stream, table cleared (and the clear code
// written at 12 bits) as soon as code 4095 is given out: the bits of the
// image data, leading clear code and end code included.
int64_t ReferenceBits(const std::vector<uint8_t>& stream, int codeSize) {
  const int clear = 1 << codeSize;
  std::map<std::pair<int, int>, int> table;
  int width = codeSize + 1, next = clear + 2, limit = 1 << width;
  int64_t bits = width;
  int prefix = stream[0];
  for (size_t i = 1; i < stream.size(); ++i) {
    const int pixel = stream[i];
    const auto found = table.find({prefix, pixel});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    table[{prefix, pixel}] = next++;
    bits += width;
    prefix = pixel;
    if (next > limit) {
      if (++width > 12) {
        bits += 12;
        table.clear();
        width = codeSize + 1;
        next = clear + 2;
        limit = 1 << width;
      } else {
        limit = width == 12 ? 4095 : limit << 1;
      }
    }
  }
  return bits + 2 * width;
}

struct StreamCase {
  std::string name;
  int codeSize;
  std::vector<uint8_t> stream;
};

std::vector<StreamCase> Streams() {
  std::vector<StreamCase> cases;
  std::mt19937 random(7);
  auto noise = [&](size_t n, int symbols) {
    std::vector<uint8_t> s(n);
    for (uint8_t& v : s) v = static_cast<uint8_t>(random() % static_cast<unsigned>(symbols));
    return s;
  };
  cases.push_back({"one pixel", 2, {3}});
  cases.push_back({"two pixels", 2, {1, 1}});
  cases.push_back({"one long run", 2, std::vector<uint8_t>(100000, 2)});
  // Noise fills the table again and again (a few hundred codes, then
  // thousands: the table doubles up to its largest size and is cleared).
  cases.push_back({"noise of two symbols", 2, noise(60000, 2)});
  cases.push_back({"noise of sixteen symbols", 4, noise(50000, 16)});
  cases.push_back({"noise of all 256", 8, noise(40000, 256)});
  // Runs of a few colours, as a picture with a transparent index gives.
  std::vector<uint8_t> runs;
  for (int k = 0; runs.size() < 80000; ++k)
    runs.insert(runs.end(), 1 + random() % 40, static_cast<uint8_t>(k % 7 == 3 ? 31 : random() % 12));
  cases.push_back({"runs", 5, runs});
  return cases;
}

TEST(GifBitCounter, CountsWhatTheCoderWritesFromAnyStartingSize) {
  for (const StreamCase& c : Streams()) {
    SCOPED_TRACE(c.name);
    const int64_t expected = ReferenceBits(c.stream, c.codeSize);
    for (const uint32_t slots : {0u, 256u, 300u, 1024u, 16384u, 1u << 20}) {
      SCOPED_TRACE("starting slots " + std::to_string(slots));
      std::vector<uint32_t> table(5, 0xFFFFFFFFu);  // too small and not clear: the counter makes its own
      GifBitCounter counter(c.codeSize, table, slots);
      EXPECT_EQ(counter.Count(c.stream.data(), c.stream.size(), INT64_MAX), expected);
      EXPECT_GE(counter.Slots(), 256u);
      EXPECT_LE(counter.Slots(), GifBitCounter::kMaxSlots);
    }
  }
}

// Given up at a bound, the count says at least the bound; at a bound above
// the whole count it is the whole count. Give-up marks at and around the
// exact count (a way that ties the best, or misses it by a bit) decide which
// way a frame takes, so they must hold to the bit.
TEST(GifBitCounter, BoundGivesUpOnlyAtOrPastIt) {
  for (const StreamCase& c : Streams()) {
    SCOPED_TRACE(c.name);
    const int64_t exact = ReferenceBits(c.stream, c.codeSize);
    for (const int64_t bound : {exact - 100, exact - 1, exact, exact + 1, exact + 100}) {
      SCOPED_TRACE("bound " + std::to_string(bound));
      std::vector<uint32_t> table;
      GifBitCounter counter(c.codeSize, table, 256);
      const int64_t counted = counter.Count(c.stream.data(), c.stream.size(), bound);
      if (bound > exact)
        EXPECT_EQ(counted, exact);
      else
        EXPECT_GE(counted, bound);
      EXPECT_LE(counted, exact);  // never more than the stream costs
    }
  }
}

}  // namespace
