// Text fields keep their editing keys in every mode of the main window: the
// mode's accelerators (Select All, Copy, Paste, Undo, Crop, the frame steps)
// act only when the focus is outside a text field.

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "resources/CommandIds.h"
#include "shell/MainFrame.h"
#include "shell/TextFieldKeys.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

using shell_testing::FrameFixture;
using testing_support::PumpFor;
using testing_support::PumpUntil;

TEST(TextFieldKeys, EditingKeysAndTheModesOwn) {
  struct Case {
    int key, modifiers;
    bool editing;
  };
  const Case cases[] = {
      {'A', wxMOD_CONTROL, true},       {'C', wxMOD_CONTROL, true},         {'X', wxMOD_CONTROL, true},
      {'V', wxMOD_CONTROL, true},       {'Z', wxMOD_CONTROL, true},         {'Z', wxMOD_CONTROL | wxMOD_SHIFT, true},
      {'Y', wxMOD_CONTROL, true},       {WXK_DELETE, wxMOD_NONE, true},     {WXK_DELETE, wxMOD_CONTROL, true},
      {WXK_BACK, wxMOD_NONE, true},     {WXK_LEFT, wxMOD_CONTROL, true},    {WXK_RIGHT, wxMOD_SHIFT, true},
      {WXK_HOME, wxMOD_NONE, true},     {WXK_INSERT, wxMOD_SHIFT, true},    {'a', wxMOD_NONE, true},
      {'A', wxMOD_SHIFT, true},         {WXK_RETURN, wxMOD_NONE, true},     {WXK_F5, wxMOD_NONE, false},
      {WXK_F2, wxMOD_NONE, false},      {WXK_ESCAPE, wxMOD_NONE, false},    {'Q', wxMOD_CONTROL, false},
      {'W', wxMOD_CONTROL, false},      {'=', wxMOD_CONTROL, false},        {WXK_LEFT, wxMOD_ALT, false},
      {'`', wxMOD_CONTROL, false},      {WXK_TAB, wxMOD_CONTROL, false},    {'D', wxMOD_CONTROL, false},
      {WXK_TAB, wxMOD_NONE, false},     {WXK_TAB, wxMOD_SHIFT, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsTextEditingKey(c.key, c.modifiers), c.editing) << c.key << " " << c.modifiers;

  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "fields");
  wxArrayString items;
  items.Add("one");
  EXPECT_TRUE(IsTextFieldWindow(new wxTextCtrl(frame, wxID_ANY)));
  EXPECT_TRUE(IsTextFieldWindow(new wxComboBox(frame, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, items)));
  EXPECT_TRUE(IsTextFieldWindow(new wxSpinCtrl(frame, wxID_ANY)));
  EXPECT_FALSE(IsTextFieldWindow(
      new wxComboBox(frame, wxID_ANY, "one", wxDefaultPosition, wxDefaultSize, items, wxCB_READONLY)));
  EXPECT_FALSE(IsTextFieldWindow(new wxChoice(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, items)));
  EXPECT_FALSE(IsTextFieldWindow(frame));
  EXPECT_FALSE(IsTextFieldWindow(nullptr));
  frame->Destroy();
}

// A field of the main window in each mode: the keys edit its text and no
// command reaches the frame; outside the field the same keys are commands.
TEST(TextFieldKeys, FieldsOfTheMainWindowKeepTheirKeysInEveryMode) {
  FrameFixture f;
  std::vector<int> commands;
  f.frame->Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
    commands.push_back(event.GetId());
    event.Skip();
  });
  auto* field = new wxTextCtrl(f.frame, wxID_ANY, "", wxPoint(10, 10), wxSize(200, -1));
  field->Raise();
  wxUIActionSimulator sim;
  struct Mode {
    int mode;
    const char* name;
  };
  for (const Mode m : {Mode{MODE_VIEW_EDIT, "View and Edit"}, Mode{MODE_BROWSE, "Browse"},
                       Mode{MODE_PRINT_PREVIEW, "Print Preview"}, Mode{MODE_EFFECT, "Effect"}}) {
    if (m.mode == MODE_EFFECT)
      ASSERT_TRUE(f.frame->SetMode(MODE_VIEW_EDIT) && f.frame->EnterEffectMode("Test", nullptr, nullptr));
    else
      ASSERT_TRUE(f.frame->SetMode(m.mode)) << m.name;
    PumpFor(50);
    commands.clear();
    field->ChangeValue("alpha beta");
    field->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; })) << m.name;
    field->SetInsertionPointEnd();
    sim.Char('a', wxMOD_CONTROL);  // all of it
    sim.Char('x', wxMOD_CONTROL);  // cut: empty
    sim.Char('v', wxMOD_CONTROL);  // back again
    sim.Char('v', wxMOD_CONTROL);  // twice
    sim.Char(WXK_LEFT, wxMOD_CONTROL);
    sim.Char(WXK_DELETE, wxMOD_CONTROL);
    sim.Char('z', wxMOD_CONTROL);
    EXPECT_TRUE(PumpUntil([&] { return field->GetValue() == "alpha betaalpha "; }, 3000))
        << m.name << ": " << field->GetValue();
    PumpFor(100);
    EXPECT_TRUE(commands.empty()) << m.name << ": " << (commands.empty() ? 0 : commands[0]);
    if (m.mode == MODE_EFFECT) f.frame->LeaveEffectMode();
  }
  // A key the field does not own stays the window's: Ctrl+` goes to Browse
  // from inside the field.
  f.frame->SetMode(MODE_VIEW_EDIT);
  commands.clear();
  field->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }));
  sim.Char('`', wxMOD_CONTROL);
  EXPECT_TRUE(PumpUntil([&] { return !commands.empty(); }, 3000));
  if (!commands.empty()) {
    EXPECT_EQ(commands[0], ID_BROWSE_PHOTOS);
  }
}

}  // namespace
