#pragma once
// Driving the toolkit's file chooser from window tests.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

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
inline bool SelectAllFiles(wxFileDialog& chooser, size_t count, wxArrayString& paths) {
  chooser.Raise();
  wxUIActionSimulator sim;
  return PumpUntil(
      [&] {
        sim.Char('a', wxMOD_CONTROL);
        PumpFor(30);
        chooser.GetPaths(paths);
        return paths.size() >= count;
      },
      5000);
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

}  // namespace testing_support
