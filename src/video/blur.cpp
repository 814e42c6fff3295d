#include "video/blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace corvind::video {

namespace {

constexpr int kBoxRadius = 3;
constexpr int kBoxRounds = 3;

// The input span and normalised tent weights of each output sample of one axis.
// Computed once per axis so the passes below are plain multiply-adds.
struct Taps {
  std::vector<int> first;       // first input index of each output sample
  std::vector<int> count;       // number of inputs of each output sample
  std::vector<float> weights;   // count[o] weights per output sample, in order
  std::vector<std::size_t> at;  // offset of each output sample's weights
};

Taps tent_taps(int in_len, int out_len) {
  Taps taps;
  const float ratio = static_cast<float>(in_len) / static_cast<float>(out_len);
  const float half = std::max(ratio, 1.0f);
  for (int o = 0; o < out_len; ++o) {
    const float centre = (static_cast<float>(o) + 0.5f) * ratio;
    const int lo = std::max(static_cast<int>(std::floor(centre - half)), 0);
    const int hi = std::min(static_cast<int>(std::ceil(centre + half)), in_len);
    taps.first.push_back(lo);
    taps.count.push_back(hi - lo);
    taps.at.push_back(taps.weights.size());
    float sum = 0.0f;
    for (int i = lo; i < hi; ++i) {
      const float w =
          std::max(0.0f, 1.0f - std::fabs((static_cast<float>(i) - (centre - 0.5f)) / half));
      taps.weights.push_back(w);
      sum += w;
    }
    for (int i = 0; i < hi - lo; ++i) taps.weights[taps.at.back() + i] /= sum;
  }
  return taps;
}

std::uint8_t to_byte(float v) {
  return static_cast<std::uint8_t>(std::round(std::clamp(v, 0.0f, 255.0f)));
}

RgbaImage shrink(const RgbaImage& in, int out_w, int out_h) {
  const Taps rows = tent_taps(in.height, out_h);
  const Taps cols = tent_taps(in.width, out_w);
  const std::size_t in_stride = static_cast<std::size_t>(in.width) * 4;
  // Vertical first: out_h rows of the full width, in floating point.
  std::vector<float> tall(static_cast<std::size_t>(out_h) * in_stride, 0.0f);
  for (int o = 0; o < out_h; ++o) {
    float* dst = tall.data() + static_cast<std::size_t>(o) * in_stride;
    for (int k = 0; k < rows.count[o]; ++k) {
      const float w = rows.weights[rows.at[o] + k];
      const std::uint8_t* src =
          in.rgba.data() + static_cast<std::size_t>(rows.first[o] + k) * in_stride;
      for (std::size_t x = 0; x < in_stride; ++x) dst[x] += w * static_cast<float>(src[x]);
    }
  }
  RgbaImage out{out_w, out_h,
                std::vector<std::uint8_t>(static_cast<std::size_t>(out_w) * out_h * 4)};
  for (int y = 0; y < out_h; ++y) {
    const float* src = tall.data() + static_cast<std::size_t>(y) * in_stride;
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * out_w * 4;
    for (int o = 0; o < out_w; ++o) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k < cols.count[o]; ++k) {
        const float w = cols.weights[cols.at[o] + k];
        const float* px = src + static_cast<std::size_t>(cols.first[o] + k) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += w * px[c];
      }
      for (int c = 0; c < 4; ++c) dst[o * 4 + c] = to_byte(acc[c]);
    }
  }
  return out;
}

// One box pass along a line of `len` samples `step` bytes apart, as a running
// sum: add the sample entering the window, subtract the one leaving it. The
// mean of seven integers is never exactly a half, so (sum + 3) / 7 is the
// mean rounded to nearest.
void box_line(const std::uint8_t* src, std::uint8_t* dst, int len, std::size_t step) {
  auto at = [&](int i) {
    return static_cast<int>(src[static_cast<std::size_t>(std::clamp(i, 0, len - 1)) * step]);
  };
  int sum = 0;
  for (int i = -kBoxRadius; i <= kBoxRadius; ++i) sum += at(i);
  for (int i = 0; i < len; ++i) {
    dst[static_cast<std::size_t>(i) * step] = static_cast<std::uint8_t>((sum + 3) / 7);
    sum += at(i + kBoxRadius + 1) - at(i - kBoxRadius);
  }
}

void box_blur(RgbaImage& image) {
  std::vector<std::uint8_t> scratch(image.rgba.size());
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  for (int round = 0; round < kBoxRounds; ++round) {
    for (int y = 0; y < image.height; ++y) {
      for (int c = 0; c < 4; ++c) {
        const std::size_t off = static_cast<std::size_t>(y) * stride + c;
        box_line(image.rgba.data() + off, scratch.data() + off, image.width, 4);
      }
    }
    for (std::size_t col = 0; col < stride; ++col) {
      box_line(scratch.data() + col, image.rgba.data() + col, image.height, stride);
    }
  }
}

}  // namespace

RgbaImage blur_background(const RgbaImage& image) {
  const int out_w = image.width / 4;
  const int out_h = image.height / 4;
  if (out_w == 0 || out_h == 0) return RgbaImage{out_w, out_h, {}};
  RgbaImage small = shrink(image, out_w, out_h);
  box_blur(small);
  return small;
}

}  // namespace corvind::video
