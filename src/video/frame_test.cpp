#include "video/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "video/simd.h"
#include "video/testing/reference_blur.h"

namespace corvind::video {
namespace {

// A 2 x 2 picture of one Y, U and V value.
std::array<std::uint8_t, 4> convert_one(std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  const std::uint8_t ys[4] = {y, y, y, y};
  YuvPicture p;
  p.planes[0] = ys;
  p.planes[1] = &u;
  p.planes[2] = &v;
  p.strides[0] = 2;
  p.strides[1] = 1;
  p.width = 2;
  p.height = 2;
  const RgbaImage out = yuv_to_rgba(p);
  return {out.rgba[0], out.rgba[1], out.rgba[2], out.rgba[3]};
}

TEST(VideoFrameBackground, LimitedRangeBt601) {
  struct Case {
    std::uint8_t y, u, v;
    std::array<std::uint8_t, 4> rgba;
  };
  const Case cases[] = {
      {16, 128, 128, {0, 0, 0, 255}},         // black
      {235, 128, 128, {255, 255, 255, 255}},  // white: 219 * 1.1643835 is exactly 255
      {255, 128, 128, {255, 255, 255, 255}},  // above white is clamped
      {0, 128, 128, {0, 0, 0, 255}},          // below black is clamped
      {126, 128, 128, {128, 128, 128, 255}},  // mid grey: 110 * 1.1643835 = 128.08, cut
      {81, 90, 240, {254, 0, 0, 255}},        // studio red: each coefficient matters
      {145, 54, 34, {0, 255, 0, 255}},        // studio green
      {41, 240, 110, {0, 0, 255, 255}},       // studio blue
  };
  for (const auto& c : cases) {
    EXPECT_EQ(convert_one(c.y, c.u, c.v), c.rgba) << int(c.y) << "," << int(c.u) << "," << int(c.v);
  }
}

TEST(VideoFrameBackground, ChromaIsSharedByTwoByTwoBlocksAndStridesAreHonoured) {
  // 4 x 2 luma in rows of 6 (padding 0xEE), chroma 2 x 1 in rows of 3.
  const std::vector<std::uint8_t> ys = {235, 235, 16, 16, 0xEE, 0xEE, 235, 235, 16, 16, 0xEE, 0xEE};
  const std::vector<std::uint8_t> us = {128, 128, 0xEE};
  const std::vector<std::uint8_t> vs = {128, 240, 0xEE};
  YuvPicture p;
  p.planes[0] = ys.data();
  p.planes[1] = us.data();
  p.planes[2] = vs.data();
  p.strides[0] = 6;
  p.strides[1] = 3;
  p.width = 4;
  p.height = 2;
  const VideoFrame frame = video_frame_background(p);
  ASSERT_EQ(frame.sharp.width, 4);
  ASSERT_EQ(frame.sharp.rgba.size(), 32u);
  for (int row = 0; row < 2; ++row) {
    const std::uint8_t* px = frame.sharp.rgba.data() + row * 16;
    for (int x = 0; x < 2; ++x) EXPECT_EQ(px[x * 4], 255) << "white block, row " << row;
    // Black luma with strong red chroma: only red rises (1.5960267 * 112 = 178.75).
    for (int x = 2; x < 4; ++x) {
      EXPECT_EQ(px[x * 4 + 0], 178);
      EXPECT_EQ(px[x * 4 + 1], 0);
      EXPECT_EQ(px[x * 4 + 2], 0);
    }
  }
  EXPECT_EQ(frame.blurred.width, 1);
  EXPECT_EQ(frame.blurred.height, 0);
}

}  // namespace
}  // namespace corvind::video

namespace corvind::video {
namespace {

// The conversion written pixel by pixel, straight from the coefficients.
std::array<std::uint8_t, 3> by_formula(int y, int u, int v) {
  const float l = (static_cast<float>(y) - 16.0f) * 1.1643835f;
  const float r = l + 1.5960267f * (static_cast<float>(v) - 128.0f);
  const float g = l - 0.39176223f * (static_cast<float>(u) - 128.0f) -
                  0.81296754f * (static_cast<float>(v) - 128.0f);
  const float b = l + 2.017232f * (static_cast<float>(u) - 128.0f);
  const auto cut = [](float x) { return static_cast<std::uint8_t>(std::clamp(x, 0.0f, 255.0f)); };
  return {cut(r), cut(g), cut(b)};
}

// Planes whose samples sweep every value, in rows padded past the picture.
struct SweepPlanes {
  int width, height, y_stride, c_stride;
  std::vector<std::uint8_t> y, u, v;

  SweepPlanes(int w, int h) : width(w), height(h), y_stride(w + 3), c_stride((w + 1) / 2 + 5) {
    const std::size_t chroma = static_cast<std::size_t>(c_stride) * ((h + 1) / 2);
    y.resize(static_cast<std::size_t>(y_stride) * h);
    u.resize(chroma);
    v.resize(chroma);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = static_cast<std::uint8_t>(i * 7 + i / 517);
    for (std::size_t i = 0; i < u.size(); ++i) u[i] = static_cast<std::uint8_t>(i * 13 + 5);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::uint8_t>(i * 29 + i / 262);
  }

  YuvPicture picture() const {
    YuvPicture p;
    p.planes[0] = y.data();
    p.planes[1] = u.data();
    p.planes[2] = v.data();
    p.strides[0] = y_stride;
    p.strides[1] = c_stride;
    p.width = width;
    p.height = height;
    return p;
  }
};

TEST(VideoFrameBackground, EveryCompiledFormMatchesThePixelByPixelFormula) {
  // Odd sizes (a last row without a partner, a last pixel without a pair) and
  // padded strides.
  const SweepPlanes s(517, 301);
  const YuvPicture p = s.picture();
  std::vector<RgbaImage> forms = {detail::yuv_to_rgba_baseline(p), detail::frame_baseline(p).sharp};
  if (has_avx2()) {
    forms.push_back(detail::yuv_to_rgba_avx2(p));
    forms.push_back(detail::frame_avx2(p).sharp);
  }
  for (const RgbaImage& out : forms) {
    std::size_t wrong = 0;
    for (int y = 0; y < s.height; ++y) {
      for (int x = 0; x < s.width; ++x) {
        const int c = (y / 2) * s.c_stride + x / 2;
        const auto want = by_formula(s.y[y * s.y_stride + x], s.u[c], s.v[c]);
        const std::uint8_t* got = &out.rgba[(static_cast<std::size_t>(y) * s.width + x) * 4];
        wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2] || got[3] != 255;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// The frame blurs its rows a few at a time as they are converted; that must
// give what blurring the finished picture gives, also on odd sizes (a last
// batch of one row, shrink ratios that are not whole numbers).
TEST(VideoFrameBackground, BlurredCopyMatchesADirectBlurOfTheSharpPicture) {
  const std::pair<int, int> sizes[] = {{1281, 722}, {37, 23}, {7, 9}, {8, 5}, {3, 8}};
  for (const auto& [w, h] : sizes) {
    const SweepPlanes s(w, h);
    std::vector<VideoFrame> forms;
    forms.push_back(detail::frame_baseline(s.picture()));
    if (has_avx2()) forms.push_back(detail::frame_avx2(s.picture()));
    for (const VideoFrame& f : forms) {
      const RgbaImage want = testing::reference_blur(f.sharp);
      EXPECT_EQ(f.blurred.width, want.width) << w << "x" << h;
      EXPECT_EQ(f.blurred.height, want.height) << w << "x" << h;
      EXPECT_EQ(f.blurred.rgba, want.rgba) << w << "x" << h;
    }
  }
}

}  // namespace
}  // namespace corvind::video
