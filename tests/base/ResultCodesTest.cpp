/*
 * Checks how result codes become user texts. GetResultText gives a fixed sentence for each error
 * code. It gives null for success, plain failure, cancellation and the values -1 and 15.
 * ReportResultError turns that text into one error message and reports nothing when there is no
 * text.
 */
#include <gtest/gtest.h>

#include "base/ResultCodes.h"
#include "base/ResultText.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(ResultCodes, TextsOfEveryCode) {
  // A null text means the code must have no text, so the pointer itself is compared with nullptr
  // rather than any string.
  struct Case { int code; const char* text; };
  const Case cases[] = {
      {-1, nullptr},
      {IMAGEIO_OK, nullptr},
      {IMAGEIO_FAILED, nullptr},
      {IMAGEIO_NO_MEMORY, "Not enough memory !"},
      {IMAGEIO_BAD_FORMAT, "File format is not supported !"},
      {IMAGEIO_BAD_COMPRESSION, "Compression method is not supported !"},
      {IMAGEIO_CORRUPT, "File either is corrupted or contains invalid data !"},
      {IMAGEIO_FILE_EXISTS, "File already exists !"},
      {IMAGEIO_BAD_COLOR_MODE, "Color mode is not supported for this operation !"},
      {IMAGEIO_CANCELLED, nullptr},
      {IMAGEIO_INTERNAL_ERROR, "Application internal error !"},
      {IMAGEIO_UNKNOWN_ERROR, "Unknown error !"},
      {IMAGEIO_NOT_REGULAR_FILE, "Not a regular file (a pipe, socket or device) and cannot be read !"},
      {IMAGEIO_TOO_LARGE, "The picture is too large for this program !"},
      {IMAGEIO_SYSTEM_ERROR, "The system refused to read or write the file !"},
      {IMAGEIO_EMPTY_PICTURE, "The picture is empty, so there is nothing to write."},
      {15, nullptr},
  };
  for (const auto& c : cases) {
    const char* got = GetResultText(c.code);
    if (c.text)
      EXPECT_STREQ(got, c.text) << c.code;
    else
      EXPECT_EQ(got, nullptr) << c.code;
  }
}

TEST(ResultCodes, ReportingIsSilentForCodesWithoutText) {
  testing_support::RecordingMessageSink sink;
  // None of OK, FAILED, CANCELLED or 42 has a text, so none of them may reach the sink.
  for (int code : {int(IMAGEIO_OK), int(IMAGEIO_FAILED), int(IMAGEIO_CANCELLED), 42}) ReportResultError(code);
  EXPECT_TRUE(sink.messages.empty());
  // A code with a text gives exactly one MESSAGE_ERROR carrying the same sentence GetResultText
  // returns.
  ReportResultError(IMAGEIO_BAD_FORMAT);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0].first, MESSAGE_ERROR);
  EXPECT_EQ(sink.messages[0].second, "File format is not supported !");
}

}  // namespace
