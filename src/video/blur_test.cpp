/*
 * Tests blur_background on its output size, on uniform pictures, against testing::reference_blur
 * on synthetic and real pictures, and against the worker's row-by-row copy. The baseline form is
 * always checked; the AVX2 form is checked only where has_avx2() holds. Comparisons are byte for
 * byte.
 */
#include "video/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "video/simd.h"
#include "video/stream.h"
#include "video/testing/first_picture.h"
#include "video/testing/reference_blur.h"
#include "video/worker.h"

namespace corvind::video {
namespace {

// Appends px once per pixel, so rgba.size() comes out as w * h * 4.
RgbaImage uniform(int w, int h, std::array<std::uint8_t, 4> px) {
  RgbaImage image{w, h, {}};
  for (int i = 0; i < w * h; ++i) image.rgba.insert(image.rgba.end(), px.begin(), px.end());
  return image;
}

TEST(BlurBackground, OutputIsAQuarterOfEachSideRoundedDown) {
  struct Case {
    int w, h, out_w, out_h;
  };
  // Each side is divided by 4, rounding down: 1281 x 722 gives 320 x 180, and 7 x 9 gives 1 x 2. A
  // 3 x 8 input gives width 0 because 3 is below 4, while its height is still 8 / 4 = 2.
  const Case cases[] = {{1280, 720, 320, 180}, {1281, 722, 320, 180}, {1672, 941, 418, 235},
                        {4, 4, 1, 1},          {7, 9, 1, 2},          {3, 8, 0, 2}};
  for (const auto& c : cases) {
    const RgbaImage out = blur_background(uniform(c.w, c.h, {1, 2, 3, 4}));
    EXPECT_EQ(out.width, c.out_w) << c.w << "x" << c.h;
    EXPECT_EQ(out.height, c.out_h) << c.w << "x" << c.h;
    // This must hold for empty outputs too; the 0 x 2 case needs 0 bytes.
    EXPECT_EQ(out.rgba.size(), static_cast<std::size_t>(out.width) * out.height * 4);
  }
}

TEST(BlurBackground, UniformPicturesStayUniform) {
  const std::array<std::uint8_t, 4> colours[] = {
      {0, 0, 0, 255}, {255, 255, 255, 255}, {12, 200, 77, 255}, {255, 0, 128, 40}};
  for (const auto& colour : colours) {
    const RgbaImage out = blur_background(uniform(1281, 722, colour));
    for (std::size_t i = 0; i < out.rgba.size(); ++i) {
      // Every byte must equal its channel from colour[i % 4]. The shrink and the blurs may not
      // drift by rounding in any channel, including the 40 alpha of the last colour.
      ASSERT_EQ(out.rgba[i], colour[i % 4]) << "byte " << i;
    }
  }
}

// Sizes whose shrink ratio is a whole number and sizes where it is not: then
// the spans of neighbouring output samples overlap unevenly, and an edge sample
// has fewer inputs.
TEST(BlurBackground, EveryCompiledFormMatchesADirectImplementation) {
  const std::pair<int, int> sizes[] = {{1281, 722}, {1672, 941}, {13, 11}, {7, 9},
                                       {4, 4},      {8, 32},     {32, 12}};
  for (const auto& [w, h] : sizes) {
    RgbaImage image{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    for (std::size_t i = 0; i < image.rgba.size(); ++i) {
      // Alpha counts down per pixel, 255 - (pixel index mod 251): pixel 0 gets 255 and pixel 1
      // gets 254. The other bytes vary with the byte index, so neighbouring samples differ.
      image.rgba[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 - i / 4 % 251 : i * 37 + i / 999);
    }
    const RgbaImage want = testing::reference_blur(image);
    std::vector<RgbaImage> forms = {detail::blur_baseline(image)};
    // Without AVX2 only the baseline form is compared.
    if (has_avx2()) forms.push_back(detail::blur_avx2(image));
    for (const RgbaImage& got : forms) {
      EXPECT_EQ(got.width, want.width) << w << "x" << h;
      EXPECT_EQ(got.height, want.height) << w << "x" << h;
      EXPECT_EQ(got.rgba, want.rgba) << w << "x" << h;
    }
  }
}

TEST(BlurBackground, MatchesADirectImplementationOnARealPicture) {
  // The sharp picture is the first decoded background picture, which must be 1280 x 720.
  const RgbaImage picture = testing::first_picture(background_stream()).sharp;
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 720);
  const RgbaImage fast = blur_background(picture);
  const RgbaImage slow = testing::reference_blur(picture);
  // The worker's own copy, blurred row by row as the picture was converted.
  EXPECT_EQ(testing::first_picture(background_stream()).blurred.rgba, fast.rgba);
  ASSERT_EQ(fast.width, slow.width);
  ASSERT_EQ(fast.height, slow.height);
  std::size_t differing = 0;
  // Counts the unequal bytes, so a failure reports a number rather than two whole buffers.
  for (std::size_t i = 0; i < fast.rgba.size(); ++i) differing += fast.rgba[i] != slow.rgba[i];
  EXPECT_EQ(differing, 0u);
  if (has_avx2()) {
    EXPECT_EQ(detail::blur_avx2(picture).rgba, detail::blur_baseline(picture).rgba);
  }
  // A picture with edges, so the comparison says something.
  EXPECT_NE(*std::max_element(fast.rgba.begin(), fast.rgba.end()),
            *std::min_element(fast.rgba.begin(), fast.rgba.end()));
}

}  // namespace
}  // namespace corvind::video
