#pragma once
// File names as the user sees them, and back.
//
// A name on disk is a string of bytes that need not be UTF-8 and may hold
// control characters (a newline). Commands always act on those bytes; only
// what is shown goes through ShownName, which is always valid UTF-8 of one
// line: each byte that is not part of a valid UTF-8 sequence becomes U+FFFD,
// each control character (U+0000 to U+001F, U+007F) an escape any font
// shows: "\n", "\r", "\t", else "\x" and two hex digits ("\x1B", "\x7F").

#include <string>

std::string ShownName(const std::string& bytes);

// The name the user typed in a field that was filled with ShownName(original):
// what the user left unchanged at the start and at the end of the field
// keeps the original's bytes, what was typed between is taken as it is
// (UTF-8). A field left as it was gives back the original exactly.
std::string MergeTypedName(const std::string& original, const std::string& typed);
