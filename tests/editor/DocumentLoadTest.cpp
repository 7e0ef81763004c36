// Reading files into documents, the kinds of new documents, and saving.

#include <gtest/gtest.h>

#include "base/MessageReport.h"
#include "base/StatusStack.h"
#include "editor/PictoravellDoc.h"
#include "formats/ImageFile.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/support/DamagedPictureFiles.h"
#include "tests/support/DamagedPictures.h"
#include "tests/support/ManyPageTiff.h"

#include <filesystem>

namespace {

using namespace editor_testing;
using testing_support::RecordingMessageSink;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

// NormalizeLineEnds turns each lone LF into CRLF and leaves existing CRLF pairs alone, so "a\r\n"
// is not doubled. A lone CR is not taken as a line end and stays, and an empty string stays empty.
TEST(DocumentLoad, CommentLineEndsBecomeCrLf) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"one\ntwo\r\nthree", "one\r\ntwo\r\nthree"},
      {"a\r\n", "a\r\n"},
      {"a\n\n", "a\r\n\r\n"},
      {"no end", "no end"},
      {"cr\ronly", "cr\ronly"},
      {"", ""},
  };
  // The input is streamed on failure because all cases share one expectation, and it tells which
  // case failed.
  for (const auto& c : cases) EXPECT_EQ(CPictoravellDoc::NormalizeLineEnds(c.in), c.out) << c.in;
}

// Files of every supported format written by ImageMagick open with the
// picture's size and pixels.
TEST(DocumentLoad, OpensEveryFormatWrittenByImageMagick) {
  // Every file below is produced by convert, so the test depends on that tool.
  REQUIRE_TOOL("convert");
  TempDir dir;
  const auto source = dir.path() / "source.ppm";
  ASSERT_EQ(RunCommand("convert -size 37x23 gradient:red-blue -depth 8 " + ShellQuote(source.string())), 0);
  // The PPM that convert wrote is read back as the reference, so each format is compared against
  // the same 37x23 pixels.
  const CRasterImage expected = testing_support::ReadPnm(source);
  struct Case {
    const char* name;
    const char* options;
    int tolerance;
  } cases[] = {{"p.bmp", "", 0},         {"p.gif", "", 40},        {"p.png", "", 0},
               {"p.jpg", "-quality 95", 24}, {"p.tif", "-compress none", 0}, {"p.tga", "-orient TopLeft", 0},
               {"p.pcx", "", 0},         {"p.pct", "", 0}};
  // Each case converts the reference into one format, loads it into a fresh document and checks
  // the size, a single frame, the pixels within the tolerance, and a built thumbnail. The
  // tolerance is zero for the lossless cases; GIF and JPEG get 40 and 24 because palette reduction
  // and lossy compression change the gradient.
  for (const auto& c : cases) {
    const auto path = (dir.path() / c.name).string();
    ASSERT_EQ(RunCommand("convert " + ShellQuote(source.string()) + " " + c.options + " " + ShellQuote(path)), 0)
        << c.name;
    CPictoravellDoc doc;
    ASSERT_TRUE(doc.LoadImageFile(path)) << c.name;
    int16_t w, h;
    doc.GetCanvasSize(w, h);
    EXPECT_EQ(w, 37) << c.name;
    EXPECT_EQ(h, 23) << c.name;
    ASSERT_EQ(doc.GetFrameCount(), 1) << c.name;
    // CompareRgb returns an empty string on a match, so any other result is the mismatch text that
    // the expectation prints.
    EXPECT_EQ(testing_support::CompareRgb(testing_support::ToRgb(doc.GetFrames()[0].m_image), expected, c.tolerance),
              "")
        << c.name;
    EXPECT_FALSE(doc.GetThumbnail().IsEmpty()) << c.name;
  }
}

TEST(DocumentLoad, AFileTheReaderRejectsIsReportedAndLeavesTheDocument) {
  TempDir dir;
  const auto bad = dir.path() / "broken.bmp";
  // The file holds only five bytes, too few for the reader to accept.
  testing_support::WriteFileBytes(bad, {'B', 'M', 1, 2, 3});
  CPictoravellDoc doc;
  // The document gets one 3x3 frame first, so the test can show that a failed load keeps the
  // frames it had.
  std::vector<CAnimFrame> frames{MakeFrame(SolidImage(3, 3, 1, 2, 3))};
  doc.SetFrames(3, 3, frames, 0);
  // The sink exists before the load, and exactly one message must reach it.
  RecordingMessageSink sink;
  // The status stack is reset so that the depth checked below counts only what LoadImageFile
  // pushed and did not pop.
  ResetStatusStack();
  EXPECT_FALSE(doc.LoadImageFile(bad.string()));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  // rfind at position 0 returns 0 only when the text starts with the prefix, so the reader's cause
  // after the colon may be any text.
  EXPECT_EQ(sink.messages[0].second.rfind("Failed to open broken.bmp: ", 0), 0u) << sink.messages[0].second;
  EXPECT_EQ(doc.GetFrameCount(), 1);  // as before
  EXPECT_EQ(GetStatusDepth(), 0);     // "Reading ..." popped again
}

// A picture too large to hold, an empty file, or a file the system will not
// open, is reported with the file and the real cause, never "Not enough
// memory" or "Unknown error"; so is a PNG cut short, whose reader speaks for
// itself. A damaged picture (a TIFF cut short, a GIF whose codes break, a
// JPEG whose scan is damaged) opens with what could be read, the user told
// that it was read only in part. Each is said once.
TEST(DocumentLoad, TheMessageNamesTheFileAndTheRealCause) {
  TempDir dir;
  // A GIF whose one frame declares 65535 x 65535 pixels.
  const auto huge = dir.path() / "huge.gif";
  testing_support::WriteFileBytes(huge, {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                         0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
  // The loop appends 200-character folder names until the path holds at least 4455 characters. The
  // load must then blame the length of the name, not a missing folder.
  std::string deep = dir.path().string();
  while (deep.size() < 4455) deep += "/" + std::string(200, 'd');
  deep += "/deep.jpg";
  const std::filesystem::path scratch = dir.path() / "whole";
  std::filesystem::create_directories(scratch);
  // Each damaged picture comes from a 256x192 test picture. Only its damaged bytes are written
  // into dir under the file's name, where the cut and damaged cases look for them.
  for (const auto& file : testing_support::MakeDamagedPictureFiles(scratch, testing_support::MakeTestPicture(256, 192, 5)))
    testing_support::WriteFileBytes(dir.path() / file.name, file.damaged);
  const std::string inPart = " was read only in part (the file ends early or is damaged), so part of the picture is "
                             "missing.";
  const struct {
    std::string path;
    std::string message;
    bool opens = false;  // with a warning (else it fails with an error)
  } cases[] = {
      {huge.string(), "Failed to open huge.gif: The picture is too large: 65535 x 65535 pixels; this program holds "
                      "pictures of at most 32767 x 32767 pixels."},
      {deep, "Failed to open deep.jpg: The file name is too long."},
      {(dir.path() / "gone.png").string(), "Failed to open gone.png: The file or its folder does not exist."},
      {(dir.path() / "zero.jpg").string(), "Failed to open zero.jpg: The file is empty."},
      {(dir.path() / "huge.tif").string(), "Failed to open huge.tif: The picture is too large: 100000 x 100000 pixels; "
                                           "this program holds pictures of at most 32767 x 32767 pixels."},
      {(dir.path() / "cut.png").string(), "Failed to open cut.png: The file ends before the picture does."},
      {(dir.path() / "cut.tif").string(), "cut.tif" + inPart, true},
      {(dir.path() / "codes.gif").string(), "codes.gif" + inPart, true},
      {(dir.path() / "zeros.jpg").string(), "zeros.jpg" + inPart, true},
      // A later page of a layout that cannot be read: said for what it is.
      {(dir.path() / "pages.tif").string(),
       "pages.tif was read only in part: page 2 is a kind of TIFF that cannot be read (16-bit CMYK), so pages 2 and 3 "
       "are missing.",
       true},
  };
  // The TIFF's first page is readable and its second has 16 bits and four samples per pixel. The
  // expected warning drops pages 2 and 3, so reading stops at the first page that cannot be read.
  ASSERT_TRUE(testing_support::WriteTiffOfLayouts(
      (dir.path() / "pages.tif").string(),
      {{256, 192, 8, 3, PHOTOMETRIC_RGB}, {256, 192, 16, 4, PHOTOMETRIC_SEPARATED}, {256, 192, 8, 3, PHOTOMETRIC_RGB}}));
  // zero.jpg exists with no bytes, while gone.png is never written, so one case sees an empty file
  // and another an absent one.
  testing_support::WriteFileBytes(dir.path() / "zero.jpg", {});
  // Only a header declaring 100000 x 100000 is written, so the declared size alone must cause the
  // refusal.
  testing_support::WriteFileBytes(dir.path() / "huge.tif", testing_support::HeaderFirstTiff(100000, 100000, 1, 256, {}));
  // Every file exists before this loop. Each case gets its own document and sink, so each file
  // gives exactly one message: a warning if it opens, otherwise an error.
  for (const auto& c : cases) {
    CPictoravellDoc doc;
    RecordingMessageSink sink;
    EXPECT_EQ(doc.LoadImageFile(c.path), c.opens) << c.message;
    ASSERT_EQ(sink.messages.size(), 1u) << c.message << " / " << (sink.messages.empty() ? "" : sink.messages[0].second);
    EXPECT_EQ(sink.messages[0], std::make_pair(int(c.opens ? MESSAGE_WARNING : MESSAGE_ERROR), c.message));
    // The files that open keep the 256x192 canvas of the picture they were made from.
    if (c.opens) {
      int16_t w, h;
      doc.GetCanvasSize(w, h);
      EXPECT_EQ(w, 256) << c.message;
      EXPECT_EQ(h, 192) << c.message;
    }
  }
}

TEST(DocumentLoad, CommentIsHeldWithCrLf) {
  TempDir dir;
  CImageFileRequest request;
  // The comment goes through the real writer with mixed line ends, so the load path is tested and
  // not just NormalizeLineEnds.
  request.m_strFileName = (dir.path() / "c.png").string();
  request.m_nWidth = 2;
  request.m_nHeight = 2;
  request.m_frames.push_back(MakeFrame(SolidImage(2, 2, 5, 5, 5)));
  request.m_strComment = "first\nsecond\r\nthird";
  ASSERT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  CPictoravellDoc doc;
  ASSERT_TRUE(doc.LoadImageFile(request.m_strFileName));
  EXPECT_EQ(doc.GetComment(), "first\r\nsecond\r\nthird");
}

// --- new documents -----------------------------------------------------------------

struct NewCase {
  // These are the values the new-image prompt fills in; empty and paste are ints, and a nonzero
  // value means the flag is set.
  int16_t width, height;
  int empty, paste;
};

// OnNewDocument runs with these prompts and this kind in place for the one call. The global kind
// is saved and put back, and a failed creation comes back as null.
std::unique_ptr<CPictoravellDoc> MakeNew(int kind, DOCUMENT_PROMPTS prompts) {
  ScopedPrompts scoped(std::move(prompts));
  const int saved = g_nNewDocumentKind;
  g_nNewDocumentKind = kind;
  auto doc = std::make_unique<CPictoravellDoc>();
  const bool made = doc->OnNewDocument();
  // The global is restored before the check of made, so later tests see the old kind whatever
  // OnNewDocument returned.
  g_nNewDocumentKind = saved;
  if (!made) doc.reset();
  return doc;
}

// The prompt answers as if the user typed c's values and pressed OK. clipboard says whether an
// image is on offer, and clip is what reading it gives, an empty image by default.
DOCUMENT_PROMPTS NewImagePrompts(NewCase c, bool clipboard, CRasterImage clip = {}) {
  DOCUMENT_PROMPTS p;
  p.newImage = [c](NEW_IMAGE_VALUES& v) {
    v.width = c.width, v.height = c.height, v.empty = c.empty != 0, v.paste = c.paste != 0;
    return true;
  };
  p.clipboardAvailable = [clipboard] { return clipboard; };
  p.clipboardImage = [clip] { return clip; };
  return p;
}

TEST(NewDocument, BlankWhiteEmptyAndPasted) {
  RecordingMessageSink sink;
  {
    auto doc = MakeNew(NEWDOC_BLANK, NewImagePrompts({120, 80, 0, 0}, false));
    ASSERT_TRUE(doc);
    int16_t w, h;
    doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);
    const CRasterImage& image = doc->GetFrames()[0].m_image;
    ASSERT_EQ(image.GetBitsPerPixel(), 24);
    // Pixel 119 of row 79 starts at byte 3 * 119 = 357. A value of 255 there shows that the white
    // fill reaches the far corner.
    EXPECT_EQ(image.GetRow(79)[3 * 119], 255);
    EXPECT_TRUE(doc->IsModified());  // a new document counts as changed
    EXPECT_EQ(doc->GetThumbnail().GetWidth(), 32);
  }
  {
    // With empty set, the single frame holds no image, yet the canvas keeps the 50x40 that was
    // typed.
    auto doc = MakeNew(NEWDOC_BLANK, NewImagePrompts({50, 40, 1, 0}, false));
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetFrameCount(), 1);
    EXPECT_TRUE(doc->GetFrames()[0].IsEmpty());
    int16_t w, h;
    doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 40);
  }
  {
    // Pasting takes the clipboard image's size, whatever was typed.
    auto doc = MakeNew(NEWDOC_BLANK, NewImagePrompts({50, 40, 0, 1}, true, SolidImage(7, 9, 1, 2, 3)));
    ASSERT_TRUE(doc);
    int16_t w, h;
    doc->GetCanvasSize(w, h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
  }
  {
    // The clipboard claims to hold an image but yields an empty one, so creation fails with the
    // clipboard message.
    auto doc = MakeNew(NEWDOC_BLANK, NewImagePrompts({50, 40, 0, 1}, true, CRasterImage()));
    EXPECT_FALSE(doc);
    ASSERT_FALSE(sink.messages.empty());
    EXPECT_EQ(sink.messages.back().second, "Failed to import image from the clipboard !");
  }
  DOCUMENT_PROMPTS cancel;
  cancel.newImage = [](NEW_IMAGE_VALUES&) { return false; };
  // The message count is taken before the cancelled prompt, so any message from cancelling would
  // show up here.
  const size_t before = sink.messages.size();
  EXPECT_FALSE(MakeNew(NEWDOC_BLANK, cancel));
  EXPECT_EQ(sink.messages.size(), before);  // cancelling says nothing
}

TEST(NewDocument, FromClipboardAndUnknownKinds) {
  RecordingMessageSink sink;
  // A clipboard document asks for no size; its canvas is the clipboard image's 11x5.
  auto doc = MakeNew(NEWDOC_CLIPBOARD, NewImagePrompts({}, true, SolidImage(11, 5, 9, 9, 9)));
  ASSERT_TRUE(doc);
  int16_t w, h;
  doc->GetCanvasSize(w, h);
  EXPECT_EQ(w, 11);
  EXPECT_EQ(h, 5);
  // The clipboard emptied meanwhile: refused, not a document without frames.
  EXPECT_FALSE(MakeNew(NEWDOC_CLIPBOARD, NewImagePrompts({}, false)));
  EXPECT_EQ(sink.messages.back().second, "Failed to import image from the clipboard !");
  // OnNewDocument rejects kind 7 and reports an unknown type.
  EXPECT_FALSE(MakeNew(7, {}));
  EXPECT_EQ(sink.messages.back().second, "Unknow document type");
}

TEST(NewDocument, FileSequenceFitsTheCanvasToTheFrames) {
  DOCUMENT_PROMPTS p;
  p.fileSequence = [](std::vector<CAnimFrame>& frames, uint16_t& loops) {
    frames = {MakeFrame(SolidImage(100, 50, 1, 1, 1), 0, 0), MakeFrame(SolidImage(100, 50, 2, 2, 2), 20, 30)};
    loops = 3;
    return true;
  };
  auto doc = MakeNew(NEWDOC_FILE_SEQUENCE, p);
  ASSERT_TRUE(doc);
  int16_t w, h;
  doc->GetCanvasSize(w, h);
  // The canvas reaches the furthest frame edge: 20 + 100 = 120 wide and 30 + 50 = 80 high.
  EXPECT_EQ(w, 120);
  EXPECT_EQ(h, 80);
  EXPECT_EQ(doc->GetLoopCount(), 3);
  EXPECT_EQ(doc->GetFrameCount(), 2);
}

TEST(NewDocument, MultiburstCutsSixteenFrames) {
  TempDir dir;
  const auto good = (dir.path() / "burst.bmp").string();
  const auto odd = (dir.path() / "odd.bmp").string();
  // 400x300 splits evenly into a 4x4 grid of 100x75 frames; 402 is not a multiple of four.
  for (const auto& [path, width] : {std::pair{good, 400}, std::pair{odd, 402}}) {
    CImageFileRequest request;
    request.m_strFileName = path;
    request.m_nWidth = static_cast<int16_t>(width);
    request.m_nHeight = 300;
    request.m_frames.push_back(MakeFrame(testing_support::MakeTestPicture(width, 300)));
    ASSERT_EQ(WriteImageFile(&request, OVERWRITE_REPLACE, nullptr, nullptr), IMAGEIO_OK);
  }
  // asked counts the yes/no questions, answer is what each one returns, and file picks the picture
  // the prompt offers.
  int asked = 0;
  bool answer = false;
  std::string file = good;
  DOCUMENT_PROMPTS p;
  p.multiburstFile = [&](std::string& path, int& rate) {
    path = file;
    rate = 1500;
    return true;
  };
  p.askYesNo = [&](const std::string& text) {
    ++asked;
    EXPECT_EQ(text.rfind("This file does not appear to be a valid multiburst image.", 0), 0u);
    return answer;
  };
  auto doc = MakeNew(NEWDOC_MULTIBURST, p);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->GetFrameCount(), 16);
  int16_t w, h;
  doc->GetCanvasSize(w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 75);
  const CRasterImage whole = testing_support::MakeTestPicture(400, 300);
  for (int i = 0; i < 16; ++i) {
    const CAnimFrame& f = doc->GetFrames()[static_cast<size_t>(i)];
    EXPECT_EQ(f.m_nDelay, 6);
    EXPECT_EQ(f.m_image.GetWidth(), 100);
    // Row-major: frame 4 r + c starts at (100 c, 75 r).
    const int r = i / 4, c = i % 4;
    EXPECT_EQ(f.m_image.GetRow(0)[0], whole.GetRow(75 * r)[3 * 100 * c]) << i;
  }
  // The evenly divisible picture raised no question.
  EXPECT_EQ(asked, 0);

  file = odd;
  // The 402-wide file raises the question, and the answer No means no document.
  EXPECT_FALSE(MakeNew(NEWDOC_MULTIBURST, p));  // No
  answer = true;
  // Yes opens the file as one ordinary frame. Both odd loads asked, hence a count of 2.
  auto regular = MakeNew(NEWDOC_MULTIBURST, p);  // Yes: opened as it is
  ASSERT_TRUE(regular);
  EXPECT_EQ(regular->GetFrameCount(), 1);
  EXPECT_EQ(asked, 2);
}

// --- saving ----------------------------------------------------------------------

TEST(DocumentSave, SaveSaveAsAndSaveACopyAsRoundTrip) {
  TempDir dir;
  const auto first = (dir.path() / "first.bmp").string();
  const auto second = (dir.path() / "second.bmp").string();
  const auto copy = (dir.path() / "copy.bmp").string();
  // next is the path the save prompt hands back, and it is set before each save that asks for one.
  std::string next;
  DOCUMENT_PROMPTS p;
  p.savePath = [&](std::string& path) {
    path = next;
    return true;
  };
  ScopedPrompts scoped(p);

  CPictoravellDoc doc;
  const CRasterImage picture = testing_support::MakeTestPicture(33, 17);
  std::vector<CAnimFrame> frames{MakeFrame(picture)};
  doc.SetFrames(33, 17, frames, 0);
  doc.Modify(true);
  next = first;
  // SaveAs takes first from the prompt, clears the modified flag and renames the document.
  ASSERT_TRUE(doc.SaveAs());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetFilename().utf8_string(), first);

  // The undo step is pushed before the first byte is inverted, so the picture now differs from
  // what first.bmp holds.
  doc.PushUndo("Edit");
  doc.GetCurrentFrame()->m_image.GetWritableBits()[0] ^= 0xFF;
  doc.Modify(true);
  next = copy;
  // The copy gets the edit, but the document's name and modified flag stay as they were.
  ASSERT_TRUE(doc.SaveCopyAs(copy));
  EXPECT_TRUE(doc.IsModified());  // a copy leaves the flag alone
  EXPECT_EQ(doc.GetFilename().utf8_string(), first);
  // Save writes to the current name, first.bmp, so that file now holds the edit as well.
  ASSERT_TRUE(doc.Save());
  EXPECT_FALSE(doc.IsModified());
  next = second;
  ASSERT_TRUE(doc.SaveAs());

  // All three files hold the edited picture (first by Save, copy by SaveCopyAs, second by the last
  // SaveAs), so each must match the document.
  for (const auto& path : {first, second, copy}) {
    CPictoravellDoc back;
    ASSERT_TRUE(back.LoadImageFile(path)) << path;
    EXPECT_EQ(testing_support::CompareRgb(back.GetFrames()[0].m_image, doc.GetFrames()[0].m_image), "") << path;
  }
  // A failed save changes nothing and says why.
  RecordingMessageSink sink;
  doc.Modify(true);
  // No folder named no exists under dir, so the write fails; the flag must stay set and the name
  // stay second.
  EXPECT_FALSE(doc.OnSaveDocument(wxString::FromUTF8((dir.path() / "no" / "such.bmp").string())));
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.GetFilename().utf8_string(), second);
}

}  // namespace

namespace {

TEST(DocumentSave, AnAnimatedGifKeepsItsFramesThroughSaveAs) {
  REQUIRE_TOOL("convert");
  TempDir dir;
  const auto gif = (dir.path() / "anim.gif").string();
  // A white 30x20 base, a red 10x10 at the origin and a lime 10x10 at (10, 5), with two disposal
  // settings, a loop count and a delay, give every per-frame field a value to carry.
  ASSERT_EQ(RunCommand("convert -dispose None -size 30x20 xc:white -size 10x10 -page +0+0 xc:red -dispose "
                       "Background -page +10+5 xc:lime -loop 3 -delay 20 " +
                       ShellQuote(gif)),
            0);
  CPictoravellDoc doc;
  ASSERT_TRUE(doc.LoadImageFile(gif));
  ASSERT_EQ(doc.GetFrameCount(), 3);
  const auto copy = (dir.path() / "copy.gif").string();
  DOCUMENT_PROMPTS p;
  p.savePath = [&](std::string& path) {
    path = copy;
    return true;
  };
  ScopedPrompts scoped(p);
  ASSERT_TRUE(doc.SaveAs());
  CPictoravellDoc back;
  ASSERT_TRUE(back.LoadImageFile(copy));
  ASSERT_EQ(back.GetFrameCount(), 3);
  EXPECT_EQ(back.GetLoopCount(), doc.GetLoopCount());
  // The copy is checked against the loaded original rather than the convert inputs, so only
  // changes made by SaveAs and the reload can fail.
  for (int i = 0; i < 3; ++i) {
    const CAnimFrame& a = doc.GetFrames()[static_cast<size_t>(i)];
    const CAnimFrame& b = back.GetFrames()[static_cast<size_t>(i)];
    EXPECT_EQ(b.m_nLeft, a.m_nLeft) << i;
    EXPECT_EQ(b.m_nTop, a.m_nTop) << i;
    EXPECT_EQ(b.GetDisposal(), a.GetDisposal()) << i;
    EXPECT_EQ(b.m_nDelay, a.m_nDelay) << i;
    EXPECT_EQ(testing_support::CompareRgb(testing_support::ToRgb(b.m_image), testing_support::ToRgb(a.m_image)), "")
        << i;
  }
}

}  // namespace
