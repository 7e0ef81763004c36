#pragma once
// Where file names and paths cross into the toolkit.
//
// Paths are bytes (std::string) everywhere a command acts on a file. The
// toolkit's strings are Unicode: a path that is not valid UTF-8 converted
// the usual way (wxString::FromUTF8) becomes empty. Two kinds of crossing:
// - ShownText: what a window shows (captions, questions, messages): one line
//   of text, invalid bytes as U+FFFD and control characters escaped
//   (base/ShownName.h). Never turned back into a path.
// - PathToWx / PathFromWx: a path the toolkit carries and hands back (the
//   document's file name): lossless, each byte that is not valid UTF-8 kept
//   as a private-use character, so PathFromWx(PathToWx(p)) == p.
// - CPathListData: files on the clipboard and in drag and drop.
// - ChosenPaths / ChosenFolder / ShowChooserFolder: what the toolkit's file
//   and folder choosers hand over and where they start, as the file system's
//   bytes; MatchFiltersByBytes: a file chooser's filters match the files'
//   own names; EndChooserTimersWithIt: nothing of a chooser runs after it.
// - CPathTextCtrl: a text field showing a stored path (ShownText) that gives
//   back its bytes.

#include <wx/dataobj.h>
#include <wx/string.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

wxString ShownText(const std::string& bytes);

wxString PathToWx(const std::string& path);
std::string PathFromWx(const wxString& path);

class wxFileDialog;
// The files chosen in a file chooser that was answered OK, as the file
// system's bytes: for a save chooser the one path (its folder and the name
// typed). The toolkit's own strings (GetPath, GetPaths, GetDirectory) are
// empty for a path that is not UTF-8. Empty when the chooser handed over no
// local path.
std::vector<std::string> ChosenPaths(const wxFileDialog& chooser);
// Makes the chooser show the folder (bytes), also one whose path is not
// UTF-8. False when the toolkit refused it.
bool ShowChooserFolder(wxFileDialog& chooser, const std::string& folder);
// The toolkit matches a filter's patterns against the name it shows, which
// for a name that is not UTF-8 is not the file's ("caf\xE9.jpg" is shown as
// "caf\uFFFD.jpg (invalid encoding)"): each filter of the chooser also
// takes a file whose own name (its bytes) one of its patterns matches.
void MatchFiltersByBytes(wxFileDialog& chooser);

class wxDialog;
// The toolkit's chooser widget inside a file or folder chooser (null when
// there is none).
void* ToolkitChooserWidget(const wxDialog& chooser);
// The toolkit's chooser keeps the timer of its location field (armed by a
// name proposed or typed) until nothing holds the chooser any more, and a
// folder still being read holds it for a while after the dialog is gone: a
// chooser closed within a moment of a name (Return on it at once) then has
// the timer work on its destroyed file list (the toolkit's critical errors,
// in whatever window runs next). Every chooser made here keeps that timer
// from running once it is destroyed.
void EndChooserTimersWithIt(wxDialog& chooser);

class wxDirDialog;
// The folder chosen in a folder chooser that was answered OK, as the file
// system's bytes; empty when it handed over no local path.
std::string ChosenFolder(const wxDirDialog& chooser);
// Makes the folder chooser show the folder (bytes).
bool ShowChooserFolder(wxDirDialog& chooser, const std::string& folder);

// A text field that shows a stored path and gives it back by its bytes: it
// shows ShownText(path), and what the user left of that shown form keeps
// the path's bytes (MergeTypedName), so a path that is not UTF-8 survives a
// field the user did not edit.
class CPathTextCtrl : public wxTextCtrl {
 public:
  using wxTextCtrl::wxTextCtrl;
  void SetPath(const std::string& path);
  std::string GetPath() const;

 private:
  std::string m_path;
};

// A file's URI ("file:///pictures/a%20b.jpg"): every byte but the letters,
// digits, '/' and "-._~!$&'()*+,;=:@" percent-encoded.
std::string PathToFileUri(const std::string& path);
// The path of a "file:" URI (an empty or "localhost" host), percent-decoded
// to its bytes; empty for anything else.
std::string FileUriToPath(const std::string& uri);

// The toolkit's file list (text/uri-list) with the files' bytes kept both
// ways: what it offers is made from the paths' bytes, what it receives from
// another program is decoded to bytes. Its filename strings (GetFilenames,
// a drop target's OnDropFiles) are PathToWx forms: PathFromWx gives the
// bytes back.
class CPathListData : public wxFileDataObject {
 public:
  void AddPath(const std::string& path) { AddFile(PathToWx(path)); }
  std::vector<std::string> GetPaths() const;

  using wxFileDataObject::GetDataHere;
  using wxFileDataObject::GetDataSize;
  using wxFileDataObject::SetData;
  size_t GetDataSize() const override;
  bool GetDataHere(void* buf) const override;
  bool SetData(size_t len, const void* buf) override;

 private:
  std::string UriList() const;
};
