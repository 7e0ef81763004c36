// A reader's complaints name the file they are about.

#include <gtest/gtest.h>

#include "base/MessageReport.h"
#include "base/MessageSubject.h"
#include "tests/support/TestSupport.h"

namespace {

// While a CMessageSubject lives, errors and warnings gain its name as a prefix. A message that
// already names the file keeps its text, and an info message keeps its text too. Once the
// subject's scope ends, "after" passes unprefixed.
TEST(MessageSubject, ErrorsAndWarningsNameTheFileOnce) {
  testing_support::RecordingMessageSink sink;
  {
    CMessageSubject subject("bad.png");
    ReportMessage(MESSAGE_ERROR, "Not a PNG file");
    ReportMessage(MESSAGE_WARNING, "Read Error");
    ReportMessage(MESSAGE_ERROR, "Failed to open bad.png: Unknown error !");
    ReportMessage(MESSAGE_INFO, "Reading");
    {
      // The inner capture gets "kept" without the prefix, and the expected list shows the sink
      // never receives it.
      CMessageCapture capture;  // an inner capture still receives, unchanged
      ReportMessage(MESSAGE_ERROR, "kept");
      EXPECT_EQ(capture.messages.size(), 1u);
      EXPECT_EQ(capture.messages[0].second, "kept");
    }
  }
  ReportMessage(MESSAGE_ERROR, "after");
  const std::vector<std::pair<int, std::string>> expected = {
      {MESSAGE_ERROR, "bad.png: Not a PNG file"},
      {MESSAGE_WARNING, "bad.png: Read Error"},
      {MESSAGE_ERROR, "Failed to open bad.png: Unknown error !"},
      {MESSAGE_INFO, "Reading"},
      {MESSAGE_ERROR, "after"},
  };
  EXPECT_EQ(sink.messages, expected);
}

TEST(MessageSubject, AnOuterCaptureCollectsTheNamedMessages) {
  // A capture made before the subject still collects the text with the subject's prefix added.
  CMessageCapture capture;
  {
    CMessageSubject subject("a.gif");
    ReportMessage(MESSAGE_ERROR, "Read Error");
  }
  ASSERT_EQ(capture.messages.size(), 1u);
  EXPECT_EQ(capture.messages[0].second, "a.gif: Read Error");
}

}  // namespace
