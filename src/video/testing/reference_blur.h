// blur_background written out the slow, obvious way, for tests and the
// benchmark to hold the real one against: weights recomputed for every sample,
// no running sums, every box sample read by clamped index.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "video/image.h"

namespace corvind::video::testing {

inline RgbaImage reference_blur(const RgbaImage& in) {
  // Integer division drops any remainder, so 1280 x 720 gives 320 x 180.
  const int ow = in.width / 4, oh = in.height / 4;
  // A triangle filter of radius t = max(r, 1) around the sample centre c, clipped to the image and
  // normalised. For 720 rows to 180 at o = 0: r = 4 and c = 2, so rows 0 to 5 weigh 0.625, 0.875,
  // 0.875, 0.625, 0.375 and 0.125 before each is divided by their sum, 3.5.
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
  // Rows are resized first, at full width and in float, so nothing is rounded until the column
  // pass.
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
        // Clamping before rounding keeps every value in 0 to 255 for the byte cast.
        out.rgba[(static_cast<std::size_t>(y) * ow + o) * 4 + ch] =
            static_cast<std::uint8_t>(std::round(std::clamp(acc, 0.0f, 255.0f)));
      }
    }
  }
  // Coordinates outside the image are clamped, so the box repeats edge pixels.
  auto at = [&](const std::vector<std::uint8_t>& img, int x, int y, int ch) {
    x = std::clamp(x, 0, ow - 1);
    y = std::clamp(y, 0, oh - 1);
    return static_cast<double>(img[(static_cast<std::size_t>(y) * ow + x) * 4 + ch]);
  };
  // Three rounds of a seven-wide box, horizontal then vertical, with each pass rounding its mean
  // to bytes before the next pass reads it.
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

}  // namespace corvind::video::testing
