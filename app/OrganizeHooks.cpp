/*
 * Connects the organize browser to the program's output features by filling one ORGANIZE_HOOKS
 * value with functions and handing it to COrganizeBrowserView::SetHooks. The slide show, batch and
 * contact sheet hooks read the view's items, keep the selected ones and pass on their full paths,
 * with rotations where the output turns pictures. The email, publish and album hooks forward the
 * paths the browser gives them to the matching output commands. InstallOrganizeHooks also installs
 * EditPersonalSignature as the signature editor.
 */
#include "app/OrganizeHooks.h"

#include <map>

#include "base/ResultCodes.h"
#include "browser/OrganizeBrowserView.h"
#include "browser/core/ThumbnailMaker.h"
#include "editor/EditCommentsDialog.h"
#include "output/BatchScriptPages.h"
#include "output/BatchWizard.h"
#include "output/HtmlAlbumDialog.h"
#include "output/PrintPreview.h"
#include "output/SharingCommands.h"
#include "output/WebPublishDialog.h"
#include "output/core/EmailPictures.h"
#include "output/SlideShowOptionsDlg.h"
#include "output/SlideShowWnd.h"
#include "shell/MainFrame.h"
#include "shell/ClientPages.h"

namespace {

void RunBrowserSlideShow(COrganizeBrowserView& view) {
  const CBrowserItemList& items = view.GetItems();
  const bool hasSelection = items.GetSelectedCount() > 0;
  // These are the values the options dialog starts from; a false answer from it ends the command
  // without a show.
  int pause = 5, onlySelected = 0, transition = 1;
  if (!GetSlideShowOptions(&pause, &onlySelected, &transition, hasSelection, wxGetTopLevelParent(&view))) return;
  // The selected items when asked for and there are any, else all; in list order.
  const bool selectedOnly = onlySelected && hasSelection;
  std::vector<SLIDE_SHOW_ITEM> files;
  for (const CBrowserItem& item : items)
    if (!selectedOnly || item.m_bSelected) files.push_back({item.GetFullPath(), item.m_nRotation});
  RunSlideShow(files, pause, transition != 0);
}

void RunBrowserBatch(COrganizeBrowserView& view) {
  BatchSelection selection;
  for (const CBrowserItem& item : view.GetItems())
    if (item.m_bSelected) selection.files.push_back(item.GetFullPath());
  // No change polling while the run writes into the folder; one reload after.
  selection.beforeRun = [&view] { view.PollChanges(false); };
  selection.afterRun = [&view] {
    view.PollChanges(true);
    view.Reload(false);
  };
  RunBatchWizard(&view, std::move(selection));
}

// Thumbnails for the printer: each file read again at the size its cell has
// on the device, turned as the browser shows it.
std::function<CRasterImage(const std::string&, int, int)> PrintThumbnailMaker(std::map<std::string, int> rotations) {
  return [rotations = std::move(rotations)](const std::string& path, int width, int height) {
    // A path that is not in the map is decoded with rotation 0.
    const auto found = rotations.find(path);
    THUMBNAIL_DATA data;
    // A failed decode or a result with no frames gives an empty CRasterImage rather than an error;
    // otherwise the first frame is used.
    if (DecodeThumbnail(path, found == rotations.end() ? 0 : found->second, width, height, nullptr, nullptr, data) !=
            IMAGEIO_OK ||
        !data.frames || data.frames->empty())
      return CRasterImage();
    return data.frames->front().m_image;
  };
}

// The contact sheet of the selected files: the browser's thumbnails on the
// preview, thumbnails made from the files on paper.
void RunBrowserContactSheet(COrganizeBrowserView& view) {
  // The command does nothing when the view's top-level window is not a CMainFrame or its preview
  // content is not a print preview.
  auto* frame = dynamic_cast<CMainFrame*>(wxGetTopLevelParent(&view));
  if (!frame || !frame->GetPreviewView()) return;
  auto* preview = dynamic_cast<CPrintPreviewWnd*>(frame->GetPreviewView()->GetContent());
  if (!preview) return;
  std::vector<PRINT_SHEET_ITEM> items;
  std::map<std::string, int> rotations;
  for (const CBrowserItem& item : view.GetItems()) {
    if (!item.m_bSelected) continue;
    // The map is keyed by path, so a path selected twice keeps the rotation of its last item.
    rotations[item.GetFullPath()] = item.m_nRotation;
    PRINT_SHEET_ITEM sheetItem;
    sheetItem.path = item.GetFullPath();
    // An item whose thumbnail is not made yet leaves the sheet item's thumbnail empty.
    if (const CThumbFrames thumb = item.GetThumbFrames(); thumb && !thumb->empty())
      sheetItem.thumbnail = thumb->front().m_image;
    items.push_back(std::move(sheetItem));
  }
  // With nothing selected, neither the preview nor the frame's mode changes.
  if (items.empty()) return;
  preview->SetContactSheet(std::move(items), PrintThumbnailMaker(std::move(rotations)));
  // The mode changes only after the preview holds the new sheet.
  frame->SetMode(MODE_CONTACT_SHEET);
}

}  // namespace

void InstallOrganizeHooks(std::function<bool(const std::string& path)> openFile) {
  ORGANIZE_HOOKS hooks;
  hooks.openFile = std::move(openFile);
  hooks.slideShow = RunBrowserSlideShow;
  hooks.batch = RunBrowserBatch;
  hooks.contactSheet = RunBrowserContactSheet;
  // These wrappers turn the view reference into the pointer the output commands take.
  hooks.email = [](COrganizeBrowserView& view, const std::vector<std::string>& paths) { SendEmailCommand(&view, paths); };
  hooks.publish = [](COrganizeBrowserView& view, const std::vector<std::string>& paths) {
    PublishToWebCommand(&view, paths);
  };
  hooks.album = [](COrganizeBrowserView& view, const std::vector<std::string>& paths) {
    GenerateHtmlAlbumCommand(&view, paths);
  };
  hooks.canEmail = [] { return IsMailClientAvailable(); };
  COrganizeBrowserView::SetHooks(std::move(hooks));
  SetSignatureEditor(EditPersonalSignature);
}
