/*
 * Checks MakeSampleBallImage by reading single pixels of the shaded ball: the centre at two turn
 * angles, the rim, just past the rim, a corner and the top. It then checks that a different angle
 * changes many bytes, that no mask is made unless asked, and that tiny or zero sizes give no ball.
 * Each pixel is read as three packed bytes in red, green, blue order, with one mask byte per pixel
 * where 255 marks the ball and 0 the background.
 */
#include <gtest/gtest.h>

#include "imaging/RasterImage.h"
#include "imaging/SampleBall.h"

namespace {

// One expected pixel: the turn angle passed to the maker, its position, its three colour bytes and
// its mask byte, with `where` labelling any failure.
struct BallPixel {
  const char* where;
  int angle, x, y;
  uint8_t red, green, blue, mask;
};

// A 90 x 90 ball has radius 30 around (45, 45). Values worked out by hand
// from the shading rule: at the centre c = -1/3, so N = 53; on the rim at
// (75, 45) c = 1800 / (30 * sqrt(6525)), N = -118.
TEST(SampleBall, CentreRimAndOutside) {
  // Each case builds its own 90 x 90 ball with its own angle. The rim pixel (75, 45) lies exactly
  // 30, the radius, right of the centre (45, 45), and (76, 45) lies one past it, so it is masked
  // out.
  const BallPixel cases[] = {
      {"centre, angle 0: light segment", 0, 45, 45, 181, 255, 255, 255},
      {"centre, angle 20: the segment turned red", 20, 45, 45, 255, 117, 117, 255},
      {"rim (x = d), shaded dark", 0, 75, 45, 10, 137, 137, 255},
      {"just outside the rim", 0, 76, 45, 255, 255, 255, 0},
      {"corner", 0, 0, 0, 255, 255, 255, 0},
      {"top of the ball (y = -d): latitude pi, red segment, unshaded", 0, 45, 15, 255, 64, 64, 255},
  };
  for (const BallPixel& c : cases) {
    const CRasterImage ball = MakeSampleBallImage(90, 90, true, c.angle);
    ASSERT_FALSE(ball.IsEmpty());
    // The offset 3 * x relies on packed three-byte pixels within a row, while the row start itself
    // comes from GetRow.
    const uint8_t* p = ball.GetRow(c.y) + 3 * c.x;
    EXPECT_EQ(p[0], c.red) << c.where;
    EXPECT_EQ(p[1], c.green) << c.where;
    EXPECT_EQ(p[2], c.blue) << c.where;
    EXPECT_EQ(ball.GetMaskRow(c.y)[c.x], c.mask) << c.where;
  }
}

// More than 100 differing bytes between angles 0 and 10 show that the turn reaches the pixels, not
// just a few of them.
TEST(SampleBall, TurnsWithTheAngleAndHasNoMaskWhenNotAsked) {
  const CRasterImage a = MakeSampleBallImage(64, 48, false, 0);
  const CRasterImage b = MakeSampleBallImage(64, 48, false, 10);
  ASSERT_FALSE(a.HasMask());
  int differing = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64 * 3; ++x) {
      differing += a.GetRow(y)[x] != b.GetRow(y)[x];
    }
  EXPECT_GT(differing, 100);
}

// Sizes 1 and 2 still give an image, but every mask byte is 0; a zero width gives an empty image.
TEST(SampleBall, TinySizesGiveABallOfNothing) {
  for (int size : {1, 2}) {
    const CRasterImage ball = MakeSampleBallImage(size, size, true, 0);
    ASSERT_FALSE(ball.IsEmpty());
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) EXPECT_EQ(ball.GetMaskRow(y)[x], 0);
  }
  EXPECT_TRUE(MakeSampleBallImage(0, 10, true, 0).IsEmpty());
}

}  // namespace
