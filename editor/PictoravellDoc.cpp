/*
 * Covers the image document's life: reading a file, making the four kinds of new document, the
 * Documents-page notices and closing. It also holds free functions that find the program's
 * document template, open a path (reusing a document already open on it) and make a new document
 * of a kind. Every question to the user goes through g_prompts, where a member that is set
 * replaces the dialog; doc_detail shares these helpers with the document's other files. A new
 * document gets its content in OnCreate, before its window exists, and m_bNewContentMade stops
 * OnNewDocument from asking a second time.
 */
#include "editor/PictoravellDoc.h"

#include "shell/ImageClipboard.h"
#include "shell/TaskPanePages.h"

#include "editor/DocumentInternals.h"
#include "editor/ImportSequenceDialog.h"
#include "editor/NewImageDialog.h"
#include "editor/PictoravellView.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/msgdlg.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "base/ImageGeometry.h"
#include "base/MessageReport.h"
#include "base/Profile.h"
#include "base/ResultText.h"
#include "base/WorkFailure.h"
#include "base/ShownName.h"
#include "base/StatusStack.h"
#include "formats/ImageFile.h"
#include "formats/ToldImageRead.h"
#include "imaging/PixelRect.h"
#include "platform/PathFunctions.h"
#include "platform/RecentFileList.h"
#include "resources/Strings.h"
#include "shell/EditorHost.h"
#include "shell/ImageFileDialog.h"
#include "shell/PathText.h"
#include "shell/ShellFunctions.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPictoravellDoc, wxDocument);

// Read by MakeNewContent. NewImageDocument sets it for a single creation and then puts back the
// earlier value.
int g_nNewDocumentKind = NEWDOC_BLANK;

namespace {

// Set through SetDocumentPrompts. For each member left empty, the matching helper below falls back
// to its dialog or to the real clipboard.
DOCUMENT_PROMPTS g_prompts;

}  // namespace

namespace doc_detail {

const DOCUMENT_PROMPTS& Prompts() { return g_prompts; }

// The parent of the document's dialogs: the main window, when there is one.
wxWindow* DialogParent() {
  IEditorHost* host = EditorHost();
  return host ? host->GetDialogParent() : nullptr;
}

// Builds the window title from the shown form of the path's file-name part, cut to at most 260
// bytes.
std::string FileTitle(const std::string& path) {
  std::string title = ShownName(GetFileNamePart(path));
  if (title.size() > 260) {
    // Cut at a character's start, so the title stays valid UTF-8.
    size_t end = 260;
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) --end;
    // For example, if a 3-byte character starts at byte 259, title[260] is a continuation byte, so
    // end backs up to 259 and the whole character is dropped.
    title.resize(end);
  }
  return title;
}

// The Import Sequence of Files dialog (or its prompt): the frames and, when
// asked for, the loop count.
bool ImportFileSequence(std::vector<CAnimFrame>& frames, uint16_t* loopCount) {
  // A scripted sequence prompt replaces the dialog; the loop count it fills reaches the caller
  // only when the caller passed a place for it.
  if (g_prompts.fileSequence) {
    uint16_t loop = 0;
    if (!g_prompts.fileSequence(frames, loop)) return false;
    if (loopCount) *loopCount = loop;
    return true;
  }
  return RunImportSequenceDialog(DialogParent(), frames, loopCount);
}

bool AskYesNo(const std::string& text, ASK_ICON icon) {
  // A scripted answer receives only the text; the icon matters only to the message box.
  if (g_prompts.askYesNo) return g_prompts.askYesNo(text);
  const long style = wxYES_NO | (icon == ASK_ICON::EXCLAMATION ? wxICON_EXCLAMATION : wxICON_QUESTION);
  return wxMessageBox(wxString::FromUTF8(text), "Pictoravell", style, DialogParent()) == wxYES;
}

}  // namespace doc_detail

using namespace doc_detail;

namespace {

CRasterImage GetClipboardImage() {
  if (g_prompts.clipboardImage) return g_prompts.clipboardImage();
  return ReadClipboardImage();
}

bool AskForMultiburstFile(std::string& path, int& rate) {
  if (g_prompts.multiburstFile) return g_prompts.multiburstFile(path, rate);
  return RunMultiburstFileDialog(path, rate);
}

}  // namespace

bool IsClipboardImageAvailable() {
  if (g_prompts.clipboardAvailable) return g_prompts.clipboardAvailable();
  return QueryClipboardImage();
}

DOCUMENT_PROMPTS SetDocumentPrompts(DOCUMENT_PROMPTS prompts) {
  // After the swap the previous set is left in `prompts`, so a caller can restore it by passing
  // the result back.
  std::swap(g_prompts, prompts);
  return prompts;
}

namespace {

// The New Image dialog, or the prompt that stands in for it, on the stored values.
bool AskNewImage(NEW_IMAGE_VALUES& values) {
  // A scripted prompt gets the values unchanged. Only the dialog path starts from the profile,
  // using the given values as defaults.
  if (g_prompts.newImage) return g_prompts.newImage(values);
  values.width = GetProfileInt("New Image Info", "Width", values.width);
  values.height = GetProfileInt("New Image Info", "Height", values.height);
  values.empty = GetProfileInt("New Image Info", "Initially Empty", values.empty ? 1 : 0) != 0;
  values.paste = GetProfileInt("New Image Info", "Paste From Clipboard", values.paste ? 1 : 0) != 0;
  // This decides whether the dialog's paste box can be used.
  values.clipboardAvailable = IsClipboardImageAvailable();
  return RunNewImageDialog(DialogParent(), values);
}

}  // namespace

// --- the document ------------------------------------------------------------------

CPictoravellDoc::CPictoravellDoc() { BindCommands(); }

CPictoravellDoc::~CPictoravellDoc() {
  // The m_bListed guard makes this do nothing when OnCloseDocument has already removed the
  // document.
  NotifyDocumentList(DOCUMENT_REMOVED);
  if (IEditorHost* host = EditorHost(); host && !host->IsClosingDown()) host->OnDocumentClose(this);
  FreeFrames();
}

// Works in two passes. First every LF gets a CR before it; then a CR directly followed by CR LF is
// dropped. So "a\nb" becomes "a\r\nb", while "a\r\nb" passes through "a\r\r\nb" and stays
// "a\r\nb". A lone CR is kept.
std::string CPictoravellDoc::NormalizeLineEnds(const std::string& text) {
  std::string lf;
  // Leaves room for one added CR per eight characters before the string has to grow.
  lf.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') lf += '\r';
    lf += c;
  }
  std::string out;
  out.reserve(lf.size());
  for (size_t i = 0; i < lf.size(); ++i) {
    // CR CR LF (an existing pair given one more CR above) becomes CR LF.
    if (lf[i] == '\r' && i + 2 < lf.size() + 0 && lf[i + 1] == '\r' && lf[i + 2] == '\n') continue;
    out += lf[i];
  }
  return out;
}

bool CPictoravellDoc::LoadImageFile(const std::string& path) {
  CImageFileRequest request;
  request.m_strFileName = path;
  request.m_pfnProgress = ReportProgress;
  request.m_pfnCancel = CheckUserAbort;
  request.m_nXResolution = 72;
  request.m_nYResolution = 72;
  // The name as messages show it: a long one shortened in the middle.
  const std::string title = ShortShownName(GetFileNamePart(path));
  PushStatusMessage("Reading " + title + "...");
  const int result = ReadImageFileTelling(&request, title, kReadFailedText);
  PopStatusMessage();
  // A failed read returns before any document state changes, so the frames, comment and
  // read-in-part mark stay as they were.
  if (result != IMAGEIO_OK) return false;
  // This mark is what makes Save ask before replacing a file that was read only in part.
  m_bReadInPart = request.m_bIncomplete;
  SetFrames(request.m_nWidth, request.m_nHeight, std::move(request.m_frames),
            static_cast<uint16_t>(request.m_nLoopCount));
  // A file that gave no canvas size gets the frames' bounding box as its canvas.
  if (m_nCanvasWidth <= 0 || m_nCanvasHeight <= 0) FitCanvasToFrames();
  m_strComment = request.m_strComment.empty() ? std::string() : NormalizeLineEnds(request.m_strComment);
  UpdateThumbnail();
  return true;
}

bool CPictoravellDoc::DoOpenDocument(const wxString& path) {
  const std::string file = PathFromWx(path);
  // Checked before reading so that an unreadable file is reported with the system's reason, taken
  // from access's errno.
  if (access(file.c_str(), R_OK) != 0) {
    ReportMessage(MESSAGE_ERROR,
                  "Failed to open " + ShortShownName(GetFileNamePart(file)) + ": " + GetSystemErrorText(errno) + ".");
    return false;
  }
  if (!LoadImageFile(file)) return false;
  SetTitle(wxString::FromUTF8(FileTitle(file)));
  // A freshly read document starts unmodified, even though SetFrames changed it.
  Modify(false);
  return true;
}

bool CPictoravellDoc::OnOpenDocument(const wxString& path) {
  // The page hears of the document before the read. If the read fails, the removal comes later
  // from the close or the destructor.
  NotifyDocumentList(DOCUMENT_ADDED);
  if (!wxDocument::OnOpenDocument(path)) return false;
  // Only a successful open is added to the recent-file list.
  if (g_pRecentFileList) g_pRecentFileList->Add(PathFromWx(path));
  UpdateViews(HINT_ERASE);
  return true;
}

bool CPictoravellDoc::OnCreate(const wxString& path, long flags) {
  // Only new documents get content here; an open with wxDOC_SILENT goes on to OnOpenDocument
  // instead.
  if ((flags & wxDOC_NEW) != 0) {
    if (!MakeNewContent()) return false;
    // Tells the following OnNewDocument call not to ask for content again.
    m_bNewContentMade = true;
  }
  return wxDocument::OnCreate(path, flags);
}

bool CPictoravellDoc::OnNewDocument() {
  // The base class would name the document after the manager's counter.
  SetDocumentSaved(false);
  // A document that did not come through OnCreate's wxDOC_NEW path makes its content here. The
  // flag is then cleared, so any later call asks afresh.
  if (!m_bNewContentMade && !MakeNewContent()) return false;
  m_bNewContentMade = false;
  // A new document counts as changed, so closing it asks whether to save.
  Modify(true);
  UpdateThumbnail();
  NotifyDocumentList(DOCUMENT_ADDED);
  UpdateViews(HINT_ERASE);
  return true;
}

bool CPictoravellDoc::MakeNewContent() {
  // Earlier frames are freed first, so a cancelled or refused kind leaves the document with no
  // frames.
  FreeFrames();
  switch (g_nNewDocumentKind) {
    case NEWDOC_BLANK: {
      NEW_IMAGE_VALUES values;
      if (!AskNewImage(values)) return false;
      auto width = static_cast<int16_t>(values.width), height = static_cast<int16_t>(values.height);
      CAnimFrame frame;
      // The clipboard is checked again because it may have changed since the dialog. If it no
      // longer holds an image, the dialog's values make a blank image instead.
      if (values.paste && IsClipboardImageAvailable()) {
        frame.m_image = GetClipboardImage();
        if (frame.m_image.IsEmpty()) {
          ReportMessage(MESSAGE_ERROR, "Failed to import image from the clipboard !");
          return false;
        }
        width = static_cast<int16_t>(frame.m_image.GetWidth());
        height = static_cast<int16_t>(frame.m_image.GetHeight());
      } else if (width < 1 || height < 1) {
        ReportMessage(MESSAGE_ERROR, "Failed to create new image !");
        return false;
      } else if (!values.empty) {
        if (CheckImageGeometry(width, height, 24) != 0 || !frame.m_image.Create(width, height, 24)) {
          // Its size over the limit or memory short: said as such.
          const int failure = GetWorkFailure() == IMAGEIO_TOO_LARGE ? IMAGEIO_TOO_LARGE : IMAGEIO_NO_MEMORY;
          const char* cause = GetResultText(failure);
          ReportMessage(MESSAGE_ERROR, std::string("Failed to create new image: ") + cause);
          return false;
        }
        uint8_t* bits = frame.m_image.GetWritableBits();
        // Every byte of every row, stride padding included, is set to 255, so a 24-bit image
        // starts white. For example, 10 rows with a stride of 32 fill 320 bytes.
        std::fill_n(bits, int64_t{frame.m_image.GetStride()} * height, uint8_t{255});
      }
      std::vector<CAnimFrame> frames;
      frames.push_back(std::move(frame));
      SetFrames(width, height, std::move(frames), 0);
      break;
    }
    case NEWDOC_FILE_SEQUENCE: {
      std::vector<CAnimFrame> frames;
      uint16_t loopCount = 0;
      // A cancelled import, or one that yields no frames, gives no document.
      if (!ImportFileSequence(frames, &loopCount) || frames.empty()) return false;
      // A sequence has no canvas size of its own, so it starts at 0 by 0 and is then fitted to the
      // frames' bounding box.
      SetFrames(0, 0, std::move(frames), loopCount);
      FitCanvasToFrames();
      break;
    }
    case NEWDOC_CLIPBOARD: {
      // The command is offered only while the clipboard holds an image; one
      // that went meanwhile gives no document without frames.
      if (!IsClipboardImageAvailable()) {
        ReportMessage(MESSAGE_ERROR, "Failed to import image from the clipboard !");
        return false;
      }
      CAnimFrame frame;
      frame.m_image = GetClipboardImage();
      if (frame.m_image.IsEmpty()) {
        ReportMessage(MESSAGE_ERROR, "Failed to import image from the clipboard !");
        return false;
      }
      const auto w = static_cast<int16_t>(frame.m_image.GetWidth());
      const auto h = static_cast<int16_t>(frame.m_image.GetHeight());
      std::vector<CAnimFrame> frames;
      frames.push_back(std::move(frame));
      SetFrames(w, h, std::move(frames), 0);
      break;
    }
    case NEWDOC_MULTIBURST:
      if (!OpenMultiburst()) return false;
      break;
    default:
      ReportMessage(MESSAGE_ERROR, "Unknow document type");
      return false;
  }
  // Only a document that got its content takes a number.
  static int s_nUntitled = 0;
  // The counter is shared by all documents and rises only on success. Two cancelled dialogs
  // between documents therefore still give "untitled-1" and then "untitled-2".
  const wxString name = wxString::Format("untitled-%d", ++s_nUntitled);
  SetTitle(name);
  SetFilename(name, false);
  return true;
}

bool CPictoravellDoc::OpenMultiburst() {
  std::string path;
  // The starting rate offered to the chooser, in hundredths of frames per second, so 1500 means 15
  // frames per second.
  int rate = 1500;
  if (!AskForMultiburstFile(path, rate)) return false;
  if (!LoadImageFile(path)) return false;
  // A copy of the single loaded image, taken because SetFrames below replaces m_frames.
  const CRasterImage image = m_frames[0].m_image;
  const int w = image.GetWidth(), h = image.GetHeight();
  // Only a single frame whose sides both divide by 4 counts as multiburst. For anything else, Yes
  // returns true with the loaded file as the document, and No returns false.
  if (w % 4 != 0 || h % 4 != 0 || GetFrameCount() > 1 || image.IsEmpty()) {
    return AskYesNo(
        "This file does not appear to be a valid multiburst image.\nDo you want to open it as a regular image?",
        ASK_ICON::EXCLAMATION);
  }
  // Cuts 16 tiles row by row, so the frame index is r*4+c. For example, a 400 by 300 image gives
  // 100 by 75 tiles, and frame 5 (r 1, c 1) crops {100, 75, 200, 150}.
  const int cw = w / 4, ch = h / 4;
  std::vector<CAnimFrame> frames;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      CAnimFrame frame;
      frame.m_image = CropImage(image, Rect{c * cw, r * ch, c * cw + cw, r * ch + ch});
      // Integer division: a rate of 1500 gives 10000/1500 = 6, and a rate of 0 or less gives 0.
      frame.m_nDelay = static_cast<uint16_t>(rate > 0 ? 10000 / rate : 0);
      frames.push_back(std::move(frame));
    }
  // The canvas becomes one tile; the loop count read from the file is kept.
  SetFrames(static_cast<int16_t>(cw), static_cast<int16_t>(ch), std::move(frames), m_nLoopCount);
  return true;
}

void CPictoravellDoc::NotifyDocumentList(DOCUMENT_CHANGE event) {
  // Every document the page was told of is removed from it exactly once.
  if (event == DOCUMENT_ADDED) {
    // A second addition tells the page nothing. A removal without an earlier addition, or a change
    // to a document that is not listed, is also dropped.
    if (m_bListed) return;
    m_bListed = true;
  } else if (event == DOCUMENT_REMOVED) {
    if (!m_bListed) return;
    m_bListed = false;
  } else if (!m_bListed) {
    return;
  }
  // While the host is closing down the flag still changes, but the page is not told.
  if (IEditorHost* host = EditorHost(); host && !host->IsClosingDown()) host->NotifyDocumentChange(this, event);
}

bool CPictoravellDoc::Close() {
  // A playing view stops with its window.
  StopPlayingViews();
  // A command still working on a frame keeps the document open.
  if (IsAnyFrameBusy()) return false;
  if (m_bToolRunning) {
    // The running effect is settled first: kept as one step, or dropped.
    IEditorHost* host = EditorHost();
    // With no host there is nobody to ask, so the effect's changes are dropped.
    if (!host || !host->AskKeepEffectChanges()) CancelEdit();
  }
  return wxDocument::Close();
}

bool CPictoravellDoc::OnSaveModified() {
  // An unchanged document closes without a question.
  if (!IsModified()) return true;
  switch (AskSaveChanges(this)) {
    // Clearing the flag keeps the framework from asking again during this close.
    case wxNO: Modify(false); return true;
    case wxYES: return Save();
    default: return false;
  }
}

bool CPictoravellDoc::OnCloseDocument() {
  // The host hears of the close before the base class runs. The listing's removal is guarded, so
  // the destructor does not repeat it.
  if (IEditorHost* host = EditorHost()) host->OnDocumentClose(this);
  NotifyDocumentList(DOCUMENT_REMOVED);
  return wxDocument::OnCloseDocument();
}

// --- opening and making documents ----------------------------------------------------

bool RunFileOpen(const std::string& startFolder, const std::function<bool(const std::string&)>& open) {
  std::vector<std::string> paths;
  if (g_prompts.openPaths) {
    if (!g_prompts.openPaths(startFolder, paths)) return false;
  } else if (!RunImageFileDialog(paths, true, startFolder, IMAGE_FORMAT_UNKNOWN, "Open File", true)) {
    return false;
  }
  // Each path goes to open whatever the previous call returned; true means only that files were
  // chosen.
  for (const auto& path : paths) open(path);
  return true;
}

wxDocTemplate* RegisterImageDocumentTemplate(wxDocManager* manager) {
  // Gives the Documents page read and write access to CImageDocument's shared background colour.
  CDocumentsPage::SetBackgroundColorAccess([] { return CImageDocument::GetBackgroundColor(); },
                                           [](RGBQUAD colour) { CImageDocument::SetBackgroundColor(colour); });
  // "bmp" is the template's default extension; the document and view are made from the given class
  // info.
  return new wxDocTemplate(manager, "Raster image", wxString::FromUTF8(ImageFilePatterns()),
                           wxString(), "bmp", "Pictoravell.Document", "Pictoravell.View",
                           CLASSINFO(CPictoravellDoc), CLASSINFO(CPictoravellView));
}

namespace {

wxDocTemplate* ImageTemplate(wxDocManager* manager) {
  // Returns the first registered template whose document class is CPictoravellDoc, or null when
  // there is none.
  for (auto* node = manager->GetTemplates().GetFirst(); node; node = node->GetNext())
    if (auto* temp = static_cast<wxDocTemplate*>(node->GetData());
        temp && temp->GetDocClassInfo() == CLASSINFO(CPictoravellDoc))
      return temp;
  return nullptr;
}

}  // namespace

CPictoravellDoc* OpenImageDocument(const std::string& path) {
  wxDocManager* manager = wxDocManager::GetDocumentManager();
  wxDocTemplate* temp = manager ? ImageTemplate(manager) : nullptr;
  if (!temp) return nullptr;
  const wxString file = PathToWx(path);
  for (auto* node = manager->GetDocuments().GetFirst(); node; node = node->GetNext()) {
    auto* doc = dynamic_cast<CPictoravellDoc*>(static_cast<wxObject*>(node->GetData()));
    // Only a saved document matches, so an untitled document whose "untitled-N" filename happens
    // to equal the path is never taken.
    if (doc && doc->GetFilename() == file && doc->GetDocumentSaved()) {
      // Shown and made active, or once the running effect ends.
      if (wxView* view = doc->GetFirstView())
        if (IEditorHost* host = EditorHost(); host && view->GetFrame()) host->BringDocumentWindowForward(view->GetFrame());
      return doc;
    }
  }
  // Because wxDOC_NEW is absent, OnCreate makes no content; the file is read by the explicit
  // OnOpenDocument below.
  wxDocument* created = temp->CreateDocument(file, wxDOC_SILENT);
  auto* doc = dynamic_cast<CPictoravellDoc*>(created);
  if (!doc) return nullptr;
  doc->SetDocumentName(temp->GetDocumentName());
  doc->SetDocumentTemplate(temp);
  if (!doc->OnOpenDocument(file)) {
    // The flag is cleared first so that deleting the views does not ask to save a document that
    // failed to open.
    doc->Modify(false);
    doc->DeleteAllViews();  // the last view takes the document with it
    return nullptr;
  }
  return doc;
}

CPictoravellDoc* NewImageDocument(NEW_DOCUMENT_KIND kind) {
  wxDocManager* manager = wxDocManager::GetDocumentManager();
  wxDocTemplate* temp = manager ? ImageTemplate(manager) : nullptr;
  if (!temp) return nullptr;
  // Saved and restored around the creation so the kind holds only for this document, even when
  // creation fails.
  const int saved = g_nNewDocumentKind;
  g_nNewDocumentKind = kind;
  wxDocument* created = temp->CreateDocument(wxString(), wxDOC_NEW);
  auto* doc = dynamic_cast<CPictoravellDoc*>(created);
  if (doc) {
    doc->SetDocumentName(temp->GetDocumentName());
    doc->SetDocumentTemplate(temp);
    // Because OnCreate already made the content, this call does not ask again. It only marks the
    // document modified, updates the thumbnail, tells the page and repaints.
    if (!doc->OnNewDocument()) {
      doc->Modify(false);
      doc->DeleteAllViews();
      doc = nullptr;
    }
  }
  g_nNewDocumentKind = saved;
  return doc;
}
