// A photograph stored lying down with EXIF Orientation 6 opens upright in
// View & Edit.

#include <gtest/gtest.h>

#include "editor/PictoravellDoc.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

TEST(OrientedPhoto, OpensUprightInViewAndEdit) {
  REQUIRE_TOOL("convert");
  REQUIRE_TOOL("exiftool");
  editor_testing::DocumentWindowFixture f;
  TempDir dir;
  const std::string path = (dir.path() / "portrait.jpg").string();
  // Shown 240 x 320 with red on top; stored 320 x 240 with red on the left.
  ASSERT_EQ(RunCommand("convert -size 240x320 xc:blue -fill red -draw 'rectangle 0,0 239,100' -rotate -90 " +
                       ShellQuote(path)),
            0);
  ASSERT_EQ(RunCommand("exiftool -q -overwrite_original -n -Orientation=6 " + ShellQuote(path)), 0);
  auto* doc = dynamic_cast<CPictoravellDoc*>(f.manager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT));
  ASSERT_TRUE(doc);
  const CRasterImage& image = doc->GetCurrentFrame()->m_image;
  ASSERT_EQ(image.GetWidth(), 240);
  ASSERT_EQ(image.GetHeight(), 320);
  EXPECT_GT(image.GetRow(10)[3 * 120], 200);       // red on top
  EXPECT_GT(image.GetRow(300)[3 * 120 + 2], 200);  // blue below
}

}  // namespace
