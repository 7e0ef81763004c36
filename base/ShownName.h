#pragma once
// File names as the user sees them, and back.
//
// A name on disk is a string of bytes that need not be UTF-8 and may hold
// control characters (a newline). Commands always act on those bytes; only
// what is shown goes through ShownName, which is always valid UTF-8 of one
// line: each byte that is not part of a valid UTF-8 sequence becomes U+FFFD,
// each control character (U+0000 to U+001F, U+007F) an escape any font
// shows: "\n", "\r", "\t", else "\x" and two hex digits ("\x1B", "\x7F").

#include <cstddef>
#include <string>

std::string ShownName(const std::string& bytes);

// The most characters of a name that questions, message boxes and message
// lines show (about 400 pixels of a dialog's text).
inline constexpr size_t kShortNameCharacters = 48;
// ShownName, with a name of more than `maxCharacters` characters shortened
// in the middle: its start, "…", its end, `maxCharacters` characters in all,
// so the buttons of a question and the cause after a name stay in sight.
std::string ShortShownName(const std::string& bytes, size_t maxCharacters = kShortNameCharacters);
// The most characters of a folder's path shown beside a name.
inline constexpr size_t kShortPathCharacters = 2 * kShortNameCharacters;

// The length of the valid UTF-8 sequence that starts at text[i] (no overlong
// forms, no surrogates, nothing above U+10FFFF); 0 when the byte starts none.
size_t ValidUtf8SequenceLength(const std::string& text, size_t i);

// The name the user typed in a field that was filled with ShownName(original):
// what the user left unchanged at the start and at the end of the field
// keeps the original's bytes, what was typed between is taken as it is
// (UTF-8). A field left as it was gives back the original exactly.
std::string MergeTypedName(const std::string& original, const std::string& typed);
