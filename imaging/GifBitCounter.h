#pragma once
// The size of an index stream as the GIF writer's coder codes it, counted
// without coding it (the frame optimiser's transparency choice weighs ways
// of coding a frame with it).

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// Counting the bits the GIF coder writes for an index stream (one byte a
// pixel): the same parse as the writer's coder, with the same table (cleared
// as soon as its last code is given out; the writer may keep a full table in
// the last stretch of a large image, which this count leaves out) and the
// same code widths, but no codes packed. The table is open-addressed; a slot
// holds the string's key (prefix code and pixel, 20 bits) above its code (12
// bits), and codes start past the clear code, so 0 marks a free slot. It
// starts at the size the caller gives (at least 256 slots) and doubles
// whenever it is more than a quarter full (up to 16384 slots for the 4096
// codes); cleared after it filled, it keeps its size. So it stays about as
// small as the strings it holds: most frames give out a few hundred codes,
// and with several counts side by side their tables then stay in the
// processor's nearest cache, where a table sized for a full set of codes
// spreads a few hundred strings over as many cache lines. Where a slot lies
// never changes what is counted.
class GifBitCounter {
 public:
  static constexpr uint32_t kMaxSlots = 16384;
  GifBitCounter() = default;
  // `table` is the space for the table (resized as needed); it starts with
  // `slots` slots rounded up to a power of two, within 256..16384.
  GifBitCounter(int codeSize, std::vector<uint32_t>& table, uint32_t slots)
      : m_clear(1u << codeSize), m_initialWidth(codeSize + 1) {
    if (table.size() < kMaxSlots + kMaxSlots / 2) table.resize(kMaxSlots + kMaxSlots / 2);
    m_table = table.data();
    Reset(std::bit_ceil(std::clamp(slots, 1u << kInitialBits, kMaxSlots)));
    m_bits = m_initialWidth;  // the leading clear code
  }
  // What the count comes to at the least once the stream ends: bits are
  // never taken back, and the last two codes take at least the current
  // width (a table cleared before the end costs a code of the current width
  // or more and the 12-bit clear code first).
  int64_t Least() const { return m_bits + 2 * m_width; }
  // Bits of the whole image data after `pixels` pixels (at least one): the
  // last string and the end code included.
  int64_t Finish() const { return m_bits + 2 * m_width; }
  uint32_t Slot(uint32_t prefix, uint32_t pixel) const {
    const uint32_t key = prefix << 8 | pixel;
    uint32_t h = Hash(key);
    for (;;) {
      const uint32_t s = m_table[h];
      if (s == 0 || (s >> 12) == key) return h;
      h = (h + 1) & m_mask;
    }
  }
  uint32_t At(uint32_t slot) const { return m_table[slot]; }
  uint32_t Slots() const { return m_mask + 1; }
  // Codes the next pixel of a stream whose current string is `prefix`; false
  // once the bits come to `bound` or more for sure (`least` then has them).
  bool Take(uint32_t& prefix, uint32_t pixel, int64_t bound, int64_t& least) {
    const uint32_t slot = Slot(prefix, pixel);
    const uint32_t s = m_table[slot];
    if (s != 0) {
      prefix = s & 0xFFF;
      return true;
    }
    Insert(slot, prefix, pixel);
    prefix = pixel;
    if (Least() < bound) return true;
    least = Least();
    return false;
  }
  // Gives the string prefix + pixel the next code in `slot` (found free by
  // Slot); the prefix code is written.
  __attribute__((always_inline)) void Insert(uint32_t slot, uint32_t prefix, uint32_t pixel) {
    m_table[slot] = (prefix << 8 | pixel) << 12 | m_next;
    m_bits += m_width;
    if (++m_next > m_limit) {
      if (++m_width > 12) {
        // The stream has filled a table: the next one is likely to fill
        // too, and starts at the size this one reached.
        m_bits += 12;
        Reset(m_mask + 1);
        return;
      }
      m_limit = m_width == 12 ? 4095 : m_limit << 1;
    }
    if (4 * (m_next - m_clear - 2) > m_mask + 1 && m_mask + 1 < kMaxSlots) Grow();
  }
  // The bits of the whole stream, or once they come to `bound` or more for
  // sure, what they come to at the least by then (`bound` or more).
  int64_t Count(const uint8_t* stream, size_t n, int64_t bound) {
    uint32_t prefix = stream[0];
    for (size_t i = 1; i < n; ++i) {
      const uint32_t pixel = stream[i];
      const uint32_t slot = Slot(prefix, pixel);
      const uint32_t s = m_table[slot];
      if (s != 0) {
        prefix = s & 0xFFF;
        continue;
      }
      Insert(slot, prefix, pixel);
      prefix = pixel;
      if (Least() >= bound) return Least();
    }
    return Finish();
  }

 private:
  static constexpr int kInitialBits = 8;
  // Slot of a key: its upper bits folded onto the lower ones, by a shift of
  // two less than the table's bits (at 16384 slots the prefix code's low six
  // bits above the pixel xor its higher bits).
  uint32_t Hash(uint32_t key) const { return (key ^ (key >> m_shift)) & m_mask; }
  void Reset(uint32_t slots) {
    m_mask = slots - 1;
    m_shift = static_cast<uint32_t>(std::countr_zero(slots)) - 2;
    std::memset(m_table, 0, (size_t{m_mask} + 1) * sizeof(uint32_t));
    m_width = m_initialWidth;
    m_limit = 1u << m_width;
    m_next = m_clear + 2;
  }
  // Twice the slots: the strings in the table are moved past its largest
  // size (the space there holds half of it) and put back into the doubled
  // table.
  __attribute__((noinline)) void Grow() {
    const uint32_t old = m_mask + 1;
    uint32_t* moved = m_table + kMaxSlots;
    std::memcpy(moved, m_table, old * sizeof(uint32_t));
    std::memset(m_table, 0, 2 * size_t{old} * sizeof(uint32_t));
    m_mask = 2 * old - 1;
    ++m_shift;
    for (uint32_t k = 0; k < old; ++k) {
      const uint32_t s = moved[k];
      if (s == 0) continue;
      uint32_t h = Hash(s >> 12);
      while (m_table[h] != 0) h = (h + 1) & m_mask;
      m_table[h] = s;
    }
  }
  uint32_t* m_table = nullptr;
  uint32_t m_mask = 0, m_shift = 0, m_clear = 0, m_next = 0, m_limit = 0;
  int m_initialWidth = 0, m_width = 0;
  int64_t m_bits = 0;
};
