#pragma once
// Where file names and paths cross into the toolkit.
//
// Paths are bytes (std::string) everywhere a command acts on a file. The
// toolkit's strings are Unicode: a path that is not valid UTF-8 converted
// the usual way (wxString::FromUTF8) becomes empty. Two kinds of crossing:
// - ShownText: what a window shows (captions, questions, messages): one line
//   of text, invalid bytes as U+FFFD and control characters visible
//   (base/ShownName.h). Never turned back into a path.
// - PathToWx / PathFromWx: a path the toolkit carries and hands back (the
//   document's file name): lossless, each byte that is not valid UTF-8 kept
//   as a private-use character, so PathFromWx(PathToWx(p)) == p.

#include <wx/string.h>

#include <string>

wxString ShownText(const std::string& bytes);

wxString PathToWx(const std::string& path);
std::string PathFromWx(const wxString& path);
