/*
 * Carries file paths between the program's byte strings and the toolkit. GTK's file chooser is
 * reached through the dialog's native handle, using declarations of the few C calls needed, so
 * chosen paths and start folders travel as bytes and never through wxString. A single converter
 * maps bytes that are not valid UTF-8 to private-use characters and back, so a path survives a
 * round trip through wxString. File URIs are built and parsed byte by byte with percent-encoding,
 * and CPathListData uses them to write and read text/uri-list. When the dialog has no native
 * handle, each chooser helper returns empty, false or null, or does nothing.
 */
#include "shell/PathText.h"

#include <fnmatch.h>
#include <glib-object.h>
#include <glib.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/strconv.h>
#include <wx/tokenzr.h>

#include <cstring>
#include <memory>

#include "base/ShownName.h"

// The toolkit's file chooser calls used here (GTK 3; the program runs on
// the toolkit's GTK build, whose library is linked).
extern "C" {
struct _GtkFileChooser;
char* gtk_file_chooser_get_filename(_GtkFileChooser* chooser);
GSList* gtk_file_chooser_get_filenames(_GtkFileChooser* chooser);
int gtk_file_chooser_set_current_folder(_GtkFileChooser* chooser, const char* folder);
GSList* gtk_file_chooser_list_filters(_GtkFileChooser* chooser);
struct _GtkFileFilter;
// Must match the layout of GTK's own struct in field order and types, because GTK fills it before
// calling the custom rule; only filename is read here.
struct _GtkFileFilterInfo {
  int contains;
  const char* filename;
  const char* uri;
  const char* display_name;
  const char* mime_type;
};
// The needed flags tell GTK which info fields to fill before calling func; GTK calls notify on
// data when the filter is destroyed.
void gtk_file_filter_add_custom(_GtkFileFilter* filter, int needed, int (*func)(const _GtkFileFilterInfo*, void*),
                                void* data, GDestroyNotify notify);
struct _GtkWidget;
GType gtk_file_chooser_widget_get_type();
GType gtk_container_get_type();
void gtk_container_forall(_GtkWidget* container, void (*callback)(_GtkWidget*, void*), void* data);
}

namespace {

// The chooser widget of a file or folder dialog: the dialog's own window.
_GtkFileChooser* ChooserWidget(const wxDialog& chooser) {
  // Null while the dialog has no native window; every caller checks for that before calling GTK.
  return reinterpret_cast<_GtkFileChooser*>(chooser.GetHandle());
}

// The chooser's one path (a save chooser: its folder and the name typed; a
// folder chooser: the folder), by its bytes.
std::string ChosenPath(const wxDialog& chooser) {
  std::string chosen;
  if (_GtkFileChooser* widget = ChooserWidget(chooser)) {
    // GTK returns a newly allocated string, or null when the selection is not a local file; the
    // bytes are copied before g_free releases it.
    if (char* path = gtk_file_chooser_get_filename(widget)) {
      chosen = path;
      g_free(path);
    }
  }
  return chosen;
}

bool ShowFolderIn(const wxDialog& chooser, const std::string& folder) {
  _GtkFileChooser* widget = ChooserWidget(chooser);
  // An empty folder is refused before GTK sees it; GTK's nonzero return means the folder was
  // accepted.
  return widget && !folder.empty() && gtk_file_chooser_set_current_folder(widget, folder.c_str()) != 0;
}

// GtkFileFilterFlags' GTK_FILE_FILTER_FILENAME: the rule needs the file's path.
constexpr int kFilterNeedsFilename = 1 << 0;

// A filter's patterns matched against the file's own name.
int MatchesOwnName(const _GtkFileFilterInfo* info, void* data) {
  // The patterns are the vector that MatchFiltersByBytes handed over as data. With flags 0,
  // fnmatch is case-sensitive and '*' also matches a leading dot: "/pics/a.jpg" gives the name
  // "a.jpg", which "*.jpg" matches.
  if (!info || !info->filename) return 0;
  const char* slash = std::strrchr(info->filename, '/');
  const char* name = slash ? slash + 1 : info->filename;
  for (const std::string& pattern : *static_cast<const std::vector<std::string>*>(data))
    if (::fnmatch(pattern.c_str(), name, 0) == 0) return 1;
  return 0;
}

// Looks for the chooser widget among the widget and what it holds.
void FindChooserWidget(_GtkWidget* widget, void* found) {
  // result aliases the caller's pointer, so every level of the recursion stops as soon as any
  // branch has found the chooser.
  auto*& result = *static_cast<_GtkWidget**>(found);
  auto* instance = reinterpret_cast<GTypeInstance*>(widget);
  if (result || !widget) return;
  if (G_TYPE_CHECK_INSTANCE_TYPE(instance, gtk_file_chooser_widget_get_type())) {
    result = widget;
    return;
  }
  // gtk_container_forall also visits internal children, which is where a dialog keeps its chooser;
  // the search is depth-first and the first match wins.
  if (G_TYPE_CHECK_INSTANCE_TYPE(instance, gtk_container_get_type())) gtk_container_forall(widget, FindChooserWidget, found);
}

// A timer the chooser armed (its location field's) carries the chooser as
// its data. Its own clean-up removes it, by its number, only once nothing
// holds the chooser any more: it is kept from running meanwhile, and left
// for that clean-up.
void KeepTimerFromRunning(_GtkWidget* widget, gpointer) {
  // Only the first timeout source in the default context whose data is this widget is affected;
  // when there is none, nothing happens.
  if (GSource* timer = g_main_context_find_source_by_funcs_user_data(nullptr, &g_timeout_funcs, widget))
    g_source_set_ready_time(timer, -1);
}

const wxMBConvUTF8& LosslessConv() {
  // One shared converter, created on first use, so PathToWx and PathFromWx map invalid bytes the
  // same way in both directions.
  static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
  return conv;
}

}  // namespace

wxString ShownText(const std::string& bytes) { return wxString::FromUTF8(ShownName(bytes)); }

wxString PathToWx(const std::string& path) {
  if (path.empty()) return wxString();
  return wxString(path.data(), LosslessConv(), path.size());
}

std::string PathFromWx(const wxString& path) {
  if (path.empty()) return std::string();
  // The same converter turns each private-use character back into its byte; length() is used
  // because the result can hold bytes that strlen would mishandle.
  const wxCharBuffer bytes = path.mb_str(LosslessConv());
  return std::string(bytes.data(), bytes.length());
}

std::vector<std::string> ChosenPaths(const wxFileDialog& chooser) {
  std::vector<std::string> paths;
  _GtkFileChooser* widget = ChooserWidget(chooser);
  if (!widget) return paths;
  // A save chooser has one name, so the multi-selection list is only read for open choosers.
  if (chooser.GetWindowStyle() & wxFD_SAVE) {
    // A save chooser's path: its folder and the name typed.
    if (std::string path = ChosenPath(chooser); !path.empty()) paths.push_back(std::move(path));
    return paths;
  }
  // GTK leaves out files that are not local. Each string is copied and freed in turn, then the
  // list itself is freed; null entries are skipped.
  GSList* list = gtk_file_chooser_get_filenames(widget);
  for (GSList* item = list; item; item = item->next) {
    if (item->data) paths.emplace_back(static_cast<const char*>(item->data));
    g_free(item->data);
  }
  g_slist_free(list);
  return paths;
}

bool ShowChooserFolder(wxFileDialog& chooser, const std::string& folder) { return ShowFolderIn(chooser, folder); }

void MatchFiltersByBytes(wxFileDialog& chooser) {
  _GtkFileChooser* widget = ChooserWidget(chooser);
  if (!widget) return;
  // The wildcard's filters in the order the chooser lists them: label,
  // patterns, label, patterns...
  const wxArrayString parts = wxStringTokenize(chooser.GetWildcard(), "|", wxTOKEN_RET_EMPTY_ALL);
  GSList* filters = gtk_file_chooser_list_filters(widget);
  size_t part = 1;
  for (GSList* item = filters; item && part < parts.size(); item = item->next, part += 2) {
    // Ownership of the vector passes to GTK at release(), and the lambda deletes it when the
    // filter is destroyed. The custom rule is added beside the filter's pattern rules, and a GTK
    // filter takes a file when any one of its rules matches.
    auto patterns = std::make_unique<std::vector<std::string>>();
    for (const wxString& pattern : wxStringTokenize(parts[part], ";")) patterns->push_back(pattern.utf8_string());
    gtk_file_filter_add_custom(static_cast<_GtkFileFilter*>(item->data), kFilterNeedsFilename, MatchesOwnName,
                               patterns.release(),
                               [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
  }
  // Frees only the list; the filters belong to the chooser.
  g_slist_free(filters);
}

void* ToolkitChooserWidget(const wxDialog& chooser) {
  _GtkWidget* found = nullptr;
  // The search starts at the dialog's top-level handle instead of casting it, so it finds the
  // chooser wherever the dialog nests it.
  FindChooserWidget(static_cast<_GtkWidget*>(static_cast<void*>(chooser.GetHandle())), &found);
  return found;
}

void EndChooserTimersWithIt(wxDialog& chooser) {
  // As the chooser is destroyed, while its file list still is there.
  if (void* widget = ToolkitChooserWidget(chooser))
    g_signal_connect(widget, "destroy", G_CALLBACK(KeepTimerFromRunning), nullptr);
}

std::string ChosenFolder(const wxDirDialog& chooser) { return ChosenPath(chooser); }

bool ShowChooserFolder(wxDirDialog& chooser, const std::string& folder) { return ShowFolderIn(chooser, folder); }

void CPathTextCtrl::SetPath(const std::string& path) {
  m_path = path;
  // ChangeValue sets the shown text without sending a text-change event.
  ChangeValue(ShownText(path));
}

// When the field was not edited, MergeTypedName gives m_path back byte for byte.
std::string CPathTextCtrl::GetPath() const { return MergeTypedName(m_path, GetValue().utf8_string()); }

std::string PathToFileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::strchr("/-._~!$&'()*+,;=:@", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string FileUriToPath(const std::string& uri) {
  constexpr const char* kScheme = "file://";
  if (uri.compare(0, std::strlen(kScheme), kScheme) != 0) return std::string();
  const size_t slash = uri.find('/', std::strlen(kScheme));
  if (slash == std::string::npos) return std::string();
  const std::string host = uri.substr(std::strlen(kScheme), slash - std::strlen(kScheme));
  if (!host.empty() && host != "localhost") return std::string();
  const auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string path;
  for (size_t i = slash; i < uri.size(); ++i) {
    // An escape needs two hex digits after '%'; a malformed one such as "%zz", or a '%' too near
    // the end, is copied literally. "%00" yields an embedded zero byte.
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return path;
}

std::vector<std::string> CPathListData::GetPaths() const {
  std::vector<std::string> paths;
  for (const wxString& file : GetFilenames()) paths.push_back(PathFromWx(file));
  return paths;
}

std::string CPathListData::UriList() const {
  std::string list;
  for (const wxString& file : GetFilenames()) list += PathToFileUri(PathFromWx(file)) + "\r\n";
  return list;
}

// The count includes the terminating NUL that GetDataHere copies. The list is rebuilt on every
// call, so both calls must see the same files, and buf must hold GetDataSize() bytes.
size_t CPathListData::GetDataSize() const { return UriList().size() + 1; }

bool CPathListData::GetDataHere(void* buf) const {
  const std::string list = UriList();
  std::memcpy(buf, list.c_str(), list.size() + 1);
  return true;
}

bool CPathListData::SetData(size_t len, const void* buf) {
  // Files received earlier are dropped first. The method always returns true, even when no line
  // was a local file URI.
  m_filenames.Empty();
  // strnlen stops at the first NUL within len, so a terminator or padding after the list is
  // ignored.
  const std::string list(static_cast<const char*>(buf), ::strnlen(static_cast<const char*>(buf), len));
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines are split at LF with an optional trailing CR; empty lines and '#' comment lines are
    // skipped, and a URI that is not a local file is dropped.
    if (line.empty() || line[0] == '#') continue;
    const std::string path = FileUriToPath(line);
    if (!path.empty()) AddPath(path);
  }
  return true;
}
