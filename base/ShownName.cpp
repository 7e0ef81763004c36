/*
 * Turns the raw bytes of a file name into one line of valid UTF-8 for display, and maps an edited
 * display name back to bytes. SplitName cuts a name into pieces, each one valid UTF-8 sequence or
 * one stray byte, and pairs the raw bytes with what is shown: the character itself, U+FFFD, or an
 * escape. ShownName and ShortShownName join the shown parts, and MergeTypedName matches them
 * against an edited field to recover the original bytes of the parts left alone.
 */
#include "base/ShownName.h"

#include <cstdint>
#include <vector>

size_t ValidUtf8SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  if (b0 < 0x80) return 1;
  size_t length;
  // The second-byte range narrows for E0 and F0 (no overlong forms), for ED (no surrogates) and
  // for F4 (nothing above U+10FFFF).
  uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 could only start overlong two-byte forms, so they fall to the else branch along with
  // continuation bytes and F5 to FF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text gives 0, so each of its bytes then becomes its own
  // U+FFFD.
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return length;
}

namespace {

// A control character as text: "\n", "\r", "\t" or "\x" and two hex digits.
std::string Escape(uint8_t c) {
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: {
      static const char kHex[] = "0123456789ABCDEF";
      return std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
}

// One shown character and the bytes of the name it stands for.
struct PIECE {
  std::string bytes;
  std::string shown;
};

std::vector<PIECE> SplitName(const std::string& name) {
  std::vector<PIECE> pieces;
  pieces.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const size_t length = ValidUtf8SequenceLength(name, i);
    PIECE piece;
    if (length == 0) {
      piece.bytes = name.substr(i, 1);
      piece.shown += "\xEF\xBF\xBD";  // U+FFFD, the replacement character
      i += 1;
    } else {
      piece.bytes = name.substr(i, length);
      const auto c = static_cast<uint8_t>(name[i]);
      // Only single bytes are escaped; characters from U+0080 to U+009F come as two-byte sequences
      // and are shown as they are.
      if (length == 1 && (c < 0x20 || c == 0x7F))
        piece.shown = Escape(c);
      else
        piece.shown = piece.bytes;
      i += length;
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace

std::string ShownName(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const PIECE& piece : SplitName(bytes)) out += piece.shown;
  return out;
}

std::string ShortShownName(const std::string& bytes, size_t maxCharacters) {
  const std::vector<PIECE> pieces = SplitName(bytes);
  // Below 3 characters there is no room for a start, an ellipsis and an end, so the whole name is
  // shown.
  if (pieces.size() <= maxCharacters || maxCharacters < 3) return ShownName(bytes);
  // The end says more (a number, the extension): it keeps the odd character.
  const size_t head = (maxCharacters - 1) / 2;
  const size_t tail = maxCharacters - 1 - head;
  std::string out;
  for (size_t i = 0; i < head; ++i) out += pieces[i].shown;
  out += "\xE2\x80\xA6";  // U+2026, the ellipsis
  for (size_t i = pieces.size() - tail; i < pieces.size(); ++i) out += pieces[i].shown;
  return out;
}

std::string MergeTypedName(const std::string& original, const std::string& typed) {
  const std::vector<PIECE> pieces = SplitName(original);
  // The pieces the field still begins with.
  size_t head = 0, headBytes = 0;
  while (head < pieces.size() && typed.compare(headBytes, pieces[head].shown.size(), pieces[head].shown) == 0) {
    headBytes += pieces[head].shown.size();
    ++head;
  }
  // The pieces it still ends with, not overlapping those.
  size_t tail = 0, tailBytes = 0;
  while (tail < pieces.size() - head) {
    const std::string& shown = pieces[pieces.size() - 1 - tail].shown;
    if (headBytes + tailBytes + shown.size() > typed.size() ||
        typed.compare(typed.size() - tailBytes - shown.size(), shown.size(), shown) != 0)
      break;
    tailBytes += shown.size();
    ++tail;
  }
  std::string merged;
  for (size_t i = 0; i < head; ++i) merged += pieces[i].bytes;
  merged += typed.substr(headBytes, typed.size() - headBytes - tailBytes);
  for (size_t i = pieces.size() - tail; i < pieces.size(); ++i) merged += pieces[i].bytes;
  return merged;
}
