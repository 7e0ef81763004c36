/*
 * Builds and runs the modal dialogs behind browse mode's file commands: the series rename, the
 * read-only delete or rename question, the attribute dialog for several files, and the properties
 * dialog for one file. Each function lays out its controls with sizers in a local dialog. It binds
 * lambdas that capture the local state by reference, runs the dialog through RunModalDialog, and
 * copies results back to its out-parameters only when the dialog ends with OK. The rename and
 * properties dialogs both check a name by passing the typed text through MergeTypedName and then
 * IsValidTypedName. The properties dialog keeps an index into the view's item list: ShowItem fills
 * the controls from that item, and ApplyChanges writes the edits back when Apply or OK is pressed,
 * or when the user steps to another file.
 */
#include "browser/BrowserFileDialogs.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/control.h>
#include <wx/datetime.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>

#include "base/Profile.h"
#include "base/ShownName.h"
#include "browser/ImageBrowserView.h"
#include "formats/CodecJob.h"
#include "formats/ImageFile.h"
#include "platform/PathFunctions.h"
#include "shell/ImagePreviewCtrl.h"
#include "shell/ModalDialog.h"
#include "shell/PathText.h"
#include "shell/ShellFunctions.h"

namespace {

// Converts between the program's UTF-8 std::string text and wxString, one function for each
// direction.
wxString U(const std::string& text) { return wxString::FromUTF8(text); }
std::string S(const wxString& text) { return std::string(text.utf8_str()); }

// The profile section that holds the rename digit count; RunRenameFilesDialog reads it when it
// opens and writes it on OK.
constexpr const char* kOptions = "Browse Mode Options";

}  // namespace

// --- Rename Files -------------------------------------------------------------------

std::string MakeRenameExample(const std::string& firstName, int count, const std::string& base, int digits) {
  // With more than one file the vector holds two copies of the first name, so MakeSeriesNames
  // numbers them; with one file it holds a single copy and no serial is added. Only the first
  // result is returned, because that is the first file's new name.
  return MakeSeriesNames(std::vector<std::string>(count > 1 ? 2 : 1, firstName), base, digits).front();
}

// The caller's base and digits change only when the dialog ends with OK; Cancel leaves them as
// they were.
bool RunRenameFilesDialog(wxWindow* parent, const std::string& firstName, int count, std::string& base,
                          int& digits, const std::string& subject) {
  // The name without its extension (whatever its length).
  std::string name = GetFileTitlePart(firstName);
  // The title is cut to 256 bytes, matching the edit box's limit of 256.
  if (name.size() > 256) name.resize(256);
  // A stored value outside 1..10 is clamped, so SetSelection(stored - 1) always hits one of the
  // ten choices. For example, 0 becomes 1 and 14 becomes 10.
  int stored = GetProfileInt(kOptions, "Number of digits", 2);
  if (stored < 1) stored = 1;
  if (stored > 10) stored = 10;

  wxDialog dialog(parent, wxID_ANY, "Rename Files");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The subject line appears only when one is given; EscapeMnemonics keeps an '&' in a file name
  // from being read as an accelerator.
  if (!subject.empty())
    sizer->Add(new wxStaticText(&dialog, IDC_RENAME_SUBJECT, wxControl::EscapeMnemonics(U(subject))), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* grid = new wxFlexGridSizer(2, 5, 8);
  grid->Add(new wxStaticText(&dialog, wxID_ANY, "New name:"), 0, wxALIGN_CENTER_VERTICAL);
  // The edit box shows the displayable form of the name. MergeTypedName later maps the parts the
  // user left untouched back to the original bytes.
  auto* edit = new wxTextCtrl(&dialog, IDC_NAME_EDIT, ShownText(name), wxDefaultPosition, wxSize(220, -1));
  edit->SetMaxLength(256);
  grid->Add(edit, 1, wxEXPAND);
  grid->Add(new wxStaticText(&dialog, wxID_ANY, "Number of digits:"), 0, wxALIGN_CENTER_VERTICAL);
  wxArrayString choices;
  // The choices are "1" to "10", so the selection index plus one is always the digit count.
  for (int i = 1; i <= 10; ++i) choices.Add(wxString::Format("%d", i));
  auto* combo = new wxChoice(&dialog, IDC_DIGITS_COMBO, wxDefaultPosition, wxDefaultSize, choices);
  combo->SetSelection(stored - 1);
  grid->Add(combo, 0);
  grid->Add(new wxStaticText(&dialog, wxID_ANY, "Example:"), 0, wxALIGN_CENTER_VERTICAL);
  auto* example = new wxStaticText(&dialog, IDC_EXAMPLE_TEXT, wxEmptyString);
  grid->Add(example, 1, wxEXPAND);
  grid->AddGrowableCol(1);
  sizer->Add(grid, 1, wxEXPAND | wxALL, 10);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
  dialog.SetSizerAndFit(sizer);

  // The example is the first file's new name, as it will be written.
  auto update = [&] {
    // The typed text is merged with the original title first, so the example shows the bytes the
    // rename will actually use.
    const std::string typed = MergeTypedName(name, S(edit->GetValue()));
    example->SetLabel(wxControl::EscapeMnemonics(U(ShortShownName(
        MakeRenameExample(firstName, count, typed, combo->GetSelection() + 1)))));
  };
  // The first update fills the example before any event can arrive.
  update();
  // A single file gets no serial number, so the digit choice and the example are disabled; the
  // example text is still shown.
  if (count <= 1) {
    combo->Disable();
    example->Disable();
  }
  // These lambdas capture locals by reference; they run only while RunModalDialog is active inside
  // this function.
  edit->Bind(wxEVT_TEXT, [&](wxCommandEvent&) { update(); });
  combo->Bind(wxEVT_CHOICE, [&](wxCommandEvent&) { update(); });
  // A name that would leave the folder or hide the file is refused here.
  dialog.Bind(
      wxEVT_BUTTON,
      [&](wxCommandEvent& event) {
        // The name as it will be: a control character kept from the old
        // name (shown escaped) is refused as a typed one is.
        if (!IsValidTypedName(MergeTypedName(name, S(edit->GetValue())))) {
          wxMessageBox("Please enter a valid file name: it cannot be empty, \".\" or \"..\", or contain '/' or "
                       "control characters.",
                       "Rename Files", wxOK | wxICON_EXCLAMATION, &dialog);
          // Returning without Skip keeps the dialog open, so the user can correct the name.
          return;
        }
        // Skip passes the event on to the dialog's default OK handling, which closes it with
        // wxID_OK.
        event.Skip();
      },
      wxID_OK);
  StartInTextField(dialog, edit);
  if (RunModalDialog(dialog) != wxID_OK) return false;
  // What the user left of the shown name keeps the file's own bytes.
  base = MergeTypedName(name, S(edit->GetValue()));
  digits = combo->GetSelection() + 1;
  // The digit count is saved for the next rename only when OK is pressed.
  WriteProfileInt(kOptions, "Number of digits", digits);
  return true;
}

// --- Confirm File Delete / Rename ---------------------------------------------------

READ_ONLY_ANSWER AskWithYesToAll(wxWindow* parent, const wxString& title, const wxBitmap& icon,
                                 const std::string& message, bool offerYesToAll) {
  // Yes, Yes To All and No each end the dialog with their own id. Cancel, Escape and closing the
  // window all fall through to ANSWER_CANCEL.
  wxDialog dialog(parent, wxID_ANY, title);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(&dialog, 1323, icon), 0, wxALL, 10);
  auto* text = new wxStaticText(&dialog, IDC_CONFIRM_MESSAGE, wxControl::EscapeMnemonics(U(message)));
  // The message wraps at 360 pixels, so a long file name grows the dialog downward instead of
  // sideways.
  text->Wrap(360);
  row->Add(text, 1, wxALL | wxALIGN_CENTER_VERTICAL, 10);
  sizer->Add(row, 1, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(new wxButton(&dialog, IDC_CONFIRM_YES, "&Yes"), 0, wxALL, 5);
  auto* all = new wxButton(&dialog, IDC_CONFIRM_YES_TO_ALL, "Yes To &All");
  // When Yes To All is not offered, the button stays in place but disabled, so the layout is the
  // same in both cases.
  all->Enable(offerYesToAll);
  buttons->Add(all, 0, wxALL, 5);
  buttons->Add(new wxButton(&dialog, IDC_CONFIRM_NO, "&No"), 0, wxALL, 5);
  buttons->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
  dialog.SetSizerAndFit(sizer);
  // The Escape key maps to the Cancel button's id.
  dialog.SetEscapeId(wxID_CANCEL);
  StartOnDefaultButton(dialog, IDC_CONFIRM_YES);
  // Each button id is captured by value, so every handler ends the dialog with its own button's id
  // rather than the loop variable.
  for (int id : {IDC_CONFIRM_YES, IDC_CONFIRM_YES_TO_ALL, IDC_CONFIRM_NO})
    dialog.Bind(wxEVT_BUTTON, [&dialog, id](wxCommandEvent&) { dialog.EndModal(id); }, id);
  switch (RunModalDialog(dialog)) {
    case IDC_CONFIRM_YES: return ANSWER_YES;
    case IDC_CONFIRM_YES_TO_ALL: return ANSWER_YES_TO_ALL;
    case IDC_CONFIRM_NO: return ANSWER_NO;
    default: return ANSWER_CANCEL;
  }
}

wxBitmap ReadOnlyDeleteIcon() {
  const wxIcon trash = GetRecycleBinIcon();
  // The Trash icon is used when it loads; otherwise the standard message-box warning bitmap is
  // used.
  return trash.IsOk() ? wxBitmap(trash) : wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX);
}

READ_ONLY_ANSWER ConfirmReadOnlyFile(wxWindow* parent, const std::string& path, const std::string& newPath,
                                     bool offerYesToAll) {
  // An empty newPath means the question is about a delete.
  const bool rename = !newPath.empty();
  const std::string message =
      rename ? "Are you sure you want to rename the read-only file '" + ShortShownName(GetFileNamePart(path)) + "' to '" +
                   ShortShownName(GetFileNamePart(newPath)) + "'?"
             : "The file '" + ShortShownName(GetFileNamePart(path)) +
                   "' is a read-only file. Are you sure you want to move it to the Trash?";
  // A delete shows the Trash's own icon, where the file goes.
  const wxBitmap icon = rename ? wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX) : ReadOnlyDeleteIcon();
  return AskWithYesToAll(parent, rename ? "Confirm File Rename" : "Confirm File Delete", icon, message, offerYesToAll);
}

// --- Multiple File Properties --------------------------------------------------------

std::string FormatDiskSize(uint64_t bytes) {
  // 96 bytes is enough for the fixed text and two numbers of at most 20 digits each. Kilobytes are
  // truncated, not rounded: 5000 bytes gives "4 K on disk (5000 bytes)".
  char text[96];
  std::snprintf(text, sizeof text, "%llu K on disk (%llu bytes)", static_cast<unsigned long long>(bytes / 1024),
                static_cast<unsigned long long>(bytes));
  return text;
}

namespace {

wxCheckBoxState ToBoxState(int state) {
  // TRI_ALL maps to checked, TRI_SOME to the undetermined look, and any other value to unchecked.
  return state == TRI_ALL ? wxCHK_CHECKED : state == TRI_SOME ? wxCHK_UNDETERMINED : wxCHK_UNCHECKED;
}

// A three-state box the program sets; a click toggles between off and on (a
// mixed box turns off), so the user is never offered the mixed state.
wxCheckBox* AddStateBox(wxDialog& dialog, wxSizer* sizer, int id, const char* label, int& state) {
  auto* box = new wxCheckBox(&dialog, id, label, wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
  box->Set3StateValue(ToBoxState(state));
  // State is a reference to the caller's array slot, which lives until the modal run is over. The
  // box is set again from state, so what it shows always follows state: off becomes on, and both
  // on and mixed become off.
  box->Bind(wxEVT_CHECKBOX, [box, &state](wxCommandEvent&) {
    state = state == TRI_NONE ? TRI_ALL : TRI_NONE;
    box->Set3StateValue(ToBoxState(state));
  });
  sizer->Add(box, 0, wxALL, 4);
  return box;
}

}  // namespace

bool RunMultiFilePropertiesDialog(wxWindow* parent, int files, uint64_t totalSize, int& readOnly, int& hidden,
                                  int& archive) {
  // The boxes edit copies of the caller's values, so Cancel leaves readOnly, hidden and archive
  // untouched.
  int states[3] = {readOnly, hidden, archive};
  wxDialog dialog(parent, wxID_ANY, "Multiple File Properties");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(new wxStaticText(&dialog, IDC_FILE_COUNT_TEXT, wxString::Format("%d files selected", files)), 0,
             wxALL, 8);
  sizer->Add(new wxStaticText(&dialog, IDC_TOTAL_SIZE_TEXT, U("Total file size: " + FormatDiskSize(totalSize))), 0,
             wxLEFT | wxRIGHT | wxBOTTOM, 8);
  auto* boxes = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Attributes");
  AddStateBox(dialog, boxes, IDC_READ_ONLY_CHECK, "Read-only", states[0]);
  // Archive has no meaning on these file systems; hidden is the name's
  // leading dot and is shown, not set.
  AddStateBox(dialog, boxes, IDC_ARCHIVED_CHECK, "Archived", states[2])->Disable();
  AddStateBox(dialog, boxes, IDC_HIDDEN_CHECK, "Hidden", states[1])->Disable();
  sizer->Add(boxes, 0, wxEXPAND | wxALL, 8);
  sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  dialog.SetSizerAndFit(sizer);
  StartOnDefaultButton(dialog);
  if (RunModalDialog(dialog) != wxID_OK) return false;
  // The values are written back only after OK.
  readOnly = states[0];
  hidden = states[1];
  archive = states[2];
  return true;
}

// --- File Properties -----------------------------------------------------------------

std::string ColorModeText(int depth, bool gray) {
  // Depths that are not listed fall through to "Unknown". For example, 4 gives "4 bit indexed
  // color" and 12 gives "Unknown".
  char text[64];
  if (depth == 1) return "1 bit black and white";
  if (depth >= 2 && depth <= 7) {
    std::snprintf(text, sizeof text, "%d bit indexed color", depth);
    return text;
  }
  if (depth == 8) return gray ? "8 bit gray scale" : "8 bit indexed color";
  if (depth == 15 || depth == 16) {
    std::snprintf(text, sizeof text, "%d bit high color", depth);
    return text;
  }
  if (depth == 24) return "24 bit full color";
  if (depth == 32) return "32 bit full color with alpha";
  return "Unknown";
}

namespace {

std::string FormatFileTime(FILETIME64 time) {
  // A zero time means there is none and gives an empty value.
  if (time == 0) return std::string();
  // Turns the count of 100-nanosecond ticks into seconds, then shifts it from the 1601 FILETIME
  // epoch to the 1970 Unix epoch that the wxDateTime time_t constructor takes.
  const int64_t seconds = static_cast<int64_t>(time / 10000000) - 11644473600LL;
  // Formats in local time as weekday, month name, day, year and a 12-hour clock with AM or PM.
  return S(wxDateTime(static_cast<time_t>(seconds)).Format("%A, %B %d, %Y %I:%M:%S %p"));
}

// Shows one item of the view at a time, chosen by m_index. ShowItem fills every control from that
// item, and ApplyChanges writes the name and read-only edits back through the item itself. The
// Apply button is enabled by user edits and disabled after each fill or successful apply.
class CFilePropertiesDlg : public wxDialog {
 public:
  CFilePropertiesDlg(wxWindow* parent, CImageBrowserView& view) : wxDialog(parent, wxID_ANY, "File Properties"), m_view(view) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_preview = new CImagePreviewCtrl(this, IDC_PREVIEW, wxDefaultPosition, wxSize(128, 128));
    m_preview->SetFaceBackground(true);
    top->Add(m_preview, 0, wxALL, 8);
    auto* right = new wxBoxSizer(wxVERTICAL);
    m_name = new wxTextCtrl(this, IDC_NAME_EDIT, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    right->Add(m_name, 0, wxEXPAND | wxBOTTOM, 6);
    m_readOnly = new wxCheckBox(this, IDC_READ_ONLY_CHECK, "Read-only");
    m_archived = new wxCheckBox(this, IDC_ARCHIVED_CHECK, "Archived");
    m_hidden = new wxCheckBox(this, IDC_HIDDEN_CHECK, "Hidden");
    m_archived->Disable();  // no archive bit on these file systems
    m_hidden->Disable();    // the name's leading dot: rename to change it
    for (wxCheckBox* box : {m_readOnly, m_archived, m_hidden}) right->Add(box, 0, wxBOTTOM, 3);
    top->Add(right, 1, wxEXPAND | wxALL, 8);
    sizer->Add(top, 0, wxEXPAND);
    m_list = new wxListCtrl(this, IDC_PROPERTY_LIST, wxDefaultPosition, wxSize(440, 200),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    m_list->AppendColumn("Property");
    m_list->AppendColumn("Value");
    sizer->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_PREVIOUS_FILE, "<<", wxDefaultPosition, wxSize(40, -1)), 0, wxALL, 4);
    buttons->Add(new wxButton(this, IDC_NEXT_FILE, ">>", wxDefaultPosition, wxSize(40, -1)), 0, wxALL, 4);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    m_apply = new wxButton(this, IDC_APPLY, "Apply");
    buttons->Add(m_apply, 0, wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(sizer);

    // SetValue also raises wxEVT_TEXT, so m_bFilling keeps ShowItem's own fill from enabling
    // Apply.
    m_name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { if (!m_bFilling) m_apply->Enable(); });
    // Only user clicks raise this event (wxCheckBox::SetValue sends none), so no guard is needed
    // here.
    m_readOnly->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_apply->Enable(); });
    // Apply writes without asking, keeps the dialog open, and invalidates the item so the view
    // redraws it under its new name or state.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (ApplyChanges(false)) { m_apply->Disable(); m_view.InvalidateItem(m_index); } }, IDC_APPLY);
    // OK also writes without asking. If ApplyChanges fails, for example because the name is
    // invalid, the dialog stays open.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (ApplyChanges(false)) EndModal(wxID_OK); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(+1); }, IDC_NEXT_FILE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(-1); }, IDC_PREVIOUS_FILE);

    CBrowserItemList& items = m_view.GetItems();
    // The dialog starts on the first selected item. If nothing is selected, the first item is
    // selected and scrolled into view. An empty list leaves m_index at -1, and ShowItem then shows
    // empty rows.
    m_index = -1;
    for (int i = 0; i < items.GetCount(); ++i)
      if (items[i].m_bSelected) {
        m_index = i;
        break;
      }
    if (m_index < 0 && items.GetCount() > 0) {
      m_index = 0;
      m_view.SelectOnly(0);
      m_view.EnsureVisible(0, true);
    }
    ShowItem();
  }

 private:
  void AddRow(const std::string& name, const std::string& value) {
    // Each row is appended at the end: the property goes in column 0 and the value in column 1.
    const long row = m_list->InsertItem(m_list->GetItemCount(), U(name));
    m_list->SetItem(row, 1, U(value));
  }

  void ShowItem() {
    // The rows are cleared before the index check, so an empty list never shows stale rows.
    m_list->DeleteAllItems();
    if (m_index < 0) return;
    const CBrowserItem& item = m_view.GetItems()[m_index];
    m_bFilling = true;
    m_name->SetValue(ShownText(item.m_strName));
    m_bFilling = false;
    m_readOnly->SetValue(item.m_bReadOnly != 0);
    m_archived->SetValue(item.m_bArchive != 0);
    m_hidden->SetValue(item.m_bHidden != 0);
    FOUND_FILE found;
    // The size is read fresh from disk when the file is found; otherwise the size stored in the
    // item is used.
    const uint64_t size = GetFoundFile(item.GetFullPath(), found) ? found.nSize : item.m_nFileSize;
    AddRow("File Size", FormatDiskSize(size));
    AddRow("Location", ShownName(item.GetFolder()));
    AddRow("Date Created", FormatFileTime(item.m_ftCreation));
    AddRow("Date Modified", FormatFileTime(item.m_ftLastWrite));
    m_thumb = item.GetThumbFrames();
    if (m_thumb && !m_thumb->empty()) {
      const CRasterImage& image = (*m_thumb)[0].m_image;
      // The preview gets a pointer into m_thumb's frames, which this member keeps alive until the
      // next ShowItem replaces it.
      m_preview->SetImage(&image);
      m_preview->SetImageSize(item.m_nThumbWidth, item.m_nThumbHeight);
      AddRow("Image Dimension", S(wxString::Format("W: %d  H: %d", item.m_nWidth, item.m_nHeight)));
      // A nonzero depth recorded on the item wins; otherwise the thumbnail image's own depth is
      // used.
      const int depth = item.m_nBitsPerPixel ? item.m_nBitsPerPixel : image.GetBitsPerPixel();
      AddRow("Color Mode", ColorModeText(depth, image.IsGrayscale()));
      if (item.m_nFrames > 1) AddRow("Number Of Frames", S(wxString::Format("%d", item.m_nFrames)));
    } else {
      m_preview->SetImage(nullptr);
    }
    m_preview->Refresh();
    // An item read from the cache has no header facts: they come from the file.
    CPropertyList properties = item.m_properties;
    if (properties.empty()) {
      CImageFileInfo info;
      // If the file cannot be read, those rows are left out.
      if (ReadImageFileInfo(item.GetFullPath(), &info)) properties = std::move(info.m_properties);
    }
    for (const auto& pair : properties) AddRow(pair.name, pair.value);
    // The Property column fits its contents; the Value column takes the wider of its contents and
    // its header.
    m_list->SetColumnWidth(0, wxLIST_AUTOSIZE);
    m_list->SetColumnWidth(1, wxLIST_AUTOSIZE_USEHEADER);
    // A fresh fill has no pending edits, so Apply is disabled.
    m_apply->Disable();
  }

  // Returns false to keep the user on the current item, and true to let the caller go on. When ask
  // is set and the user answers No, the edits are dropped but true is still returned, so the step
  // goes ahead.
  bool ApplyChanges(bool ask) {
    if (m_index < 0) return true;
    CBrowserItem& item = m_view.GetItems()[m_index];
    const std::string typed = S(m_name->GetValue());
    // OK on the warning returns false so the user can fix the name. Cancel puts the old name back
    // and returns true without writing anything, including the read-only box.
    if (typed.empty()) {
      if (wxMessageBox("Please enter a valid filename, or click CANCEL to discard filename change.",
                       "File Properties", wxOK | wxCANCEL | wxICON_WARNING, this) == wxOK)
        return false;
      m_bFilling = true;
      m_name->SetValue(ShownText(item.m_strName));
      m_bFilling = false;
      return true;
    }
    // What the user left of the shown name keeps the file's own bytes; a
    // control character kept that way is refused as a typed one is.
    const std::string name = MergeTypedName(item.m_strName, typed);
    if (!IsValidTypedName(name)) {
      wxMessageBox("A file name cannot be \".\" or \"..\", or contain '/' or control characters.",
                   "File Properties", wxOK | wxICON_EXCLAMATION, this);
      return false;
    }
    const bool readOnly = m_readOnly->GetValue();
    // Only the name and read-only state are compared, because the hidden and archived boxes cannot
    // be edited.
    const bool changed = name != item.m_strName || readOnly != (item.m_bReadOnly != 0);
    if (!changed) return true;
    if (ask && wxMessageBox("Do you want to keep the changes?", "File Properties", wxYES_NO | wxICON_QUESTION,
                            this) != wxYES)
      return true;
    if (name != item.m_strName) item.Rename(name);
    // Hidden and archive are passed through as the item already has them.
    item.SetAttributes(readOnly, item.m_bHidden != 0, item.m_bArchive != 0);
    return true;
  }

  void Step(int direction) {
    // A negative index means the list is empty; this check also keeps count nonzero for the modulo
    // below.
    if (m_index < 0 || !ApplyChanges(true)) return;
    const int count = m_view.GetItems().GetCount();
    const int old = m_index;
    // Adding count keeps the left operand non-negative, because C++ % can return a negative
    // result. With 5 items, index 4 plus 1 wraps to 0, and index 0 minus 1 wraps to 4.
    m_index = (m_index + direction + count) % count;
    m_view.SelectOnly(m_index);
    // The old item is invalidated so it is redrawn without the selection.
    m_view.InvalidateItem(old);
    m_view.EnsureVisible(m_index, true);
    ShowItem();
  }

  CImageBrowserView& m_view;
  CImagePreviewCtrl* m_preview;
  wxTextCtrl* m_name;
  wxCheckBox *m_readOnly, *m_archived, *m_hidden;
  wxListCtrl* m_list;
  wxButton* m_apply;
  CThumbFrames m_thumb;  // held while the preview shows it
  int m_index = -1;
  bool m_bFilling = false;
};

}  // namespace

bool RunFilePropertiesDialog(wxWindow* parent, CImageBrowserView& view) {
  CFilePropertiesDlg dialog(parent, view);
  // The name edit is looked up by its id to hand to StartInTextField.
  StartInTextField(dialog, dynamic_cast<wxTextCtrl*>(dialog.FindWindow(IDC_NAME_EDIT)));
  // Only OK returns true, but changes already written with Apply stay written after Cancel.
  return RunModalDialog(dialog) == wxID_OK;
}
