#pragma once
// Driving the toolkit's file chooser from window tests.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/PathText.h"
#include "tests/support/WxTestSupport.h"

namespace testing_support {

// Presses a dialog's OK button as a click does.
inline void PressOk(wxDialog& d) {
  wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
  ok.SetEventObject(&d);
  d.GetEventHandler()->ProcessEvent(ok);
}

// In an open chooser: raised, then Ctrl+A in its file list, again until it
// hands over at least `count` paths or 5 s pass (the list fills in the
// background). Whether it did; `paths` holds what it handed over last.
inline bool SelectAllUntil(wxFileDialog& chooser, const std::function<bool()>& handedOver) {
  chooser.Raise();
  wxUIActionSimulator sim;
  return PumpUntil(
      [&] {
        sim.Char('a', wxMOD_CONTROL);
        PumpFor(30);
        return handedOver();
      },
      5000);
}
inline bool SelectAllFiles(wxFileDialog& chooser, size_t count, wxArrayString& paths) {
  return SelectAllUntil(chooser, [&] {
    chooser.GetPaths(paths);
    return paths.size() >= count;
  });
}
// The same, with the paths as the chooser hands them over (ChosenPaths: the
// file system's bytes, also of names that are not UTF-8).
inline bool SelectAllFiles(wxFileDialog& chooser, size_t count, std::vector<std::string>& paths) {
  return SelectAllUntil(chooser, [&] {
    paths = ChosenPaths(chooser);
    return paths.size() >= count;
  });
}

// In a folder chooser: goes to the folder (bytes, as a user's clicks take
// it there) and presses OK once the chooser would hand it over. The
// chooser's title.
inline std::string ChooseFolder(wxDialog& d, const std::string& folder) {
  auto& chooser = dynamic_cast<wxDirDialog&>(d);
  const std::string title = chooser.GetMessage().utf8_string();
  EXPECT_TRUE(ShowChooserFolder(chooser, folder));
  EXPECT_TRUE(PumpUntil([&] { return ChosenFolder(chooser) == folder; }, 5000)) << ChosenFolder(chooser);
  PressOk(d);
  return title;
}

// A typed name starts the chooser's location completion, a 300 ms GTK timer
// over a folder loaded in the background. A chooser closed before it runs
// leaves the timer behind, and it fires on the destroyed completion list in
// whichever test runs the event loop next (gtk_tree_view criticals). A test
// that types a name lets the completion run before it closes the chooser.
inline void LetNameCompletionRun() { PumpFor(600); }

// In a save chooser: goes to the folder, picks the filter (1-based, as
// listed), types the name and presses OK. The name is typed last: picking a
// type changes the extension of the name in the field.
inline void TypeSaveName(wxDialog& d, const std::filesystem::path& folder, const std::string& name,
                         int filterIndex) {
  auto& chooser = dynamic_cast<wxFileDialog&>(d);
  chooser.SetDirectory(folder.string());
  // The chooser changes folders in the background, and a file it selects
  // as the folder loads puts that file's name in the field: the name is
  // typed once the folder is shown.
  EXPECT_TRUE(PumpUntil([&] { return chooser.GetDirectory() == folder.string(); }, 3000)) << chooser.GetDirectory();
  LetNameCompletionRun();
  chooser.SetFilterIndex(filterIndex - 1);
  chooser.SetFilename(name);
  EXPECT_TRUE(PumpUntil([&] { return chooser.GetPath() == (folder / name).string(); }, 3000)) << chooser.GetPath();
  LetNameCompletionRun();
  PressOk(d);
}

// In a save chooser: the default path. Once the chooser would hand over
// `expected` (the folder it shows and the name it proposes, as bytes), Return
// as a user presses it. True when the chooser then closed; else the test
// fails and the chooser is cancelled.
inline bool ReturnOnProposed(wxDialog& d, const std::string& expected) {
  auto& chooser = dynamic_cast<wxFileDialog&>(d);
  EXPECT_TRUE(PumpUntil([&] { return ChosenPaths(chooser) == std::vector<std::string>{expected}; }, 5000))
      << (ChosenPaths(chooser).empty() ? std::string("(nothing)") : ChosenPaths(chooser).front());
  LetNameCompletionRun();
  d.Raise();
  wxUIActionSimulator sim;
  sim.Char(WXK_RETURN);
  if (PumpUntil([&] { return !d.IsModal(); }, 3000)) return true;
  ADD_FAILURE() << "Return did not close the chooser";
  d.EndModal(wxID_CANCEL);
  return false;
}

}  // namespace testing_support
