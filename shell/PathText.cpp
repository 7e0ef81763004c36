#include "shell/PathText.h"

#include <glib.h>
#include <wx/filedlg.h>
#include <wx/strconv.h>

#include <cstring>

#include "base/ShownName.h"

// The toolkit's file chooser calls used here (GTK 3; the program runs on
// the toolkit's GTK build, whose library is linked).
extern "C" {
struct _GtkFileChooser;
char* gtk_file_chooser_get_filename(_GtkFileChooser* chooser);
GSList* gtk_file_chooser_get_filenames(_GtkFileChooser* chooser);
int gtk_file_chooser_set_current_folder(_GtkFileChooser* chooser, const char* folder);
}

namespace {

// The chooser widget of a file dialog: the dialog's own window.
_GtkFileChooser* ChooserWidget(const wxFileDialog& chooser) {
  return reinterpret_cast<_GtkFileChooser*>(chooser.GetHandle());
}

const wxMBConvUTF8& LosslessConv() {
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
  const wxCharBuffer bytes = path.mb_str(LosslessConv());
  return std::string(bytes.data(), bytes.length());
}

std::vector<std::string> ChosenPaths(const wxFileDialog& chooser) {
  std::vector<std::string> paths;
  _GtkFileChooser* widget = ChooserWidget(chooser);
  if (!widget) return paths;
  if (chooser.GetWindowStyle() & wxFD_SAVE) {
    // A save chooser's path: its folder and the name typed.
    if (char* path = gtk_file_chooser_get_filename(widget)) {
      paths.emplace_back(path);
      g_free(path);
    }
    return paths;
  }
  GSList* list = gtk_file_chooser_get_filenames(widget);
  for (GSList* item = list; item; item = item->next) {
    if (item->data) paths.emplace_back(static_cast<const char*>(item->data));
    g_free(item->data);
  }
  g_slist_free(list);
  return paths;
}

bool ShowChooserFolder(wxFileDialog& chooser, const std::string& folder) {
  _GtkFileChooser* widget = ChooserWidget(chooser);
  return widget && !folder.empty() && gtk_file_chooser_set_current_folder(widget, folder.c_str()) != 0;
}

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

size_t CPathListData::GetDataSize() const { return UriList().size() + 1; }

bool CPathListData::GetDataHere(void* buf) const {
  const std::string list = UriList();
  std::memcpy(buf, list.c_str(), list.size() + 1);
  return true;
}

bool CPathListData::SetData(size_t len, const void* buf) {
  m_filenames.Empty();
  const std::string list(static_cast<const char*>(buf), ::strnlen(static_cast<const char*>(buf), len));
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string line = list.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::string path = FileUriToPath(line);
    if (!path.empty()) AddPath(path);
  }
  return true;
}
