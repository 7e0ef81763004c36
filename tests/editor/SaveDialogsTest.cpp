// The file and export option dialogs as a user reaches them: File Open,
// Save As and Save a Copy As from the menus, the toolkit's file chooser, and
// the GIF and JPEG options the writers ask for.

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/filectrl.h>
#include <wx/filedlg.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/AtomicFileWriter.h"
#include "base/Profile.h"
#include "formats/ImageFile.h"
#include "formats/SaveOptions.h"
#include "imaging/StandardPalettes.h"
#include "resources/CommandIds.h"
#include "shell/DialogImageFileHost.h"
#include "shell/ExportOptions.h"
#include "shell/ImageFileDialog.h"
#include "shell/JpegOptionsDlg.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WxDialogScript.h"
#include "tests/support/WxFileChooser.h"

namespace {

using testing_support::PressOk;
using testing_support::TypeSaveName;

namespace fs = std::filesystem;
using editor_testing::DocumentWindowFixture;
using testing_support::DialogScript;
using testing_support::PumpUntil;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

std::string WritePicture(const TempDir& dir, const std::string& name, const CRasterImage& image) {
  CImageFileRequest request;
  request.m_strFileName = (dir.path() / name).string();
  request.m_nWidth = static_cast<int16_t>(image.GetWidth());
  request.m_nHeight = static_cast<int16_t>(image.GetHeight());
  request.m_frames.push_back(editor_testing::MakeFrame(image));
  EXPECT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  return request.m_strFileName;
}

void MoveSlider(wxWindow& dialog, int position) {
  auto* slider = dynamic_cast<wxSlider*>(dialog.FindWindow(export_ids::kQualitySlider));
  ASSERT_NE(slider, nullptr);
  slider->SetValue(position);
  wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
  event.SetInt(position);
  event.SetEventObject(slider);
  slider->ProcessWindowEvent(event);
}

std::string Label(wxWindow& dialog, int id) {
  return dynamic_cast<wxStaticText*>(dialog.FindWindow(id))->GetLabel().utf8_string();
}

// The dialog as it is on the screen, saved when PICTORAVELL_SCREENSHOT_DIR is set.
void SaveScreenshot(wxDialog& d, const std::string& name) {
  const char* dir = std::getenv("PICTORAVELL_SCREENSHOT_DIR");
  if (!dir || !*dir) return;
  d.Raise();
  for (wxWindow* child : d.GetChildren()) child->Refresh();
  d.Refresh();
  d.Update();
  testing_support::PumpFor(200);  // only when screenshots are asked for
  const wxRect r = d.GetScreenRect();
  // The screen as the X server has it (the toolkit's screen DC can lag behind).
  RunCommand("import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
             std::to_string(r.x) + "+" + std::to_string(r.y) + " " + ShellQuote(std::string(dir) + "/" + name));
}

// A settings store of the test's own.
class ScopedMemoryProfile {
 public:
  ScopedMemoryProfile() : m_previous(InstallProfileStore(MakeMemoryProfileStore())) {}
  ~ScopedMemoryProfile() { InstallProfileStore(std::move(m_previous)); }

 private:
  std::unique_ptr<IProfileStore> m_previous;
};

// The main frame's File Open runs the application's open dialog.
class ScopedFileOpenCommand {
 public:
  ScopedFileOpenCommand() {
    CMainFrame::SetOpenFolderCallback([](const std::string& folder) {
      RunFileOpen(folder, [](const std::string& path) { return OpenImageDocument(path) != nullptr; });
    });
  }
  ~ScopedFileOpenCommand() { CMainFrame::SetOpenFolderCallback({}); }
};

TEST(SaveDialogs, FileOpenFromTheMenuOpensEveryChosenFile) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  ScopedFileOpenCommand open;
  TempDir dir;
  WritePicture(dir, "one.bmp", editor_testing::SolidImage(5, 5, 1, 2, 3));
  WritePicture(dir, "Two.BMP", editor_testing::SolidImage(6, 6, 4, 5, 6));
  WritePicture(dir, "three.png", editor_testing::SolidImage(7, 7, 7, 8, 9));
  WriteProfileString("File Dialog", "Open Path", dir.path().string());
  DialogScript script;
  script.Run([&](wxDialog& d) {
    auto& chooser = dynamic_cast<wxFileDialog&>(d);
    EXPECT_EQ(chooser.GetMessage(), "Open File");
    EXPECT_EQ(chooser.GetFilterIndex(), 0);  // "All Supported Files"
    chooser.SetFilterIndex(1);               // "Windows Bitmap (*.BMP; *.DIB)"
    chooser.SetPath((dir / "one.bmp").string());
    wxArrayString paths;
    EXPECT_TRUE(PumpUntil([&] {
      chooser.GetPaths(paths);
      return !paths.empty();
    }));
    d.Raise();
    wxUIActionSimulator sim;
    EXPECT_TRUE(PumpUntil(
        [&] {
          sim.Char('a', wxMOD_CONTROL);
          testing_support::PumpFor(30);
          chooser.GetPaths(paths);
          return paths.size() >= 2;
        },
        5000));
    PressOk(d);
  });
  ASSERT_TRUE(f.IsEnabled(ID_FILE_OPEN));
  f.Command(ID_FILE_OPEN);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 2);  // the two bitmaps, not the PNG
}

TEST(SaveDialogs, ChoosersStartInTheActiveDocumentsFolderUntilOneIsRemembered) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  ScopedFileOpenCommand open;
  TempDir dir, other;
  fs::create_directory(dir.path() / "photos");
  const fs::path photos = dir.path() / "photos";
  CPictoravellDoc* doc = OpenImageDocument(WritePicture(dir, "photos/shown.bmp", testing_support::MakeTestPicture(8, 8)));
  ASSERT_TRUE(doc);
  ASSERT_NE(fs::current_path(), photos);
  const struct {
    int command;
    const char* remembered;  // "Open Path"
    fs::path expected;
  } cases[] = {
      {ID_FILE_SAVE_AS, nullptr, photos},
      {ID_FILE_OPEN, nullptr, photos},
      {ID_FILE_OPEN, "other", other.path()},
  };
  for (const auto& c : cases) {
    if (c.remembered) WriteProfileString("File Dialog", "Open Path", other.path().string());
    std::string started;
    DialogScript script;
    script.Run([&](wxDialog& d) {
      auto& chooser = dynamic_cast<wxFileDialog&>(d);
      PumpUntil([&] { return chooser.GetDirectory() == c.expected.string(); }, 3000);
      started = chooser.GetDirectory().utf8_string();
      d.EndModal(wxID_CANCEL);
    });
    f.Command(c.command);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(started, c.expected.string()) << c.command;
  }
}

TEST(SaveDialogs, SaveAsJpegAsksForTheOptionsWithAPreviewAndWritesWithThem) {
  REQUIRE_TOOL("identify");
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WritePicture(dir, "photo.bmp", testing_support::MakeTestPicture(320, 240)));
  ASSERT_TRUE(doc);
  int previewBytes = 0;
  DialogScript script;
  script.Run([&](wxDialog& d) {
    EXPECT_EQ(dynamic_cast<wxFileDialog&>(d).GetMessage(), "Save As");
    EXPECT_EQ(dynamic_cast<wxFileDialog&>(d).GetFilterIndex(), 0);  // the document is a bitmap
    TypeSaveName(d, dir.path(), "holiday", 6);
  });
  script.Run([&](wxDialog& d) {
    auto& dlg = dynamic_cast<CJpegOptionsDlg&>(d);
    ASSERT_FALSE(dlg.GetPreviewImage().IsEmpty());
    EXPECT_EQ(dlg.GetPreviewImage().GetWidth(), 320);
    const int at75 = dlg.GetPreviewBytes();
    SaveScreenshot(d, "jpeg-options-q75.png");
    MoveSlider(d, 30);
    previewBytes = dlg.GetPreviewBytes();
    EXPECT_LT(previewBytes, at75);
    EXPECT_EQ(Label(d, export_ids::kFileSize), "File size: " + std::to_string(previewBytes) + " bytes");
    SaveScreenshot(d, "jpeg-options-q30.png");
    PressOk(d);
  });
  f.Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  const fs::path written = dir / "holiday.jpg";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(doc->GetFilename().utf8_string(), written.string());
  // The preview's size is the size of the file the writer makes.
  EXPECT_EQ(static_cast<int>(fs::file_size(written)), previewBytes);
  std::string quality;
  ASSERT_EQ(RunCommand("identify -format %Q " + ShellQuote(written.string()), &quality), 0);
  EXPECT_EQ(quality, "30");
  EXPECT_EQ(GetProfileInt("JPEG export", "Quality", -1), 30);
}

// Save As proposes a name with the extension of the type it shows, and the
// name follows another type picked; a typed extension picks the type. Five
// frames to BMP (one picture a file) say what will happen and ask first.
TEST(SaveDialogs, SaveAsNameAndTypeAgreeAndSeveralFramesToBmpAsk) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  CImageFileDialog::ResetRememberedIndexes();
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WritePicture(dir, "start.bmp", testing_support::MakeTestPicture(30, 20)));
  ASSERT_TRUE(doc);
  std::vector<CAnimFrame> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(editor_testing::MakeFrame(testing_support::MakeTestPicture(30, 20, i + 1)));
  doc->SetFrames(30, 20, std::move(frames), 0);
  doc->SetFilename(wxString(), false);  // an imported sequence has no file yet
  {
    DialogScript script;
    script.Run([&](wxDialog& d) {
      auto& chooser = dynamic_cast<wxFileDialog&>(d);
      EXPECT_EQ(chooser.GetFilterIndex(), 0);
      EXPECT_EQ(chooser.GetFilename(), "untitled.bmp");
      // The user picks PNG in the chooser: the name in its field follows.
      chooser.SetFilterIndex(6);
      EXPECT_TRUE(PumpUntil([&] { return chooser.GetFilename() == "untitled.png"; }, 2000)) << chooser.GetFilename();
      // A typed .bmp under the PNG type: BMP it is.
      TypeSaveName(d, dir.path(), "frames.bmp", 7);
    });
    script.Answer(wxID_NO);
    f.Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0],
              "The 5 frames will be saved as 5 separate BMP files, \"frames.bmp\" to \"frames   4.bmp\".\nSave "
              "them this way?");
    ASSERT_EQ(script.icons().size(), 1u);
    EXPECT_EQ(script.icons()[0], wxICON_QUESTION);
    EXPECT_FALSE(fs::exists(dir / "frames.bmp"));
    EXPECT_FALSE(fs::exists(dir / "frames   1.bmp"));
    EXPECT_TRUE(doc->GetFilename().empty());
  }
  // The next Save As starts with the type typed last; Yes writes the files.
  {
    DialogScript script;
    script.Run([&](wxDialog& d) {
      auto& chooser = dynamic_cast<wxFileDialog&>(d);
      EXPECT_EQ(chooser.GetFilterIndex(), 0);
      EXPECT_EQ(chooser.GetFilename(), "untitled.bmp");
      TypeSaveName(d, dir.path(), "frames", 1);
    });
    script.Answer(wxID_YES);
    f.Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "frames.bmp"));
    EXPECT_TRUE(fs::exists(dir / "frames   4.bmp"));
  }
}

// Picking another type in the chooser gives the name in its field that
// type's extension, and Save writes the type the chooser shows.
TEST(SaveDialogs, PickingATypeChangesTheNameAndTheTypeWritten) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  CImageFileDialog::ResetRememberedIndexes();
  TempDir dir;
  WriteProfileInt("GIF export", "Use Default", 1);  // the GIF fixture is written without asking
  CPictoravellDoc* doc = OpenImageDocument(WritePicture(dir, "anim10.gif", testing_support::MakeTestPicture(30, 20)));
  ASSERT_TRUE(doc);
  DialogScript script;
  script.Run([&](wxDialog& d) {
    auto& chooser = dynamic_cast<wxFileDialog&>(d);
    EXPECT_EQ(chooser.GetFilterIndex(), 1);  // "CompuServe (*.GIF)"
    EXPECT_TRUE(PumpUntil([&] { return chooser.GetFilename() == "anim10.gif"; }, 2000)) << chooser.GetFilename();
    chooser.SetFilterIndex(0);  // "Windows Bitmap (*.BMP; *.DIB)"
    EXPECT_TRUE(PumpUntil([&] { return chooser.GetFilename() == "anim10.bmp"; }, 2000)) << chooser.GetFilename();
    PressOk(d);
  });
  f.Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  const fs::path written = dir / "anim10.bmp";
  ASSERT_TRUE(fs::exists(written));
  std::ifstream in(written, std::ios::binary);
  char magic[2] = {};
  in.read(magic, 2);
  EXPECT_EQ(std::string(magic, 2), "BM");
  EXPECT_EQ(doc->GetFilename().utf8_string(), written.string());
  EXPECT_EQ(CImageFileDialog::GetRememberedSaveIndex(), 1);
}

TEST(SaveDialogs, AnIndexedPictureSavedAsJpegNeedsColourConversion) {
  REQUIRE_TOOL("identify");
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  TempDir dir;
  CRasterImage indexed;
  ASSERT_TRUE(indexed.Create(96, 64, 8));
  BuildPalette256(indexed.GetWritablePalette());
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96; ++x) indexed.GetWritableBits()[y * indexed.GetStride() + x] = static_cast<uint8_t>(x + y);
  WriteProfileInt("GIF export", "Use Default", 1);  // the GIF fixture is written without asking
  CPictoravellDoc* doc = OpenImageDocument(WritePicture(dir, "palette.gif", indexed));
  ASSERT_TRUE(doc);
  DialogScript script;
  script.Run([&](wxDialog& d) { TypeSaveName(d, dir.path(), "converted", 6); });
  script.Run([&](wxDialog& d) {
    auto& dlg = dynamic_cast<CJpegOptionsDlg&>(d);
    EXPECT_TRUE(dlg.IsBlinking());
    EXPECT_TRUE(dlg.GetPreviewImage().IsEmpty());
    EXPECT_EQ(Label(d, export_ids::kFileSize), "File size:");
    SaveScreenshot(d, "jpeg-options-indexed.png");
    auto* conversion = dynamic_cast<wxCheckBox*>(d.FindWindow(export_ids::kColorConversion));
    ASSERT_NE(conversion, nullptr);
    conversion->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, conversion->GetId());
    click.SetInt(1);
    click.SetEventObject(conversion);
    conversion->ProcessWindowEvent(click);
    EXPECT_FALSE(dlg.IsBlinking());
    EXPECT_FALSE(dlg.GetPreviewImage().IsEmpty());
    SaveScreenshot(d, "jpeg-options-indexed-converted.png");
    PressOk(d);
  });
  f.Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  std::string type;
  ASSERT_EQ(RunCommand("identify -format %m:%wx%h " + ShellQuote((dir / "converted.jpg").string()), &type), 0);
  EXPECT_EQ(type, "JPEG:96x64");
  EXPECT_EQ(GetProfileInt("JPEG export", "Color Conversion", -1), 1);
}

// An indexed animation saved as JPEG with the stored options, which do not
// convert: nothing is written and the message says which box allows it.
TEST(SaveDialogs, AnIndexedAnimationSavedAsJpegWithoutConversionSaysWhereToAllowIt) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  testing_support::RecordingMessageSink messages;
  TempDir dir;
  CRasterImage indexed;
  ASSERT_TRUE(indexed.Create(40, 30, 8));
  BuildPalette256(indexed.GetWritablePalette());
  std::fill_n(indexed.GetWritableBits(), static_cast<size_t>(indexed.GetStride()) * 30, uint8_t{200});
  CPictoravellDoc* doc = OpenImageDocument(WritePicture(dir, "start.bmp", indexed));
  ASSERT_TRUE(doc);
  std::vector<CAnimFrame> frames;
  for (int i = 0; i < 2; ++i) frames.push_back(editor_testing::MakeFrame(indexed));
  doc->SetFrames(40, 30, std::move(frames), 0);
  WriteProfileInt("JPEG export", "Use Default", 1);
  WriteProfileInt("JPEG export", "Color Conversion", 0);
  DialogScript script;
  script.Run([&](wxDialog& d) { TypeSaveName(d, dir.path(), "anim.jpg", 6); });
  script.Answer(wxID_YES);  // one file a frame
  f.Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_FALSE(fs::exists(dir / "anim.jpg"));
  ASSERT_FALSE(messages.messages.empty());
  EXPECT_EQ(messages.messages.back().second,
            "Failed to save anim.jpg: Color mode is not supported for this operation ! To save a picture with a color "
            "palette as JPEG, tick \"Automatic color conversion when saving color indexed images\" in Preferences > "
            "Export Options > JPEG....");
}

TEST(SaveDialogs, CancelInTheJpegOptionsWritesNothing) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  testing_support::RecordingMessageSink messages;
  TempDir dir;
  const std::string source = WritePicture(dir, "photo.bmp", testing_support::MakeTestPicture(64, 48));
  CPictoravellDoc* doc = OpenImageDocument(source);
  ASSERT_TRUE(doc);
  DialogScript script;
  script.Run([&](wxDialog& d) { TypeSaveName(d, dir.path(), "copy", 6); });
  script.Run([&](wxDialog& d) { d.EndModal(wxID_CANCEL); });
  f.Command(ID_FILE_SAVE_COPY_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_FALSE(fs::exists(dir / "copy.jpg"));
  EXPECT_EQ(doc->GetFilename().utf8_string(), source);
  EXPECT_TRUE(messages.messages.empty());  // a cancel is no failure
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(ParseWriterTemporaryName(entry.path().filename().string())) << entry.path();
}

TEST(SaveDialogs, ThreeFramesSavedAsJpegAskOnceBeforeAnyFileIsOpened) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  TempDir dir;
  // A three-frame animation (the GIF fixture is written without asking); its
  // palette frames become full colour in the JPEG files.
  WriteProfileInt("GIF export", "Use Default", 1);
  WriteProfileInt("JPEG export", "Color Conversion", 1);
  CImageFileRequest animation;
  animation.m_strFileName = (dir / "moving.gif").string();
  animation.m_nWidth = 24;
  animation.m_nHeight = 16;
  for (int k = 0; k < 3; ++k)
    animation.m_frames.push_back(editor_testing::MakeFrame(editor_testing::SolidImage(24, 16, static_cast<uint8_t>(60 * k), 20, 200)));
  ASSERT_EQ(WriteImageFile(&animation, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  CPictoravellDoc* doc = OpenImageDocument(animation.m_strFileName);
  ASSERT_TRUE(doc);
  auto folder = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };

  // Cancel: the one question comes before anything is written.
  {
    DialogScript script;
    script.Run([&](wxDialog& d) { TypeSaveName(d, dir.path(), "still", 6); });
    script.Answer(wxID_YES);  // one file per frame
    script.Run([&](wxDialog& d) {
      EXPECT_EQ(folder(), std::vector<std::string>{"moving.gif"});
      d.EndModal(wxID_CANCEL);
    });
    f.Command(ID_FILE_SAVE_COPY_AS);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(folder(), std::vector<std::string>{"moving.gif"});
  }
  // OK: asked once, for the first frame, and every frame is written with the answer.
  DialogScript script;
  script.Run([&](wxDialog& d) { TypeSaveName(d, dir.path(), "still", 6); });
  script.Answer(wxID_YES);  // one file per frame
  script.Run([&](wxDialog& d) {
    EXPECT_EQ(folder(), std::vector<std::string>{"moving.gif"});
    EXPECT_EQ(dynamic_cast<CJpegOptionsDlg&>(d).GetPreviewImage().GetWidth(), 24);
    MoveSlider(d, 40);
    PressOk(d);
  });
  f.Command(ID_FILE_SAVE_COPY_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  // The name, the one-file-per-frame question, then the options once.
  ASSERT_EQ(script.titles().size(), 3u);
  EXPECT_EQ(script.titles().front(), "Save a Copy As");
  EXPECT_EQ(script.titles().back(), "JPEG");
  EXPECT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(folder(), (std::vector<std::string>{"moving.gif", "still   1.jpg", "still   2.jpg", "still.jpg"}));
  EXPECT_EQ(GetProfileInt("JPEG export", "Quality", -1), 40);
}

TEST(SaveDialogs, SaveACopyAsGifUsesTheStoredOptionsWhenTheyAreTheDefault) {
  REQUIRE_TOOL("gifsicle");
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  WriteProfileInt("GIF export", "Use Default", 1);
  WriteProfileInt("GIF export", "Interlace", 1);
  TempDir dir;
  const std::string source = WritePicture(dir, "photo.bmp", testing_support::MakeTestPicture(40, 30));
  CPictoravellDoc* doc = OpenImageDocument(source);
  ASSERT_TRUE(doc);
  {
    DialogScript script;  // the file chooser only: no GIF options dialog
    script.Run([&](wxDialog& d) {
      EXPECT_EQ(dynamic_cast<wxFileDialog&>(d).GetMessage(), "Save a Copy As");
      TypeSaveName(d, dir.path(), "copy", 2);
    });
    f.Command(ID_FILE_SAVE_COPY_AS);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  const fs::path written = dir / "copy.gif";
  ASSERT_TRUE(fs::exists(written));
  EXPECT_EQ(doc->GetFilename().utf8_string(), source);  // a copy: the document keeps its file
  std::string info;
  ASSERT_EQ(RunCommand("gifsicle --info " + ShellQuote(written.string()), &info), 0);
  EXPECT_NE(info.find("interlaced"), std::string::npos) << info;

  // Without "Use Default" the same save asks, and its choices are used.
  WriteProfileInt("GIF export", "Use Default", 0);
  DialogScript again;
  again.Run([&](wxDialog& d) { TypeSaveName(d, dir.path(), "plain", 2); });
  again.Run([&](wxDialog& d) {
    EXPECT_EQ(d.GetTitle(), "GIF Export Options");
    auto* interlace = dynamic_cast<wxCheckBox*>(d.FindWindow(export_ids::kInterlace));
    ASSERT_TRUE(interlace && interlace->GetValue());
    interlace->SetValue(false);
    PressOk(d);
  });
  f.Command(ID_FILE_SAVE_COPY_AS);
  EXPECT_EQ(again.Remaining(), 0u);
  ASSERT_EQ(RunCommand("gifsicle --info " + ShellQuote((dir / "plain.gif").string()), &info), 0);
  EXPECT_EQ(info.find("interlaced"), std::string::npos) << info;
}

TEST(SaveDialogs, CtrlSSavesAndCtrlShiftSAsksForANewName) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  TempDir dir;
  const fs::path path = WritePicture(dir, "keys.bmp", testing_support::MakeTestPicture(30, 20));
  const std::vector<uint8_t> before = testing_support::ReadFileBytes(path);
  CPictoravellDoc* doc = OpenImageDocument(path.string());
  ASSERT_TRUE(doc);
  f.Command(ID_INVERT_COLORS);
  ASSERT_TRUE(doc->IsModified());
  f.ViewOf(doc)->GetViewWindow()->SetFocus();
  testing_support::PumpFor(30);
  EXPECT_EQ(f.frame->GetAcceleratorCommand(wxACCEL_CTRL, 'S'), ID_FILE_SAVE);
  EXPECT_EQ(f.frame->GetAcceleratorCommand(wxACCEL_CTRL | wxACCEL_SHIFT, 'S'), ID_FILE_SAVE_AS);
  wxUIActionSimulator sim;
  sim.Char('s', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return !doc->IsModified(); }, 3000));
  EXPECT_NE(testing_support::ReadFileBytes(path), before);
  // Ctrl+Shift+S opens the file chooser of Save As; cancelled, nothing changes.
  DialogScript script;
  script.Answer(wxID_CANCEL);
  sim.Char('s', wxMOD_CONTROL | wxMOD_SHIFT);
  EXPECT_TRUE(PumpUntil([&] { return script.Remaining() == 0; }, 3000));
  ASSERT_EQ(script.titles().size(), 1u);
  EXPECT_EQ(doc->GetFilename(), path.string());
}


// Everything selected and deleted leaves a canvas without pixels: Ctrl+S asks
// for the JPEG options as always, then says why nothing can be written; the
// file stays as it was and the document stays changed. Three frames to TIFF
// go one to a file, the first under the name itself: with the first frame
// emptied nothing is written either (not the later frames' files alone), and
// the first frame is named as the cause.
TEST(SaveDialogs, AnEmptiedPictureIsNotSavedAndStaysChanged) {
  const struct {
    const char* name;
    int frames;
    const char* cause;
  } cases[] = {
      {"photo.jpg", 1, "The picture is empty, so there is nothing to write."},
      {"three.tif", 3,
       "The first frame is empty, so there is nothing to write under this name (each frame goes to a file of its "
       "own, the first under the name itself)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentWindowFixture f;
    ScopedMemoryProfile profile;
    CScopedDialogImageFileHost host;
    TempDir dir;
    const fs::path path = WritePicture(dir, c.name, testing_support::MakeTestPicture(64, 48));
    const std::vector<uint8_t> before = testing_support::ReadFileBytes(path);
    CPictoravellDoc* doc = OpenImageDocument(path.string());
    ASSERT_TRUE(doc);
    if (c.frames > 1) {
      std::vector<CAnimFrame> frames;
      for (int i = 0; i < c.frames; ++i)
        frames.push_back(
            editor_testing::MakeFrame(testing_support::MakeTestPicture(64, 48, static_cast<unsigned>(i + 1))));
      doc->SetFrames(64, 48, std::move(frames), 0);
    }
    wxWindow* window = f.ViewOf(doc)->GetViewWindow();
    window->SetFocus();
    editor_testing::TypeOver(window, 'A', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return !doc->GetCurrentFrame()->m_selection.IsEmpty(); }, 3000));
    editor_testing::TypeOver(window, WXK_DELETE, wxMOD_NONE);
    ASSERT_TRUE(PumpUntil([&] { return doc->GetCurrentFrame()->IsEmpty(); }, 3000));
    ASSERT_TRUE(doc->IsModified());
    ASSERT_TRUE(PumpUntil([&] { return f.frame->GetTitle().EndsWith(" *"); }, 3000));

    testing_support::RecordingMessageSink messages;
    DialogScript script;
    if (c.frames > 1) {
      script.Answer(wxID_YES);  // one file a frame
    } else {
      script.Run([&](wxDialog& d) {
        EXPECT_EQ(d.GetTitle(), "JPEG");
        PressOk(d);
      });
    }
    editor_testing::TypeOver(window, 's', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return script.Remaining() == 0 && !messages.messages.empty(); }, 5000));
    testing_support::PumpFor(100);
    EXPECT_EQ(testing_support::ReadFileBytes(path), before);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(f.frame->GetTitle().EndsWith(" *")) << f.frame->GetTitle();
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].first, MESSAGE_ERROR);
    EXPECT_EQ(messages.messages[0].second, std::string("Failed to save ") + c.name + ": " + c.cause);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string(), c.name);
  }
}

// A canvas of 30000 x 30000 pixels is over the picture limit (its 24-bit
// picture would need 2575 MB): Ctrl+S says so, whether a small picture sits
// on it or it was emptied, and not that the picture is empty; the file and
// the document's "*" stay.
TEST(SaveDialogs, ACanvasOverThePictureLimitIsNotSavedAndSaysItIsTooLarge) {
  for (const bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "emptied" : "a small picture on it");
    DocumentWindowFixture f;
    ScopedMemoryProfile profile;
    CScopedDialogImageFileHost host;
    TempDir dir;
    const fs::path path = WritePicture(dir, "big.png", testing_support::MakeTestPicture(64, 48));
    const std::vector<uint8_t> before = testing_support::ReadFileBytes(path);
    CPictoravellDoc* doc = OpenImageDocument(path.string());
    ASSERT_TRUE(doc);
    std::vector<CAnimFrame> frames{editor_testing::MakeFrame(testing_support::MakeTestPicture(64, 48))};
    if (emptied) frames[0] = CAnimFrame();
    doc->SetFrames(30000, 30000, std::move(frames), 0);
    doc->Modify(true);
    testing_support::PumpFor(100);
    testing_support::RecordingMessageSink messages;
    wxWindow* window = f.ViewOf(doc)->GetViewWindow();
    window->SetFocus();
    editor_testing::TypeOver(window, 's', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return !messages.messages.empty(); }, 5000));
    testing_support::PumpFor(100);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].first, MESSAGE_ERROR);
    EXPECT_EQ(messages.messages[0].second,
              "Failed to save big.png: The picture is too large: 30000 x 30000 pixels need 2575 MB at 24 bits a "
              "pixel; this program holds at most 1024 MB a picture.");
    EXPECT_EQ(testing_support::ReadFileBytes(path), before);
    EXPECT_TRUE(doc->IsModified());
  }
}

// Gives the document three frames of 30 x 20 test pictures (seeds 2 to 4).
void GiveThreeFrames(CPictoravellDoc* doc) {
  std::vector<CAnimFrame> frames;
  for (int i = 0; i < 3; ++i)
    frames.push_back(editor_testing::MakeFrame(testing_support::MakeTestPicture(30, 20, i + 2)));
  doc->SetFrames(30, 20, std::move(frames), 0);
}

// The numbered files that exist in a folder other than the document's own
// are named with their folder, as the other replace questions name it.
TEST(SaveDialogs, OneFilePerFrameNamesTheFolderOfNumberedFilesElsewhere) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  CImageFileDialog::ResetRememberedIndexes();
  TempDir dir;
  const fs::path elsewhere = dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  const std::string other = WritePicture(dir, "elsewhere/q   1.png", testing_support::MakeTestPicture(30, 20, 9));
  const std::vector<uint8_t> otherBytes = testing_support::ReadFileBytes(other);
  CPictoravellDoc* doc = OpenImageDocument(WritePicture(dir, "p.png", testing_support::MakeTestPicture(30, 20, 1)));
  ASSERT_TRUE(doc);
  GiveThreeFrames(doc);
  DialogScript script;
  script.Run([&](wxDialog& d) { TypeSaveName(d, elsewhere, "q.png", 7); });
  script.Answer(wxID_NO);
  f.Command(ID_FILE_SAVE_COPY_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0], "The 3 frames will be saved as 3 separate PNG files, \"q.png\" to \"q   2.png\".\n\"q "
                                  "  1.png\" already exists in " + elsewhere.string() +
                                      " and will be replaced.\nSave them this way?");
  EXPECT_TRUE(testing_support::ReadFileBytes(other) == otherBytes) << "q   1.png was replaced";
  EXPECT_FALSE(fs::exists(elsewhere / "q.png"));
}

// A frame left empty makes no file: the question counts the files that are
// written and names the empty frame, and the save says it passed it over.
TEST(SaveDialogs, OneFilePerFrameSaysWhichEmptyFrameMakesNoFile) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  TempDir dir;
  const std::string path = WritePicture(dir, "nf.png", testing_support::MakeTestPicture(30, 20, 1));
  CPictoravellDoc* doc = OpenImageDocument(path);
  ASSERT_TRUE(doc);
  std::vector<CAnimFrame> frames;
  frames.push_back(editor_testing::MakeFrame(testing_support::MakeTestPicture(30, 20, 2)));
  frames.emplace_back();  // a new frame left empty
  frames.push_back(editor_testing::MakeFrame(testing_support::MakeTestPicture(30, 20, 3)));
  doc->SetFrames(30, 20, std::move(frames), 0);
  doc->Modify(true);
  testing_support::PumpFor(50);
  testing_support::RecordingMessageSink sink;
  DialogScript script;
  script.Answer(wxID_YES);
  editor_testing::TypeOver(f.ViewOf(doc)->GetViewWindow(), 'S', wxMOD_CONTROL);
  PumpUntil([&] { return script.Remaining() == 0 && !doc->IsModified(); }, 20000);
  ASSERT_EQ(script.messages().size(), 1u);
  EXPECT_EQ(script.messages()[0],
            "The 3 frames will be saved as 2 separate PNG files, \"nf.png\" to \"nf   2.png\".\nFrame 2 is empty, so "
            "\"nf   1.png\" will not be written.\nSave them this way?");
  EXPECT_TRUE(fs::exists(dir.path() / "nf   2.png"));
  EXPECT_FALSE(fs::exists(dir.path() / "nf   1.png"));
  EXPECT_FALSE(doc->IsModified());
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].second, "Frame 2 of 3 is empty, so \"nf   1.png\" was not written.");
}

// Camera names repeat across folders. Save As and Save a Copy As propose the
// document's own name in the document's own folder, whatever folder was
// saved to last, so Return replaces the document's file and no other one of
// the same name. Replacing a file in another folder names that folder in
// the question; an untitled document starts in the folder saved to last.
TEST(SaveDialogs, SaveAsProposesTheDocumentsOwnFileInItsOwnFolder) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  CImageFileDialog::ResetRememberedIndexes();
  TempDir dir;
  const fs::path w1 = dir.path() / "w1", w2 = dir.path() / "w2";
  fs::create_directory(w1);
  fs::create_directory(w2);
  const std::string other = WritePicture(dir, "w1/p.png", testing_support::MakeTestPicture(30, 20, 1));
  const std::string own = WritePicture(dir, "w2/p.png", testing_support::MakeTestPicture(30, 20, 2));
  const std::vector<uint8_t> otherBytes = testing_support::ReadFileBytes(other);
  CPictoravellDoc* doc = OpenImageDocument(own);
  ASSERT_TRUE(doc);
  for (const int command : {ID_FILE_SAVE_AS, ID_FILE_SAVE_COPY_AS}) {
    SCOPED_TRACE(command);
    WriteProfileString("File Dialog", "Save Path", w1.string());  // saved there last
    const std::vector<uint8_t> before = testing_support::ReadFileBytes(own);
    f.Command(ID_INVERT_COLORS);
    DialogScript script;
    script.Run([&](wxDialog& d) { testing_support::ReturnOnProposed(d, own); });
    script.Answer(wxID_YES);
    f.Command(command);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], "p.png already exists.\nDo you want to replace it?");
    EXPECT_TRUE(testing_support::ReadFileBytes(other) == otherBytes) << "the other folder's p.png was replaced";
    EXPECT_TRUE(testing_support::ReadFileBytes(own) != before) << "the document's own file was not written";
    EXPECT_EQ(PathFromWx(doc->GetFilename()), own);
  }
  // The same name in another folder: the question says where; No shows the
  // chooser again.
  {
    DialogScript script;
    script.Run([&](wxDialog& d) { TypeSaveName(d, w1, "p.png", 7); });
    script.Answer(wxID_NO);
    script.Run([&](wxDialog& d) { d.EndModal(wxID_CANCEL); });
    f.Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], "p.png already exists in " + w1.string() + ".\nDo you want to replace it?");
    EXPECT_TRUE(testing_support::ReadFileBytes(other) == otherBytes) << "the other folder's p.png was replaced";
  }
  // Untitled: the folder saved to last.
  doc->SetFilename(wxString(), false);
  WriteProfileString("File Dialog", "Save Path", w1.string());
  std::string started;
  DialogScript script;
  script.Run([&](wxDialog& d) {
    auto& chooser = dynamic_cast<wxFileDialog&>(d);
    PumpUntil([&] { return chooser.GetDirectory() == w1.string(); }, 3000);
    started = chooser.GetDirectory().utf8_string();
    d.EndModal(wxID_CANCEL);
  });
  f.Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(started, w1.string());
}

}  // namespace

// A document whose file's name is not UTF-8 ("lat\xE9/caf\xE9.bmp"): Save As
// and Save a Copy As offer that very file (shown as "caf\uFFFD.bmp"), so OK
// asks before replacing it and writes it, not a new file under the shown
// name; the document keeps its file.
TEST(SaveDialogs, SaveAsOffersTheDocumentsOwnFileWhoseNameIsNotUtf8) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  TempDir dir;
  fs::create_directory(dir.path() / "lat\xE9");
  const std::string folder = (dir.path() / "lat\xE9").string();
  const std::string path = WritePicture(dir, "lat\xE9/caf\xE9.bmp", testing_support::MakeTestPicture(30, 20));
  CPictoravellDoc* doc = OpenImageDocument(path);
  ASSERT_TRUE(doc);
  for (const int command : {ID_FILE_SAVE_AS, ID_FILE_SAVE_COPY_AS}) {
    SCOPED_TRACE(command);
    const std::vector<uint8_t> before = testing_support::ReadFileBytes(path);
    f.Command(ID_INVERT_COLORS);
    DialogScript script;
    script.Run([&](wxDialog& d) {
      auto& chooser = dynamic_cast<wxFileDialog&>(d);
      // The chooser shows the document's folder and name; OK as it is.
      EXPECT_TRUE(PumpUntil([&] { return ChosenPaths(chooser) == std::vector<std::string>{folder + "/caf\uFFFD.bmp"}; },
                            5000));
      testing_support::LetNameCompletionRun();
      PressOk(d);
    });
    script.Answer(wxID_YES);
    f.Command(command);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], "caf\uFFFD.bmp already exists.\nDo you want to replace it?");
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"caf\xE9.bmp"});
    EXPECT_NE(testing_support::ReadFileBytes(path), before);
    EXPECT_EQ(PathFromWx(doc->GetFilename()), path);
  }
}

namespace {

// A camera's name ("IMG_0001.JPG", "pic.jpeg") is proposed as it is by Save
// As and Save a Copy As while the type shown is its own: Return asks to
// replace the document's own file and writes it; no second file appears
// beside it and the document keeps its file.
TEST(SaveDialogs, SaveAsProposesACameraNameAsItIs) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  WriteProfileInt("JPEG export", "Use Default", 1);  // the stored JPEG options, unasked
  TempDir dir;
  for (const char* name : {"IMG_0001.JPG", "pic.jpeg"}) {
    const fs::path folder = dir.path() / (std::string("of ") + name);
    fs::create_directory(folder);
    const std::string own = (folder / name).string();
    WritePicture(dir, folder.filename().string() + "/" + name, testing_support::MakeTestPicture(30, 20));
    CPictoravellDoc* doc = OpenImageDocument(own);
    ASSERT_TRUE(doc);
    for (const int command : {ID_FILE_SAVE_AS, ID_FILE_SAVE_COPY_AS}) {
      SCOPED_TRACE(std::string(name) + (command == ID_FILE_SAVE_AS ? " Save As" : " Save a Copy As"));
      const std::vector<uint8_t> before = testing_support::ReadFileBytes(own);
      f.Command(ID_INVERT_COLORS);
      DialogScript script;
      script.Run([&](wxDialog& d) { testing_support::ReturnOnProposed(d, own); });
      script.Answer(wxID_YES);
      f.Command(command);
      EXPECT_EQ(script.Remaining(), 0u);
      ASSERT_EQ(script.messages().size(), 1u);
      EXPECT_EQ(script.messages()[0], std::string(name) + " already exists.\nDo you want to replace it?");
      std::vector<std::string> files;
      for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename().string());
      EXPECT_EQ(files, std::vector<std::string>{name});
      EXPECT_NE(testing_support::ReadFileBytes(own), before);
      EXPECT_EQ(PathFromWx(doc->GetFilename()), own);
    }
  }
}

// Records, as each message box appears, the document window shown behind it.
class ShownAtEachQuestion : public DialogScript {
 public:
  explicit ShownAtEachQuestion(CMainFrame* frame) : m_frame(frame) {}
  std::vector<wxWindow*> shown;

 protected:
  int Enter(wxDialog* dialog) override {
    if (dynamic_cast<wxMessageDialog*>(dialog)) shown.push_back(m_frame->GetShownDocumentWindow());
    return DialogScript::Enter(dialog);
  }

 private:
  CMainFrame* m_frame;
};

// Close All asks about each changed document over that document: three
// p.png of three folders, each question with its own p.png in front. An
// untitled picture saved at Close All into the folder of the picture that
// was shown names that folder when it would replace a file there.
TEST(SaveDialogs, CloseAllAsksOverEachDocumentAndAnUntitledSaveNamesTheFolder) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  TempDir dir;
  std::vector<CPictoravellDoc*> docs;
  for (const char* folder : {"a", "b", "c"}) {
    fs::create_directory(dir.path() / folder);
    const int seed = static_cast<int>(docs.size()) + 1;
    docs.push_back(OpenImageDocument(
        WritePicture(dir, std::string(folder) + "/p.png", testing_support::MakeTestPicture(30, 20, seed))));
    ASSERT_TRUE(docs.back());
  }
  for (CPictoravellDoc* doc : docs) doc->Modify(true);
  ASSERT_EQ(f.frame->GetShownDocumentWindow(), f.ViewOf(docs[2])->GetFrame());
  {
    ShownAtEachQuestion script(f.frame);
    script.Answer(wxID_NO);
    script.Answer(wxID_NO);
    script.Answer(wxID_CANCEL);
    f.Command(ID_CLOSE_ALL);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.shown.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(script.messages()[k], "Do you want to save changes to p.png?");
      EXPECT_EQ(script.shown[k], f.ViewOf(docs[k])->GetFrame()) << "the question about the p.png of folder " << k;
    }
  }
  ASSERT_EQ(f.frame->GetDocumentWindowCount(), 3);  // Cancel closed nothing

  // The first becomes an untitled picture; the p.png of folder c is shown.
  docs[0]->SetFilename(wxString(), false);
  docs[0]->SetTitle("untitled-1");
  docs[1]->Modify(false);
  docs[2]->Modify(false);
  f.frame->ActivateDocument(docs[2]);
  const fs::path c = dir.path() / "c";
  const std::vector<uint8_t> kept = testing_support::ReadFileBytes(c / "p.png");
  {
    DialogScript script;
    script.Answer(wxID_YES);  // "Do you want to save changes to untitled-1?"
    script.Run([&](wxDialog& d) { TypeSaveName(d, c, "p.png", 7); });
    script.Answer(wxID_NO);  // the replace question
    script.Run([&](wxDialog& d) { d.EndModal(wxID_CANCEL); });
    f.Command(ID_CLOSE_ALL);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1], "p.png already exists in " + c.string() + ".\nDo you want to replace it?");
  }
  EXPECT_TRUE(testing_support::ReadFileBytes(c / "p.png") == kept);
  EXPECT_EQ(f.frame->GetDocumentWindowCount(), 3);
}

// A save that writes one file per frame names the numbered files that
// already exist (left by another picture's save) before it replaces them,
// and a GIF whose options write one file per frame asks as the other types
// do; No writes nothing.
TEST(SaveDialogs, OneFilePerFrameNamesTheNumberedFilesThatExist) {
  DocumentWindowFixture f;
  ScopedMemoryProfile profile;
  CScopedDialogImageFileHost host;
  GIF_SAVE_OPTIONS single;
  single.nSaveSingleImage = 1;  // "Always save as single-image GIF file"
  WriteGifSaveOptions(single, true);
  TempDir dir;
  const struct {
    const char* stem;
    const char* ext;
    const char* type;
  } cases[] = {{"p", ".png", "PNG"}, {"anim", ".gif", "GIF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string name = std::string(c.stem) + c.ext, first = std::string(c.stem) + "   1" + c.ext;
    const std::string path = WritePicture(dir, name, testing_support::MakeTestPicture(30, 20, 1));
    const std::string other = WritePicture(dir, first, testing_support::MakeTestPicture(30, 20, 9));
    const std::vector<uint8_t> ownBytes = testing_support::ReadFileBytes(path);
    const std::vector<uint8_t> otherBytes = testing_support::ReadFileBytes(other);
    CPictoravellDoc* doc = OpenImageDocument(path);
    ASSERT_TRUE(doc);
    GiveThreeFrames(doc);
    doc->Modify(true);
    testing_support::PumpFor(50);
    DialogScript script;
    script.Answer(wxID_NO);
    editor_testing::TypeOver(f.ViewOf(doc)->GetViewWindow(), 'S', wxMOD_CONTROL);
    PumpUntil([&] { return script.Remaining() == 0; }, 3000);
    testing_support::PumpFor(50);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0], "The 3 frames will be saved as 3 separate " + std::string(c.type) + " files, \"" +
                                        name + "\" to \"" + c.stem + "   2" + c.ext + "\".\n\"" + first +
                                        "\" already exists and will be replaced.\nSave them this way?");
    EXPECT_TRUE(testing_support::ReadFileBytes(path) == ownBytes);
    EXPECT_TRUE(testing_support::ReadFileBytes(other) == otherBytes) << first << " was replaced";
    EXPECT_FALSE(fs::exists(dir.path() / (std::string(c.stem) + "   2" + c.ext)));
    EXPECT_TRUE(doc->IsModified());
  }
}

}  // namespace
