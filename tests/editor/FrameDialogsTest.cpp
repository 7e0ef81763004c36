// The Loop, Duplicate Frame and Frame Optimization dialogs, driven through
// the modal-dialog hook: what they show, what they refuse with which
// message, what they give back and store.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>

#include "base/Profile.h"
#include "editor/DuplicateFrameDialog.h"
#include "editor/FrameOptimizationDialog.h"
#include "editor/LoopCountDialog.h"
#include "shell/ModalDialog.h"
#include "tests/support/WxDialogScript.h"
#include "tests/support/WxTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

namespace {

using editor_testing::Control;
using editor_testing::ScopedStore;

// SetValue alone raises no wxEVT_RADIOBUTTON, so the event is sent by hand for the dialog's
// handlers to see the click, as a user's click would.
void ClickRadio(wxDialog& d, int id) {
  auto* radio = Control<wxRadioButton>(d, id);
  radio->SetValue(true);
  wxCommandEvent click(wxEVT_RADIOBUTTON, id);
  click.SetEventObject(radio);
  radio->ProcessWindowEvent(click);
}

// The checked state is put in the event's int as well, so a handler that reads the state from the
// event sees the new value.
void ClickCheck(wxDialog& d, int id, bool value) {
  auto* box = Control<wxCheckBox>(d, id);
  box->SetValue(value);
  wxCommandEvent click(wxEVT_CHECKBOX, id);
  click.SetEventObject(box);
  click.SetInt(value ? 1 : 0);
  box->ProcessWindowEvent(click);
}

// Each row is typed text, whether the edit counts as empty, the parsed value, whether the edit
// must be rewritten, and the text to show; the last three are checked only for non-empty text.
// Digits are read up to the first other character and clamped, so "12a" gives 12 and is shown as
// "12", "70000" becomes 65535, and "007" gives 7 with no rewrite, while "a" and "3 " are rewritten
// to "0" and "3".
TEST(LoopCountDialog, TheEditReadsLeadingDigitsUpTo65535) {
  struct Case {
    const char* text;
    bool empty;
    unsigned value;
    bool rewrite;
    const char* shown;
  } cases[] = {
      {"", true, 0, false, ""},         {"12", false, 12, false, ""},       {"12a", false, 12, true, "12"},
      {"70000", false, 65535, true, "65535"}, {"65535", false, 65535, false, ""}, {"007", false, 7, false, ""},
      {"a", false, 0, true, "0"},       {"99999999999", false, 65535, true, "65535"}, {"3 ", false, 3, true, "3"},
  };
  for (const Case& c : cases) {
    const LOOP_COUNT_EDIT edit = ParseLoopCountText(c.text);
    EXPECT_EQ(edit.empty, c.empty) << c.text;
    // Empty text yields no value, so only the flag is compared.
    if (c.empty) continue;
    EXPECT_EQ(edit.value, c.value) << c.text;
    EXPECT_EQ(edit.rewrite, c.rewrite) << c.text;
    // Text that needs no rewrite is expected to carry an empty replacement string.
    EXPECT_EQ(edit.text, c.shown) << c.text;
  }
}

// Each block installs its own hook in a nested scope, so only one hook is live while each dialog
// runs; the hook's returned id stands for the button that closed the dialog.
TEST(LoopCountDialog, RadioButtonsEditAndOkFollowTheValue) {
  // Opened on 65535: Forever, 65535 shown, the edit disabled; Cancel keeps the value.
  {
    CModalDialogHook hook([](wxDialog& d) -> int {
      EXPECT_EQ(d.GetId(), IDD_LOOP_COUNT);
      EXPECT_EQ(d.GetTitle(), "Loop");
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_LOOP_COUNT_FOREVER)->GetValue());
      auto* edit = Control<wxTextCtrl>(d, IDC_LOOP_COUNT_EDIT);
      EXPECT_EQ(edit->GetValue(), "65535");
      EXPECT_FALSE(edit->IsEnabled());
      // Choosing None writes 0 into the edit while it stays disabled.
      ClickRadio(d, IDC_LOOP_COUNT_NONE);
      EXPECT_EQ(edit->GetValue(), "0");
      // Cancel must leave the caller's value untouched even though None was chosen.
      return wxID_CANCEL;
    });
    uint16_t value = 65535;
    EXPECT_FALSE(RunLoopCountDialog(nullptr, value));
    EXPECT_EQ(value, 65535);
  }
  // Opened on 3: the count's button and the edit; typing follows the edit's rules.
  {
    CModalDialogHook hook([](wxDialog& d) -> int {
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_LOOP_COUNT_TIMES)->GetValue());
      auto* edit = Control<wxTextCtrl>(d, IDC_LOOP_COUNT_EDIT);
      wxWindow* ok = d.FindWindow(wxID_OK);
      EXPECT_TRUE(edit->IsEnabled());
      EXPECT_EQ(edit->GetValue(), "3");
      // SetValue raises a text event, so the dialog rewrites the edit at once by the parsing rules
      // tested above.
      edit->SetValue("12a");
      EXPECT_EQ(edit->GetValue(), "12");
      edit->SetValue("70000");
      EXPECT_EQ(edit->GetValue(), "65535");
      edit->SetValue("");
      // An empty count cannot be accepted, so OK turns off until a digit is typed again.
      EXPECT_FALSE(ok->IsEnabled());
      edit->SetValue("9");
      EXPECT_TRUE(ok->IsEnabled());
      return wxID_OK;
    });
    uint16_t value = 3;
    EXPECT_TRUE(RunLoopCountDialog(nullptr, value));
    // The value returned is the last text in the edit, not the value the dialog opened on.
    EXPECT_EQ(value, 9);
  }
  // Opened on none: Forever gives 65535; an emptied edit leaves OK off until None.
  {
    CModalDialogHook hook([](wxDialog& d) -> int {
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_LOOP_COUNT_NONE)->GetValue());
      auto* edit = Control<wxTextCtrl>(d, IDC_LOOP_COUNT_EDIT);
      EXPECT_FALSE(edit->IsEnabled());
      ClickRadio(d, IDC_LOOP_COUNT_TIMES);
      EXPECT_TRUE(edit->IsEnabled());
      edit->SetValue("");
      EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
      // Forever needs no count, so it turns OK back on although the edit was left empty, and it
      // fills the edit with 65535.
      ClickRadio(d, IDC_LOOP_COUNT_FOREVER);
      EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
      EXPECT_EQ(edit->GetValue(), "65535");
      EXPECT_FALSE(edit->IsEnabled());
      return wxID_OK;
    });
    uint16_t value = 0;
    EXPECT_TRUE(RunLoopCountDialog(nullptr, value));
    EXPECT_EQ(value, 65535);
  }
}

TEST(LoopCountDialog, ARewrittenNumberIsSelected) {
  // The selection is made once the toolkit has placed its caret, so the
  // check waits for the dialog's queued calls.
  for (const char* typed : {"12a", "70000"}) {
    // These locals are written by the queued call, which runs inside the dialog's modal loop,
    // before RunLoopCountDialog returns.
    long from = -1, to = -1;
    wxString shown;
    testing_support::DialogScript script;
    script.Run([&](wxDialog& d) {
      auto* edit = Control<wxTextCtrl>(d, IDC_LOOP_COUNT_EDIT);
      edit->SetValue(typed);
      // A selection made straight after SetValue could be undone when the toolkit places its
      // caret, so it is read only after the dialog's own queued calls have run.
      d.CallAfter([&, edit, dialog = &d] {
        edit->GetSelection(&from, &to);
        shown = edit->GetValue();
        dialog->EndModal(wxID_OK);
      });
    });
    uint16_t value = 3;
    EXPECT_TRUE(RunLoopCountDialog(nullptr, value)) << typed;
    EXPECT_EQ(shown, typed == std::string("12a") ? "12" : "65535");
    EXPECT_EQ(value, typed == std::string("12a") ? 12 : 65535);
    EXPECT_EQ(from, 0) << typed;
    // The whole rewritten text is selected: for "70000" the edit shows "65535" and the selection
    // runs from 0 to 5.
    EXPECT_EQ(to, static_cast<long>(shown.length())) << typed;
  }
}

TEST(DuplicateFrameDialog, ANumberOutside0To1000IsRefusedWithTheMessage) {
  for (const char* text : {"1001", "-1", "x", "", "2.5"}) {
    testing_support::DialogScript script;
    // The script's steps follow the order the dialogs open: first the Duplicate Frame dialog,
    // which the hook below handles, then the message box, answered with OK.
    script.Run([](wxDialog&) {});  // the dialog itself, driven by the hook
    script.Answer(wxID_OK);        // the refusal
    CModalDialogHook hook([&](wxDialog& d) -> int {
      EXPECT_EQ(d.GetId(), IDD_DUPLICATE_FRAME);
      EXPECT_EQ(d.GetTitle(), "Duplicate Frame");
      auto* edit = Control<wxTextCtrl>(d, IDC_DUPLICATE_FRAME_COUNT);
      EXPECT_EQ(edit->GetValue(), "0");
      edit->SetValue(text);
      return wxID_OK;
    });
    // A refused entry gives a count of 0, and exactly one message must have been shown.
    EXPECT_EQ(RunDuplicateFrameDialog(nullptr), 0) << text;
    ASSERT_EQ(script.messages().size(), 1u) << text;
    EXPECT_EQ(script.messages()[0], "Please enter an integer between 0 and 1000.");
  }
  for (const char* text : {"0", "1", "1000"}) {
    CModalDialogHook hook([&](wxDialog& d) -> int {
      Control<wxTextCtrl>(d, IDC_DUPLICATE_FRAME_COUNT)->SetValue(text);
      return wxID_OK;
    });
    // Each accepted text is a plain integer, so std::stoi gives the count the dialog must return.
    EXPECT_EQ(RunDuplicateFrameDialog(nullptr), std::stoi(text));
  }
  CModalDialogHook hook([](wxDialog& d) -> int {
    Control<wxTextCtrl>(d, IDC_DUPLICATE_FRAME_COUNT)->SetValue("5");
    return wxID_CANCEL;
  });
  // Cancel gives 0 whatever was typed.
  EXPECT_EQ(RunDuplicateFrameDialog(nullptr), 0);
}

TEST(DuplicateFrameDialog, OpensInItsFieldSoThatTypingTwoAndReturnDuplicatesTwice) {
  // The simulated keys go to whichever window holds the focus, so a real frame must be shown on
  // screen as the dialog's parent before any key is sent.
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Frames", wxPoint(0, 0), wxSize(400, 300));
  frame->Show();
  testing_support::PumpUntil([&] { return frame->IsShownOnScreen(); });
  bool focused = false, closedByReturn = false;
  testing_support::DialogScript script;
  script.Run([&](wxDialog& d) {
    auto* edit = Control<wxTextCtrl>(d, IDC_DUPLICATE_FRAME_COUNT);
    // Nothing here moves the focus: the dialog must have put it there.
    focused = testing_support::PumpUntil([&] { return wxWindow::FindFocus() == edit; }, 2000);
    wxUIActionSimulator sim;
    sim.Char('2');
    // Waiting until the '2' has arrived keeps Return from being handled before the digit is in the
    // edit.
    testing_support::PumpUntil([&] { return edit->GetValue() == "2"; }, 2000);
    sim.Char(WXK_RETURN);
    closedByReturn = testing_support::PumpUntil([&] { return !d.IsModal(); }, 2000);
    // If Return did not close the dialog, it is closed here so the test fails on the flag instead
    // of hanging.
    if (!closedByReturn) d.EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(RunDuplicateFrameDialog(frame), 2);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(closedByReturn);
  frame->Destroy();
  // Destroy is deferred, so events are pumped briefly to let the frame actually go before the next
  // test.
  testing_support::PumpFor(50);
}

TEST(FrameOptimizationDialog, StoresItsChoicesAndGivesMethod0WithoutReducing) {
  // The three blocks share this store, so each block reads what the block before it wrote.
  ScopedStore store;
  // No settings: the caller's defaults (differencing, global palette).
  {
    CModalDialogHook hook([](wxDialog& d) -> int {
      EXPECT_EQ(d.GetId(), IDD_FRAME_OPTIMIZATION);
      EXPECT_EQ(d.GetTitle(), "Frame Optimization");
      EXPECT_TRUE(Control<wxCheckBox>(d, IDC_OPTIMIZE_GLOBAL_PALETTE)->GetValue());
      EXPECT_TRUE(Control<wxCheckBox>(d, IDC_OPTIMIZE_REDUCE_PIXELS)->GetValue());
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_OPTIMIZE_DIFFERENCING)->GetValue());
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_OPTIMIZE_BOUNDING_RECT)->IsEnabled());
      return wxID_CANCEL;
    });
    FRAME_OPTIMIZATION_VALUES values;
    EXPECT_FALSE(RunFrameOptimizationDialog(nullptr, values));
    EXPECT_EQ(GetProfileInt("Optimization Option", "Optimize Method", -1), -1);  // Cancel stores nothing
  }
  // A stored method other than 1 becomes 2; turning reduce off disables the
  // methods and gives method 0 whatever is selected.
  WriteProfileInt("Optimization Option", "Optimize Method", 5);
  // With this stored 0 the Global Palette box must open unchecked, as checked below.
  WriteProfileInt("Optimization Option", "Use Global Palette", 0);
  {
    CModalDialogHook hook([](wxDialog& d) -> int {
      // The stored method 5 is not 1, so it opens as bounding rectangle, method 2.
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_OPTIMIZE_BOUNDING_RECT)->GetValue());
      EXPECT_FALSE(Control<wxCheckBox>(d, IDC_OPTIMIZE_GLOBAL_PALETTE)->GetValue());
      ClickCheck(d, IDC_OPTIMIZE_REDUCE_PIXELS, false);
      EXPECT_FALSE(Control<wxRadioButton>(d, IDC_OPTIMIZE_DIFFERENCING)->IsEnabled());
      EXPECT_FALSE(Control<wxRadioButton>(d, IDC_OPTIMIZE_BOUNDING_RECT)->IsEnabled());
      return wxID_OK;
    });
    FRAME_OPTIMIZATION_VALUES values;
    ASSERT_TRUE(RunFrameOptimizationDialog(nullptr, values));
    // With reduce off the result is method 0 even though bounding rectangle is still selected.
    EXPECT_EQ(values.method, 0);
    EXPECT_FALSE(values.globalPalette);
    EXPECT_EQ(GetProfileInt("Optimization Option", "Reduce Pixel Count", -1), 0);
    // The stored method keeps the selected button's number, 2, not the 0 given back to the caller,
    // so the choice returns once reduce is turned on again.
    EXPECT_EQ(GetProfileInt("Optimization Option", "Optimize Method", -1), 2);
    EXPECT_EQ(GetProfileInt("Optimization Option", "Use Global Palette", -1), 0);
  }
  // Reduce on again: the methods come back; differencing is method 1.
  {
    CModalDialogHook hook([](wxDialog& d) -> int {
      // The dialog opens from the values the last block stored: reduce off, and so the methods
      // disabled.
      EXPECT_FALSE(Control<wxCheckBox>(d, IDC_OPTIMIZE_REDUCE_PIXELS)->GetValue());
      EXPECT_FALSE(Control<wxRadioButton>(d, IDC_OPTIMIZE_DIFFERENCING)->IsEnabled());
      ClickCheck(d, IDC_OPTIMIZE_REDUCE_PIXELS, true);
      EXPECT_TRUE(Control<wxRadioButton>(d, IDC_OPTIMIZE_DIFFERENCING)->IsEnabled());
      ClickRadio(d, IDC_OPTIMIZE_DIFFERENCING);
      ClickCheck(d, IDC_OPTIMIZE_GLOBAL_PALETTE, true);
      return wxID_OK;
    });
    FRAME_OPTIMIZATION_VALUES values;
    ASSERT_TRUE(RunFrameOptimizationDialog(nullptr, values));
    // Differencing is method 1 and is stored as such, along with reduce and global palette now on.
    EXPECT_EQ(values.method, 1);
    EXPECT_TRUE(values.globalPalette);
    EXPECT_EQ(GetProfileInt("Optimization Option", "Reduce Pixel Count", -1), 1);
    EXPECT_EQ(GetProfileInt("Optimization Option", "Optimize Method", -1), 1);
    EXPECT_EQ(GetProfileInt("Optimization Option", "Use Global Palette", -1), 1);
  }
}

}  // namespace
