/*
 * Builds the filter strings, start folders, proposed names, final paths and replace questions for
 * the image open and save choosers, and runs those choosers. CImageFileDialog::DoModal composes
 * these helpers: it picks a start folder, proposes a name for the shown save filter, and keeps the
 * proposed name in step with the filter through a GObject signal while the chooser is shown. It
 * then takes the chosen paths by their bytes and stores the folder in the profile. The 1-based
 * filter index it ends with is kept in two file-level globals and seeds the next dialog of the
 * same kind. RunImageFileDialog and RunSaveFileDialog wrap a chooser in a loop that shows it again
 * when the user declines to replace an existing file.
 */
#include "shell/ImageFileDialog.h"

#include <glib-object.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "formats/ImageFormats.h"
#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ShownName.h"
#include "platform/FolderListing.h"
#include "platform/PathFunctions.h"
#include "shell/MainFrame.h"
#include "shell/PathText.h"

namespace {

// The label of each format's filter.
const char* FilterLabel(IMAGE_FORMAT format) {
  // Formats without a label of their own fall back to the format table's name, or to an empty
  // label when the format is not in the table.
  switch (format) {
    case IMAGE_FORMAT_BMP: return "Windows Bitmap (*.BMP; *.DIB)";
    case IMAGE_FORMAT_GIF: return "CompuServe (*.GIF)";
    case IMAGE_FORMAT_PCX: return "PC Paintbrush (*.PCX)";
    case IMAGE_FORMAT_PICT: return "Macintosh PICT (*.PCT)";
    case IMAGE_FORMAT_TIFF: return "TIFF (*.TIF)";
    case IMAGE_FORMAT_JPEG: return "JPEG (*.JPG)";
    case IMAGE_FORMAT_PNG: return "Portable Network Graphics (*.PNG)";
    case IMAGE_FORMAT_TGA: return "Truevision Targa (*.TGA)";
    default: return FindImageFormat(format) ? FindImageFormat(format)->name : "";
  }
}

std::string Patterns(IMAGE_FORMAT format) {
  const IMAGE_FORMAT_INFO* info = FindImageFormat(format);
  // A format with no extensions yields an empty pattern list, so its filter still takes one entry
  // in the list and the indexes stay aligned.
  if (!info || info->extensions.empty()) return std::string();
  return FilterPatterns(std::vector<std::string>(info->extensions.begin(), info->extensions.end()));
}

std::string FormatList() {
  std::string out;
  // Each format adds "label|patterns|", so the result always ends with a separator; the open
  // filter appends more after it and BuildSaveFilter strips it.
  for (const IMAGE_FORMAT format : DialogFormats()) out += std::string(FilterLabel(format)) + "|" + Patterns(format) + "|";
  return out;
}

// The remembered filter indexes, 1-based.
int g_nOpenFilterIndex = 1;
// Shared by every dialog of each kind for the life of the process; DoModal writes them and the
// reset function puts both back to 1.
int g_nSaveFilterIndex = 1;

int SaveFilterCount() { return static_cast<int>(DialogFormats().size()); }

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Adds a '/' only when the folder lacks one, so "/" and "/a/" join as "/x" and "/a/x"; an empty
  // folder gives the bare name.
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string CaseBlindPattern(const std::string& extension) {
  std::string out = "*.";
  for (const char c : extension) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Only letters get a bracket pair; digits and other characters are copied as they are, so
    // "mp4" becomes "*.[mM][pP]4".
    if (std::isalpha(u)) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

std::string FilterPatterns(const std::vector<std::string>& extensions) {
  if (extensions.empty()) return std::string();
  // The first extension leads as written, with no brackets, and is then repeated in case-blind
  // form with the others; {"jpg","jpeg"} gives "*.jpg;*.[jJ][pP][gG];*.[jJ][pP][eE][gG]".
  std::string out = "*." + extensions.front();
  for (const std::string& ext : extensions) out += ";" + CaseBlindPattern(ext);
  return out;
}

std::string BuildOpenFilter() {
  std::string all;
  for (const IMAGE_FORMAT format : DialogFormats()) {
    std::string patterns = Patterns(format);
    // Drops the leading literal pattern up to the first ';'. When there is no ';', npos + 1 wraps
    // to 0 and the whole string is kept.
    patterns = patterns.substr(patterns.find(';') + 1);  // the case-blind ones
    all += (all.empty() ? "" : ";") + patterns;
  }
  // The open list therefore has SaveFilterCount() + 2 entries: the combined filter first, one per
  // format, and the catch-all last, which DoModal relies on when it clamps the index.
  return "All Supported Files|" + all + "|" + FormatList() + "All Files (*.*)|*";
}

std::string BuildSaveFilter() {
  std::string list = FormatList();
  list.pop_back();  // the toolkit wants no trailing separator
  return list;
}

int SaveFilterFormat(int filterIndex) {
  const std::vector<IMAGE_FORMAT> formats = DialogFormats();
  // The index is 1-based; 0, negatives and anything past the last format give
  // IMAGE_FORMAT_UNKNOWN.
  if (filterIndex < 1 || filterIndex > static_cast<int>(formats.size())) return IMAGE_FORMAT_UNKNOWN;
  return formats[static_cast<size_t>(filterIndex - 1)];
}

int SaveFilterIndexOfFormat(int format) {
  if (format == IMAGE_FORMAT_UNKNOWN) return 0;
  // A linear search through the save filters, so a format listed twice maps to its first index.
  for (int i = 1; i <= SaveFilterCount(); ++i)
    if (SaveFilterFormat(i) == format) return i;
  return 0;
}

std::string ResultPathFor(const std::string& folder, const std::string& name, int filterIndex, int format) {
  std::string path = JoinPath(folder, name);
  // An empty name, or a name whose extension is already recognised, is joined and returned
  // unchanged. Only an unrecognised name gets an extension added below.
  if (name.empty() || GetImageFormat(name) != IMAGE_FORMAT_UNKNOWN) return path;
  int chosen = SaveFilterFormat(filterIndex);
  // An index outside the save filters falls back to the dialog's preset format.
  if (chosen == IMAGE_FORMAT_UNKNOWN) chosen = format;
  if (chosen != IMAGE_FORMAT_UNKNOWN) AppendImageExtension(chosen, path);
  return path;
}

std::string ProposedSaveName(const std::string& name, int filterIndex) {
  const int format = SaveFilterFormat(filterIndex);
  if (name.empty() || format == IMAGE_FORMAT_UNKNOWN) return name;
  // "IMG_0001.JPG", "pic.jpeg": an extension of the type itself stays as it is.
  if (GetImageFormat(name) == format && name.find('.') != std::string::npos) return name;
  std::string proposed = name;
  const size_t dot = proposed.find_last_of('.');
  // Only a recognised image extension is removed before the new one is added; "scan.tif" under
  // JPEG loses ".tif", while "notes.v2" keeps ".v2" and gets the extension appended after it.
  if (dot != std::string::npos && GetImageFormat(proposed) != IMAGE_FORMAT_UNKNOWN) proposed.erase(dot);
  AppendImageExtension(format, proposed);
  return proposed;
}

std::string ChooserStartFolder(const std::string& remembered) {
  // The remembered folder wins only while it exists. Otherwise the active document's folder is
  // tried, and then the nearest existing ancestor of the remembered path.
  if (IsFolder(remembered)) return remembered;
  const std::string own = DocumentFolder(g_pMainFrame ? g_pMainFrame->GetActiveDocument() : nullptr);
  return own.empty() ? ExistingStartFolder(remembered) : own;
}

std::string ExistingStartFolder(const std::string& folder) {
  std::string at = folder;
  while (at.size() > 1 && at.back() == '/') at.pop_back();
  // Only absolute paths are walked; a relative or empty path goes straight to the home folder.
  while (!at.empty() && at.front() == '/') {
    if (IsFolder(at)) return at;
    const size_t slash = at.find_last_of('/');
    // Each step drops the last component: "/a/b" becomes "/a" and then "/". When "/" itself is not
    // a folder it becomes empty, which ends the loop.
    at = slash == 0 ? (at == "/" ? std::string() : std::string("/")) : at.substr(0, slash);
  }
  return HomeFolder();
}

std::string DocumentFolder(const wxDocument* document) {
  if (!document || document->GetFilename().empty()) return std::string();
  std::string own = GetFolderPart(PathFromWx(document->GetFilename()));
  if (own.size() > 1 && own.back() == '/') own.pop_back();
  return IsFolder(own) ? own : std::string();
}

std::string InFolderText(const std::string& path, const std::string& own) {
  std::string folder = GetFolderPart(path);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::error_code error;
  // Compares the folders through the file system rather than as strings. An empty folder part
  // means the current directory, and any error from equivalent counts as a different folder, so
  // the folder gets named.
  const bool ownFolder = !own.empty() && std::filesystem::equivalent(folder.empty() ? "." : folder, own, error);
  return ownFolder ? std::string() : " in " + ShortShownName(folder, kShortPathCharacters);
}

std::string ReplaceQuestionText(const std::string& path, const std::string& own) {
  return ShortShownName(GetFileNamePart(path)) + " already exists" + InFolderText(path, own) +
         ".\nDo you want to replace it?";
}

bool AskReplaceExistingFile(wxWindow* parent, const std::string& path, const std::string& title,
                            const std::string& ownFolder) {
  wxMessageDialog ask(parent, wxString::FromUTF8(ReplaceQuestionText(path, ownFolder)), wxString::FromUTF8(title),
                      wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
  return ask.ShowModal() == wxID_YES;
}

wxString ChooserFolderArgument(const std::string& folder) { return wxString::FromUTF8(folder); }

void StartChooserIn(wxFileDialog& chooser, const std::string& folder) {
  // An empty constructor argument for a non-empty folder marks a path that is not UTF-8; only then
  // is the folder set by its bytes.
  if (!folder.empty() && ChooserFolderArgument(folder).empty()) ShowChooserFolder(chooser, folder);
  MatchFiltersByBytes(chooser);
  EndChooserTimersWithIt(chooser);
}

bool TakeChosenPaths(const wxFileDialog& chooser, std::vector<std::string>& paths) {
  paths = ChosenPaths(chooser);
  if (!paths.empty()) return true;
  // The wording of the error follows the chooser's style, so an open chooser reports that nothing
  // was opened.
  const bool save = (chooser.GetWindowStyle() & wxFD_SAVE) != 0;
  ReportMessage(MESSAGE_ERROR, std::string("The file dialog did not hand over a path for the chosen file; nothing was ") +
                                   (save ? "saved." : "opened."));
  return false;
}

// --- the dialog ----------------------------------------------------------------

CImageFileDialog::CImageFileDialog(bool open, const std::string& title, int format, const std::string& fileName,
                                   bool multiSelect, wxWindow* parent)
    : m_bOpen(open),
      m_strTitle(title),
      m_nFormat(format),
      m_strFileName(fileName),
      m_bMultiSelect(multiSelect),
      m_pParent(parent) {
  // Open and save dialogs read separate profile keys, so each kind starts in its own last folder.
  m_strFolder = GetProfileString("File Dialog", open ? "Open Path" : "Save Path", std::string());
  if (open) {
    m_nFilterIndex = g_nOpenFilterIndex;
  } else {
    m_nFilterIndex = g_nSaveFilterIndex;
    // A preset format that has a save filter overrides the remembered save index; a format with no
    // filter leaves the remembered index in place.
    if (const int preset = SaveFilterIndexOfFormat(format)) m_nFilterIndex = preset;
  }
}

namespace {

// The capture-speed list below the chooser's own controls.
class CCaptureSpeedHook : public wxFileDialogCustomizeHook {
 public:
  // Holds a reference to the caller's index, which must outlive the chooser; the chosen entry is
  // written back into it.
  explicit CCaptureSpeedHook(int& index) : m_index(index) {}
  void AddCustomControls(wxFileDialogCustomize& customizer) override {
    customizer.AddStaticText("Capture Speed: ");
    const wxString speeds[] = {"7.5 fps", "15 fps", "30 fps"};
    m_choice = customizer.AddChoice(std::size(speeds), speeds);
    // The choice shows the index clamped into the list's three entries, but the caller's value
    // itself is left as it is.
    m_choice->SetSelection(std::clamp(m_index, 0, 2));
  }
  void TransferDataFromCustomControls() override {
    // A negative selection (none) leaves the caller's index untouched.
    if (m_choice && m_choice->GetSelection() >= 0) m_index = m_choice->GetSelection();
  }

 private:
  int& m_index;
  wxFileDialogChoice* m_choice = nullptr;
};

// A save chooser and the type it showed last.
struct ChooserFilterWatch {
  wxFileDialog* dialog;
  // The 0-based filter index the name was last adjusted for, so repeated announcements of the same
  // filter are ignored.
  int shownIndex;
};

// A save chooser's type changed: the name in its field takes that type's
// extension (in place of an image extension it had). The chooser also
// announces its filter again when nothing was picked (as its folder loads):
// only a pick of another type touches the name the user typed.
void OnChooserFilterChanged(GObject*, GParamSpec*, gpointer data) {
  auto* watch = static_cast<ChooserFilterWatch*>(data);
  const int index = watch->dialog->GetFilterIndex();
  if (index == watch->shownIndex) return;
  watch->shownIndex = index;
  const std::string name = watch->dialog->GetFilename().utf8_string();
  // The chooser's index is 0-based while ProposedSaveName takes the 1-based save index, hence the
  // + 1.
  const std::string proposed = ProposedSaveName(name, index + 1);
  if (proposed != name) watch->dialog->SetFilename(wxString::FromUTF8(proposed));
}

}  // namespace

int CImageFileDialog::DoModal() {
  long style = m_bOpen ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE;
  if (m_bOpen && m_bMultiSelect) style |= wxFD_MULTIPLE;
  // Open lists carry the two extra entries built in BuildOpenFilter; save lists have one entry per
  // format.
  const int count = m_bOpen ? SaveFilterCount() + 2 : SaveFilterCount();
  const std::string folder = ChooserStartFolder(m_strFolder);
  // A save proposes the name with the extension of the type it shows; the
  // toolkit changes the extension as the user picks another type.
  const int shownFilter = std::clamp(m_nFilterIndex, 1, count);
  // The name is shown as text; what the user leaves of it keeps its bytes.
  const std::string proposed = m_bOpen ? std::string() : ProposedSaveName(m_strFileName, shownFilter);
  wxFileDialog dialog(m_pParent, wxString::FromUTF8(m_strTitle), ChooserFolderArgument(folder),
                      m_bOpen ? wxString() : ShownText(proposed),
                      wxString::FromUTF8(m_bOpen ? BuildOpenFilter() : BuildSaveFilter()), style);
  StartChooserIn(dialog, folder);
  // The toolkit's index is 0-based.
  dialog.SetFilterIndex(shownFilter - 1);
  // The name in the field follows the type the user picks: the toolkit's
  // chooser announces the pick as a change of its "filter" property.
  ChooserFilterWatch watch{&dialog, dialog.GetFilterIndex()};
  gulong filterWatch = 0;
  if (!m_bOpen && G_IS_OBJECT(dialog.GetHandle()))
    filterWatch = g_signal_connect(dialog.GetHandle(), "notify::filter", G_CALLBACK(OnChooserFilterChanged), &watch);
  // The hook is owned here because the chooser only takes a reference to it, so it must live until
  // ShowModal returns.
  std::unique_ptr<CCaptureSpeedHook> speed;
  if (m_pSpeedIndex) {
    speed = std::make_unique<CCaptureSpeedHook>(*m_pSpeedIndex);
    dialog.SetCustomizeHook(*speed);
  }
  const int result = dialog.ShowModal();
  // The handler gets the address of the local watch, so it is disconnected before the watch leaves
  // scope.
  if (filterWatch) g_signal_handler_disconnect(dialog.GetHandle(), filterWatch);

  // Remembered even on cancel, converted back to 1-based.
  m_nFilterIndex = dialog.GetFilterIndex() + 1;
  // The multiburst chooser keeps the open dialogs' filter as it was.
  if (!m_pSpeedIndex) (m_bOpen ? g_nOpenFilterIndex : g_nSaveFilterIndex) = m_nFilterIndex;
  if (result != wxID_OK) return result;

  // The chooser's own bytes: the toolkit's strings lose a path that is not
  // UTF-8. A chooser that hands over nothing is said, and nothing is done.
  std::vector<std::string> chosen;
  // An OK that hands over no path is turned into a cancel after the user has been told.
  if (!TakeChosenPaths(dialog, chosen)) return wxID_CANCEL;
  m_paths.clear();
  if (m_bOpen) {
    m_paths = std::move(chosen);
    // The folder of the first selected file becomes the remembered open folder.
    m_strFolder = GetFolderPart(m_paths.front());
  } else {
    m_strFolder = GetFolderPart(chosen.front());
    // A name the chooser hands back as it was shown (a name that is not
    // UTF-8, as U+FFFD) is the proposed file's own name.
    m_strFileName = MergeTypedName(proposed, GetFileNamePart(chosen.front()));
    // A typed extension names the type: the file is written in it, and the
    // next save starts with that type.
    if (const int typed = SaveFilterIndexOfFormat(GetImageFormat(m_strFileName))) {
      m_nFilterIndex = typed;
      if (!m_pSpeedIndex) g_nSaveFilterIndex = typed;
    }
  }
  // The folder as the toolkit gave it before: no trailing '/' ("/" stays).
  if (m_strFolder.size() > 1 && m_strFolder.back() == '/') m_strFolder.pop_back();
  // A folder that comes out empty is not written to the profile, so the earlier value stays.
  if (!m_strFolder.empty()) {
    WriteProfileString("File Dialog", m_bOpen ? "Open Path" : "Save Path", m_strFolder);
    Profile().Flush();
  }
  return wxID_OK;
}

std::vector<std::string> CImageFileDialog::GetResultPaths() const {
  // Open dialogs return the chosen files as they were taken from the chooser.
  if (m_bOpen) return m_paths;
  // A save with no name yields no path, which the callers treat as cancelled.
  if (m_strFileName.empty()) return {};
  return {ResultPathFor(m_strFolder, m_strFileName, m_nFilterIndex, m_nFormat)};
}

int CImageFileDialog::GetRememberedOpenIndex() { return g_nOpenFilterIndex; }
int CImageFileDialog::GetRememberedSaveIndex() { return g_nSaveFilterIndex; }
void CImageFileDialog::ResetRememberedIndexes() { g_nOpenFilterIndex = g_nSaveFilterIndex = 1; }

bool RunImageFileDialog(std::vector<std::string>& paths, bool open, const std::string& startFolder, int format,
                        const std::string& title, bool multiSelect, const std::string& fileName,
                        const std::string& ownFolder) {
  // Every dialog run here is parented to the main frame.
  wxWindow* parent = g_pMainFrame;
  std::string folder = startFolder;
  std::string name = fileName;
  for (;;) {
    CImageFileDialog dialog(open, title, format, name, multiSelect, parent);
    if (!folder.empty()) dialog.SetInitialFolder(folder);
    // Any result other than wxID_OK, including a chooser that handed over no path, ends the loop
    // with false.
    if (dialog.DoModal() != wxID_OK) return false;
    std::vector<std::string> chosen = dialog.GetResultPaths();
    if (chosen.empty()) return false;
    if (!open) {
      // The question is about the name the file will really have, after the
      // extension was added, and a No shows the dialog again.
      if (PathExists(chosen.front()) && !AskReplaceExistingFile(parent, chosen.front(), title, ownFolder)) {
        // The retry starts in the folder just chosen with the name as typed; the extension is
        // added again by GetResultPaths, and the filter comes back from the remembered save index.
        folder = dialog.GetFolder();
        name = dialog.GetFileName();
        continue;
      }
    }
    paths = std::move(chosen);
    return true;
  }
}

bool RunMultiburstFileDialog(std::string& path, int& rate) {
  // The stored choice is clamped so that a bad profile value still selects one of the three
  // speeds.
  int index = std::clamp(GetProfileInt("Import\\Multiburst", "FPS", 0), 0, 2);
  CImageFileDialog dialog(true, "Import Multiburst Image", IMAGE_FORMAT_UNKNOWN, std::string(), false, g_pMainFrame);
  // The open list leads with "All Supported Files", so index 7 is the sixth save format, JPEG.
  dialog.SetFilterIndex(7);  // the seventh filter: JPEG, what cameras write
  dialog.SetCaptureSpeedChoice(&index);
  if (dialog.DoModal() != wxID_OK) return false;
  const std::vector<std::string> chosen = dialog.GetResultPaths();
  if (chosen.empty()) return false;
  // The index is clamped again before it is stored and used to read kMultiburstFrameRates.
  index = std::clamp(index, 0, 2);
  WriteProfileInt("Import\\Multiburst", "FPS", index);
  path = chosen.front();
  // Index 0, 1 and 2 give 750, 1500 and 3000, the rate times 100.
  rate = kMultiburstFrameRates[index];
  return true;
}

bool RunSaveFileDialog(std::string& path, const std::string& title, const std::string& filterLabel,
                       const std::string& extension, const std::string& fileName, const std::string& ownFolder) {
  std::string folder = GetProfileString("File Dialog", "Save Path", std::string());
  std::string name = fileName;
  // A single filter whose first pattern is the extension as written, followed by its case-blind
  // form.
  const wxString filter = wxString::FromUTF8(filterLabel + "|" + FilterPatterns({extension}));
  for (;;) {
    const std::string start = ChooserStartFolder(folder);
    wxFileDialog dialog(g_pMainFrame, wxString::FromUTF8(title), ChooserFolderArgument(start), wxString::FromUTF8(name),
                        filter, wxFD_SAVE);
    StartChooserIn(dialog, start);
    if (dialog.ShowModal() != wxID_OK) return false;
    std::vector<std::string> chosen;
    if (!TakeChosenPaths(dialog, chosen)) return false;
    folder = GetFolderPart(chosen.front());
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    name = GetFileNamePart(chosen.front());
    // A chosen path with no file name part ends the dialog as a cancel.
    if (name.empty()) return false;
    std::string final = JoinPath(folder, name);
    // The extension is compared without regard to case: "clip.MNG" is kept as it is, while "clip"
    // and "clip.gif" get ".mng" appended.
    if (wxFileName(PathToWx(name)).GetExt().Lower() != wxString::FromUTF8(extension).Lower())
      final += "." + extension;
    if (!folder.empty()) {
      // The folder is saved before the replace question, so a No reopens the chooser in the folder
      // just chosen.
      WriteProfileString("File Dialog", "Save Path", folder);
      Profile().Flush();
    }
    // A No loops back with the updated folder and the typed name.
    if (PathExists(final) && !AskReplaceExistingFile(g_pMainFrame, final, title, ownFolder)) continue;
    path = final;
    return true;
  }
}
