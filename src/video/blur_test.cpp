#include "video/blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "video/stream.h"
#include "video/worker.h"

namespace corvind::video {
namespace {

RgbaImage uniform(int w, int h, std::array<std::uint8_t, 4> px) {
  RgbaImage image{w, h, {}};
  for (int i = 0; i < w * h; ++i) image.rgba.insert(image.rgba.end(), px.begin(), px.end());
  return image;
}

TEST(BlurBackground, OutputIsAQuarterOfEachSideRoundedDown) {
  struct Case {
    int w, h, out_w, out_h;
  };
  const Case cases[] = {{1280, 720, 320, 180}, {1281, 722, 320, 180}, {1672, 941, 418, 235},
                        {4, 4, 1, 1},          {7, 9, 1, 2},          {3, 8, 0, 2}};
  for (const auto& c : cases) {
    const RgbaImage out = blur_background(uniform(c.w, c.h, {1, 2, 3, 4}));
    EXPECT_EQ(out.width, c.out_w) << c.w << "x" << c.h;
    EXPECT_EQ(out.height, c.out_h) << c.w << "x" << c.h;
    EXPECT_EQ(out.rgba.size(), static_cast<std::size_t>(out.width) * out.height * 4);
  }
}

TEST(BlurBackground, UniformPicturesStayUniform) {
  const std::array<std::uint8_t, 4> colours[] = {
      {0, 0, 0, 255}, {255, 255, 255, 255}, {12, 200, 77, 255}, {255, 0, 128, 40}};
  for (const auto& colour : colours) {
    const RgbaImage out = blur_background(uniform(1281, 722, colour));
    for (std::size_t i = 0; i < out.rgba.size(); ++i) {
      ASSERT_EQ(out.rgba[i], colour[i % 4]) << "byte " << i;
    }
  }
}

// The filter written out the slow, obvious way: weights recomputed per sample,
// no running sums, every box sample read by clamped index.
RgbaImage slow_blur(const RgbaImage& in) {
  const int ow = in.width / 4, oh = in.height / 4;
  auto weights = [](int in_len, int out_len, int o, int* lo, int* hi) {
    const float r = static_cast<float>(in_len) / static_cast<float>(out_len);
    const float t = std::max(r, 1.0f);
    const float c = (static_cast<float>(o) + 0.5f) * r;
    *lo = std::max(static_cast<int>(std::floor(c - t)), 0);
    *hi = std::min(static_cast<int>(std::ceil(c + t)), in_len);
    std::vector<float> w;
    float sum = 0;
    for (int i = *lo; i < *hi; ++i) {
      w.push_back(std::max(0.0f, 1.0f - std::fabs((static_cast<float>(i) - (c - 0.5f)) / t)));
      sum += w.back();
    }
    for (float& x : w) x /= sum;
    return w;
  };
  std::vector<float> tall(static_cast<std::size_t>(oh) * in.width * 4);
  for (int o = 0; o < oh; ++o) {
    int lo, hi;
    const auto w = weights(in.height, oh, o, &lo, &hi);
    for (int x = 0; x < in.width * 4; ++x) {
      float acc = 0;
      for (int i = lo; i < hi; ++i)
        acc += w[i - lo] * in.rgba[(static_cast<std::size_t>(i) * in.width * 4) + x];
      tall[static_cast<std::size_t>(o) * in.width * 4 + x] = acc;
    }
  }
  RgbaImage out{ow, oh, std::vector<std::uint8_t>(static_cast<std::size_t>(ow) * oh * 4)};
  for (int y = 0; y < oh; ++y) {
    for (int o = 0; o < ow; ++o) {
      int lo, hi;
      const auto w = weights(in.width, ow, o, &lo, &hi);
      for (int ch = 0; ch < 4; ++ch) {
        float acc = 0;
        for (int i = lo; i < hi; ++i)
          acc += w[i - lo] * tall[(static_cast<std::size_t>(y) * in.width + i) * 4 + ch];
        out.rgba[(static_cast<std::size_t>(y) * ow + o) * 4 + ch] =
            static_cast<std::uint8_t>(std::round(std::clamp(acc, 0.0f, 255.0f)));
      }
    }
  }
  auto at = [&](const std::vector<std::uint8_t>& img, int x, int y, int ch) {
    x = std::clamp(x, 0, ow - 1);
    y = std::clamp(y, 0, oh - 1);
    return static_cast<double>(img[(static_cast<std::size_t>(y) * ow + x) * 4 + ch]);
  };
  for (int round = 0; round < 3; ++round) {
    for (int vertical = 0; vertical < 2; ++vertical) {
      std::vector<std::uint8_t> next(out.rgba.size());
      for (int y = 0; y < oh; ++y) {
        for (int x = 0; x < ow; ++x) {
          for (int ch = 0; ch < 4; ++ch) {
            double sum = 0;
            for (int k = -3; k <= 3; ++k)
              sum += vertical ? at(out.rgba, x, y + k, ch) : at(out.rgba, x + k, y, ch);
            next[(static_cast<std::size_t>(y) * ow + x) * 4 + ch] =
                static_cast<std::uint8_t>(std::round(sum / 7.0));
          }
        }
      }
      out.rgba = std::move(next);
    }
  }
  return out;
}

// The first picture of the embedded video, as the window would get it.
RgbaImage first_video_picture() {
  auto [sender, receiver] = bounded_channel<VideoFrame>(kVideoChannelCapacity);
  std::thread decoder([s = std::move(sender)]() mutable { video_loop(s, background_stream(), 1); });
  auto frame = receiver.receive();
  { auto gone = std::move(receiver); }  // ends the decoder's cycle at its next send
  decoder.join();
  return frame ? std::move(frame->sharp) : RgbaImage{};
}

TEST(BlurBackground, MatchesADirectImplementationOnARealPicture) {
  const RgbaImage picture = first_video_picture();
  ASSERT_EQ(picture.width, 1280);
  ASSERT_EQ(picture.height, 720);
  const RgbaImage fast = blur_background(picture);
  const RgbaImage slow = slow_blur(picture);
  ASSERT_EQ(fast.width, slow.width);
  ASSERT_EQ(fast.height, slow.height);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fast.rgba.size(); ++i) differing += fast.rgba[i] != slow.rgba[i];
  EXPECT_EQ(differing, 0u);
  // A picture with edges, so the comparison says something.
  EXPECT_NE(*std::max_element(fast.rgba.begin(), fast.rgba.end()),
            *std::min_element(fast.rgba.begin(), fast.rgba.end()));
}

}  // namespace
}  // namespace corvind::video
