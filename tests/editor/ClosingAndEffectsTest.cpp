// Close All and closing the main window ask about every changed document
// before any closes, so a Cancel leaves them all open; leaving effect mode
// through Browse Photos or Print Preview asks whether to keep the effect
// (the effect's name as caption, the question icon) and settles it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/aui/auibook.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <string>

#include "editor/PictoravellDoc.h"
#include "editor/PictoravellView.h"
#include "formats/ImageFile.h"
#include "resources/CommandIds.h"
#include "shell/MessagePane.h"
#include "shell/PathText.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/WxDialogScript.h"

namespace {

using namespace editor_testing;
using testing_support::AnswerMessageBoxes;
using testing_support::PumpFor;
using testing_support::PumpUntil;
using testing_support::TempDir;

int OpenDocuments(const DocumentWindowFixture& f) { return static_cast<int>(f.manager->GetDocuments().size()); }

// Answers the save questions in order from a script (Yes, No or Cancel ids).
std::function<int(const AnswerMessageBoxes::Box&)> Script(std::vector<int> answers) {
  auto next = std::make_shared<size_t>(0);
  return [answers, next](const AnswerMessageBoxes::Box&) {
    return *next < answers.size() ? answers[(*next)++] : wxID_CANCEL;
  };
}

TEST(ClosingAll, ACancelAtTheSecondChangedDocumentLeavesEveryDocumentOpen) {
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* docs[3];
  for (int i = 0; i < 3; ++i) {
    docs[i] = OpenImageDocument(WriteBmp(dir, "d" + std::to_string(i) + ".bmp", SolidImage(8, 8, 9, 9, 9)));
    ASSERT_TRUE(docs[i]);
  }
  docs[0]->Modify(true);
  docs[2]->Modify(true);
  EXPECT_TRUE(f.IsEnabled(ID_CLOSE_ALL));
  {
    // No for the first changed document, Cancel for the second: nothing closes.
    AnswerMessageBoxes answers(Script({wxID_NO, wxID_CANCEL}));
    f.Command(ID_CLOSE_ALL);
    PumpFor(50);
    ASSERT_EQ(answers.boxes.size(), 2u);
    EXPECT_NE(answers.boxes[0].message.find("d0.bmp"), std::string::npos) << answers.boxes[0].message;
    EXPECT_NE(answers.boxes[1].message.find("d2.bmp"), std::string::npos) << answers.boxes[1].message;
    EXPECT_EQ(OpenDocuments(f), 3);
    EXPECT_EQ(f.frame->GetDocumentWindowCount(), 3);
  }
  {
    // Closing the main window asks the same way; Cancel keeps it and every document.
    docs[0]->Modify(true);
    AnswerMessageBoxes answers(Script({wxID_NO, wxID_CANCEL}));
    EXPECT_FALSE(f.frame->Close());
    PumpFor(50);
    EXPECT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(OpenDocuments(f), 3);
    EXPECT_EQ(g_pMainFrame, f.frame);
  }
  {
    // No to both: all close, unasked after the questions.
    docs[0]->Modify(true);
    AnswerMessageBoxes answers(Script({wxID_NO, wxID_NO}));
    f.Command(ID_CLOSE_ALL);
    EXPECT_TRUE(PumpUntil([&] { return OpenDocuments(f) == 0; }, 2000));
    EXPECT_EQ(answers.boxes.size(), 2u);
    EXPECT_EQ(f.frame->GetDocumentWindowCount(), 0);
    EXPECT_FALSE(f.IsEnabled(ID_CLOSE_ALL));
  }
}

std::string TabText(CMainFrame* frame, wxDocument* doc) {
  auto* tabs = frame->GetDocumentTabs();
  for (size_t i = 0; i < tabs->GetPageCount(); ++i)
    if (tabs->GetPage(i) == doc->GetFirstView()->GetFrame()) return tabs->GetPageText(i).utf8_string();
  return {};
}

// Two documents edited with keys, then Close All from the menu or Exit with
// Ctrl+Q: No for the first, Cancel for the second. Nothing closes and both
// stay changed, marked so in their tabs, and a later Ctrl+W on the first
// still asks: its No took effect only with a close that went through.
class CancelledCloseAll : public ::testing::TestWithParam<bool> {};

TEST_P(CancelledCloseAll, KeepsEveryDocumentChanged) {
  const bool exitWithKeys = GetParam();
  DocumentWindowFixture f;
  TempDir dir;
  const char* names[] = {"first.bmp", "second.bmp"};
  CPictoravellDoc* docs[2];
  for (int i = 0; i < 2; ++i) {
    docs[i] = OpenImageDocument(WriteBmp(dir, names[i], SolidImage(16, 16, 40, 90, 200)));
    ASSERT_TRUE(docs[i]);
  }
  PumpFor(100);
  // The second is shown: Invert Colors (Ctrl+I) on it, then Ctrl+Tab to the
  // first and the same there.
  TypeOver(f.ViewOf(docs[1])->GetViewWindow(), 'I', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return docs[1]->IsModified(); }, 2000));
  TypeOver(f.ViewOf(docs[1])->GetViewWindow(), WXK_TAB, wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return f.frame->GetActiveDocument() == docs[0]; }, 2000));
  TypeOver(f.ViewOf(docs[0])->GetViewWindow(), 'I', wxMOD_CONTROL);
  ASSERT_TRUE(PumpUntil([&] { return docs[0]->IsModified(); }, 2000));
  EXPECT_EQ(TabText(f.frame, docs[0]), "first.bmp *");
  EXPECT_EQ(TabText(f.frame, docs[1]), "second.bmp *");
  const uint8_t inverted = docs[0]->GetCurrentFrame()->m_image.GetRow(0)[0];
  {
    testing_support::DialogScript script;
    script.Answer(wxID_NO);
    script.Answer(wxID_CANCEL);
    if (exitWithKeys) {
      TypeOver(f.ViewOf(docs[0])->GetViewWindow(), 'Q', wxMOD_CONTROL);
      PumpUntil([&] { return script.Remaining() == 0; }, 2000);
    } else {
      f.Command(ID_CLOSE_ALL);
    }
    PumpFor(50);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_NE(script.messages()[0].find(names[0]), std::string::npos) << script.messages()[0];
    EXPECT_NE(script.messages()[1].find(names[1]), std::string::npos) << script.messages()[1];
  }
  EXPECT_EQ(g_pMainFrame, f.frame);
  ASSERT_EQ(OpenDocuments(f), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(docs[i]->IsModified()) << names[i];
    EXPECT_EQ(TabText(f.frame, docs[i]), std::string(names[i]) + " *");
  }
  EXPECT_EQ(f.frame->GetTitle(), "Pictoravell - first.bmp *");
  EXPECT_EQ(docs[0]->GetCurrentFrame()->m_image.GetRow(0)[0], inverted);  // the edit is there
  {
    // Ctrl+W on the first asks again; Cancel keeps it as it is.
    testing_support::DialogScript script;
    script.Answer(wxID_CANCEL);
    TypeOver(f.ViewOf(docs[0])->GetViewWindow(), 'W', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return script.Remaining() == 0; }, 2000));
    PumpFor(50);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_NE(script.messages()[0].find(names[0]), std::string::npos) << script.messages()[0];
  }
  EXPECT_EQ(OpenDocuments(f), 2);
  EXPECT_TRUE(docs[0]->IsModified());
  {
    // No to both now: all close.
    testing_support::DialogScript script;
    script.Answer(wxID_NO);
    script.Answer(wxID_NO);
    f.Command(ID_CLOSE_ALL);
    EXPECT_TRUE(PumpUntil([&] { return OpenDocuments(f) == 0; }, 2000));
  }
}

INSTANTIATE_TEST_SUITE_P(CloseAllOrExit, CancelledCloseAll, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ExitWithCtrlQ" : "CloseAllFromTheMenu"; });

struct EffectCase {
  int command;
  int answer;
  int mode;
};
void PrintTo(const EffectCase& c, std::ostream* os) {
  *os << (c.command == ID_BROWSE_PHOTOS ? "BrowsePhotos" : "PrintPreview") << (c.answer == wxID_YES ? "_Yes" : "_No");
}

class LeavingEffectMode : public ::testing::TestWithParam<EffectCase> {};

TEST_P(LeavingEffectMode, AsksAndSettlesTheEffect) {
  const EffectCase c = GetParam();
  DocumentWindowFixture f;
  TempDir dir;
  CPictoravellDoc* doc = OpenImageDocument(WriteBmp(dir, "fx.bmp", SolidImage(8, 8, 5, 5, 5)));
  ASSERT_TRUE(doc);
  ASSERT_TRUE(doc->BeginEdit(EDIT_FULL_COLOR));
  ASSERT_TRUE(doc->StartEffectTool("Sepia"));
  ASSERT_EQ(f.frame->GetMode(), MODE_EFFECT);
  *doc->GetEditImage(true) = SolidImage(8, 8, 200, 100, 50);  // the live preview
  AnswerMessageBoxes answers([&](const auto&) { return c.answer; });
  if (c.command == ID_BROWSE_PHOTOS) {
    // Ctrl+` typed on the display, as a user leaves for the browser.
    wxWindow* view = f.ViewOf(doc)->GetViewWindow();
    wxUIActionSimulator sim;
    sim.MouseMove(view->GetScreenRect().GetPosition() + wxPoint(20, 20));
    PumpFor(30);
    view->SetFocus();
    sim.Char('`', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return f.frame->GetMode() == c.mode; }, 2000)) << f.frame->GetMode();
  } else {
    f.Command(c.command);
  }
  ASSERT_EQ(answers.boxes.size(), 1u);
  EXPECT_EQ(answers.boxes[0].caption, "Sepia");
  EXPECT_EQ(answers.boxes[0].message, "Do you want to keep the changes you have made to the image?");
  EXPECT_TRUE(answers.boxes[0].style & wxICON_QUESTION);
  EXPECT_FALSE(answers.boxes[0].style & wxICON_EXCLAMATION);
  EXPECT_EQ(f.frame->GetMode(), c.mode);
  EXPECT_FALSE(doc->IsToolRunning());
  const uint8_t red = doc->GetCurrentFrame()->m_image.GetRow(0)[0];
  if (c.answer == wxID_YES) {
    EXPECT_TRUE(doc->CanUndo());  // kept as one step
    EXPECT_EQ(red, 200);
  } else {
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_EQ(red, 5);
  }
  EXPECT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT));
}

INSTANTIATE_TEST_SUITE_P(ClosingAll, LeavingEffectMode,
                         ::testing::Values(EffectCase{ID_BROWSE_PHOTOS, wxID_YES, MODE_BROWSE},
                                           EffectCase{ID_BROWSE_PHOTOS, wxID_NO, MODE_BROWSE},
                                           EffectCase{ID_FILE_PRINT_PREVIEW, wxID_YES, MODE_PRINT_PREVIEW},
                                           EffectCase{ID_FILE_PRINT_PREVIEW, wxID_NO, MODE_PRINT_PREVIEW}),
                         testing_support::PrintedName());

TEST(ClosingAll, TheSaveQuestionAnswersToItsButtonsUnderlinedLetters) {
  // The question as the toolkit shows it: Alt and a button's letter answer it.
  DocumentWindowFixture f;
  TempDir dir;
  const std::string path = WriteBmp(dir, "keep.bmp", SolidImage(8, 8, 9, 9, 9));
  const auto before = testing_support::ReadFileBytes(path);
  struct Case {
    wxChar letter;
    bool saved;
  } cases[] = {{'n', false}, {'y', true}};
  for (const auto& c : cases) {
    CPictoravellDoc* doc = OpenImageDocument(path);
    ASSERT_TRUE(doc);
    PumpFor(30);
    f.Command(ID_INVERT_COLORS);
    ASSERT_TRUE(doc->IsModified());
    // Notes the question as it opens and lets the toolkit show it.
    struct Watch : wxModalDialogHook {
      bool asked = false;
      int Enter(wxDialog* dialog) override {
        asked = asked || dynamic_cast<wxMessageDialog*>(dialog);
        return wxID_NONE;
      }
      void Exit(wxDialog*) override {}
    } watch;
    watch.Register();
    wxTimer answer;
    answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!watch.asked) return;
      answer.Stop();
      wxUIActionSimulator sim;
      sim.Char(c.letter, wxMOD_ALT);
    });
    answer.Start(200);
    f.Command(ID_FILE_CLOSE);
    answer.Stop();
    watch.Unregister();
    EXPECT_TRUE(watch.asked);
    EXPECT_TRUE(PumpUntil([&] { return OpenDocuments(f) == 0; }, 2000)) << static_cast<char>(c.letter);
    EXPECT_EQ(testing_support::ReadFileBytes(path) != before, c.saved) << static_cast<char>(c.letter);
  }
}


// A name without a place to break it (250 characters): its tab, the save
// question of Close and of Close All, and the line that says why it cannot
// be saved show it shortened in the middle, so the buttons and the cause stay
// in sight.
TEST(ClosingAll, ALongNameIsShortenedOnItsTabInTheQuestionAndInTheFailure) {
  DocumentWindowFixture f;
  f.frame->SetSize(testing_support::ScreenRect().GetSize());
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "locked";
  std::filesystem::create_directory(folder);
  const std::string name = "IMG" + std::string(243, '0') + ".png";
  const std::string path = WriteBmp(dir, "locked/" + name, SolidImage(8, 8, 9, 9, 9));
  CPictoravellDoc* doc = OpenImageDocument(path);
  ASSERT_TRUE(doc);
  f.Command(ID_INVERT_COLORS);
  ASSERT_TRUE(doc->IsModified());
  PumpFor(50);
  const wxString tab = f.frame->GetDocumentTabs()->GetPageText(0);
  EXPECT_LE(tab.length(), 50u) << tab;
  EXPECT_TRUE(tab.StartsWith("IMG000")) << tab;
  EXPECT_TRUE(tab.EndsWith("0.png *")) << tab;
  EXPECT_NE(tab.Find(wxString::FromUTF8("\u2026")), wxNOT_FOUND) << tab;

  // The save that fails: its line in the pane ends with its cause.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  f.Command(ID_FILE_SAVE);
  ::chmod(folder.c_str(), 0755);
  EXPECT_TRUE(doc->IsModified());
  CMessagePane* pane = f.frame->GetMessagePane();
  ASSERT_GT(pane->GetCount(), 0);
  const std::string line = pane->GetMessageText(pane->GetCount() - 1);
  EXPECT_NE(line.find("0.png: no permission."), std::string::npos) << line;
  {
    wxClientDC dc(pane);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    EXPECT_LE(dc.GetTextExtent(ShownText(line)).x + 22, pane->GetListInnerRect().width) << line;
  }

  // The question, from Close All and from Close: on the screen, name shortened.
  for (const int command : {int(ID_CLOSE_ALL), int(ID_FILE_CLOSE)}) {
    SCOPED_TRACE(command);
    wxRect question;
    std::string message;
    {
      testing_support::DialogScript script;
      script.Run([&](wxDialog& box) {
        message = dynamic_cast<wxMessageDialog&>(box).GetMessage().utf8_string();
        question = testing_support::ShownWindowRect(box.GetTitle().utf8_string());
        testing_support::AnswerToolkitBox(box, -6 /* GTK_RESPONSE_CANCEL */);
      });
      f.Command(command);
    }
    EXPECT_EQ(message.rfind("Do you want to save changes to IMG000", 0), 0u) << message;
    EXPECT_LE(message.size(), 100u) << message;
    EXPECT_FALSE(question.IsEmpty());
    EXPECT_TRUE(testing_support::ScreenRect().Contains(question))
        << question.x << "," << question.y << " " << question.width << "x" << question.height;
    EXPECT_EQ(OpenDocuments(f), 1);
    EXPECT_TRUE(doc->IsModified());
  }
}

}  // namespace
