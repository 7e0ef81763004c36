// Tests of the undo file: the cache folder in a fresh temporary folder
// ($XDG_CACHE_HOME) while a test runs, and the undo budget and the spill
// worker's queue limit back to the setting afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/model/ImageDocModel.h"
#include "editor/model/UndoSpill.h"
#include "editor/model/UndoStep.h"
#include "tests/support/TestSupport.h"

namespace editor_testing {

// Files and folders below folder (0 when it does not exist).
inline size_t EntriesIn(const std::filesystem::path& folder) {
  size_t count = 0;
  if (!std::filesystem::exists(folder)) return 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::recursive_directory_iterator(folder)) ++count;
  return count;
}

// Undoes back to the first state and redoes to the last, twice, checking
// the first frame's bytes at every step: states[i] is the picture after the
// i-th change of a single-frame document.
inline void WalkTheHistoryTwice(CImageDocModel& doc, const std::vector<CRasterImage>& states) {
  for (int round = 0; round < 2; ++round) {
    for (int i = static_cast<int>(states.size()) - 2; i >= 0; --i) {
      ASSERT_TRUE(doc.CanUndo());
      doc.Undo();
      EXPECT_TRUE(SameImageBytes(doc.GetFrames()[0].m_image, states[static_cast<size_t>(i)])) << i;
    }
    for (size_t i = 1; i < states.size(); ++i) {
      doc.Redo();
      EXPECT_TRUE(SameImageBytes(doc.GetFrames()[0].m_image, states[i])) << i;
    }
  }
}

class UndoCacheFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CACHE_HOME")) m_old = old, m_hadOld = true;
    setenv("XDG_CACHE_HOME", m_cache.path().c_str(), 1);
  }
  void TearDown() override {
    SetUndoMemoryBudget(0);
    SetUndoQueueLimit(0);
    if (m_hadOld)
      setenv("XDG_CACHE_HOME", m_old.c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
  }
  // Where the program keeps its undo file.
  std::filesystem::path Folder() const { return m_cache.path() / "pictoravell"; }

 private:
  testing_support::TempDir m_cache;
  std::string m_old;
  bool m_hadOld = false;
};

}  // namespace editor_testing
