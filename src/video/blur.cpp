#include "video/blur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "video/simd.h"

namespace corvind::video {

namespace {

constexpr int kBoxRadius = 3;

// Four floats handled together (GCC's vector extension, on every target we build).
using Pixel = float __attribute__((vector_size(16)));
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

// Clamped, then rounded to nearest with halves up (the same as std::round for
// these non-negative values) without a library call per sample.
CORVIND_HOT std::uint8_t to_byte(float v) {
  v = std::min(std::max(v, 0.0f), 255.0f);
  const int whole = static_cast<int>(v);
  return static_cast<std::uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// Scratch rows that live as long as the thread: the video thread blurs 24
// pictures a second, and fresh multi-megabyte buffers each time cost more in
// page faults than the filter itself.
template <class T>
CORVIND_HOT T* scratch(std::vector<T>& buffer, std::size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

CORVIND_HOT RgbaImage shrink(const RgbaImage& in, int out_w, int out_h) {
  const Taps rows = tent_taps(in.height, out_h);
  const Taps cols = tent_taps(in.width, out_w);
  const std::size_t in_stride = static_cast<std::size_t>(in.width) * 4;
  // Vertical first, one output row at a time, kept in floating point. Each input
  // row is converted to floating point once, into a ring that holds the rows of
  // the last few outputs (neighbouring outputs share about half their rows).
  thread_local std::vector<float> ring_buffer, row_buffer;
  int ring_rows = 1;
  for (int c : rows.count) ring_rows = std::max(ring_rows, c + 1);
  float* ring = scratch(ring_buffer, in_stride * static_cast<std::size_t>(ring_rows));
  float* row = scratch(row_buffer, in_stride);
  int converted = -1;  // last input row in the ring
  RgbaImage out{out_w, out_h,
                std::vector<std::uint8_t>(static_cast<std::size_t>(out_w) * out_h * 4)};
  for (int o = 0; o < out_h; ++o) {
    const int last = rows.first[o] + rows.count[o] - 1;
    for (int i = std::max(converted + 1, rows.first[o]); i <= last; ++i) {
      const std::uint8_t* src = in.rgba.data() + static_cast<std::size_t>(i) * in_stride;
      float* dst = ring + static_cast<std::size_t>(i % ring_rows) * in_stride;
      for (std::size_t x = 0; x < in_stride; ++x) dst[x] = static_cast<float>(src[x]);
    }
    converted = std::max(converted, last);
    // Up to four taps per sweep over the row: fewer passes through memory, and
    // the same additions in the same order as one tap at a time.
    const float* w = rows.weights.data() + rows.at[o];
    const auto source = [&](int k) {
      return ring + static_cast<std::size_t>((rows.first[o] + k) % ring_rows) * in_stride;
    };
    for (int k = 0; k < rows.count[o];) {
      if (rows.count[o] - k >= 4) {
        const float *a = source(k), *b = source(k + 1), *c = source(k + 2), *d = source(k + 3);
        const float wa = w[k], wb = w[k + 1], wc = w[k + 2], wd = w[k + 3];
        if (k == 0) {
          for (std::size_t x = 0; x < in_stride; ++x)
            row[x] = wa * a[x] + wb * b[x] + wc * c[x] + wd * d[x];
        } else {
          for (std::size_t x = 0; x < in_stride; ++x) {
            row[x] = row[x] + wa * a[x] + wb * b[x] + wc * c[x] + wd * d[x];
          }
        }
        k += 4;
      } else {
        const float* a = source(k);
        const float wa = w[k];
        if (k == 0) {
          for (std::size_t x = 0; x < in_stride; ++x) row[x] = wa * a[x];
        } else {
          for (std::size_t x = 0; x < in_stride; ++x) row[x] += wa * a[x];
        }
        k += 1;
      }
    }
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(o) * out_w * 4;
    for (int x = 0; x < out_w; ++x) {
      // The four channels of a pixel as one vector: the same sums, lane by lane.
      Pixel acc = {0, 0, 0, 0};
      const float* w = cols.weights.data() + cols.at[x];
      const float* px = row + static_cast<std::size_t>(cols.first[x]) * 4;
      for (int k = 0; k < cols.count[x]; ++k) {
        Pixel p;
        std::memcpy(&p, px + k * 4, sizeof p);
        acc += w[k] * p;
      }
      for (int c = 0; c < 4; ++c) dst[x * 4 + c] = to_byte(acc[c]);
    }
  }
  return out;
}

// The box passes run as running sums: add the sample entering the window,
// subtract the one leaving it; samples beyond an edge repeat the edge.
CORVIND_HOT int edge(int i, int len) {
  return std::clamp(i, 0, len - 1);
}

// A mean of seven samples rounded to nearest. A sum of seven bytes is at most
// 1785 and the mean of seven integers is never exactly a half, so the rounded
// mean is n / 7 rounded down, n = sum + 3 <= 1788, computed as a multiply-high:
// 9363 / 65536 exceeds 1/7 by 1/458752, so n * 9363 / 65536 exceeds n / 7 by
// less than 0.004, while n / 7 stays at least 1/7 below the next whole number.
CORVIND_HOT std::uint8_t mean_of_seven(std::uint16_t sum) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(sum + 3) * 9363u) >> 16);
}

// Along each row: the four interleaved channels move together, so the edge
// handling is done once per pixel rather than once per channel.
CORVIND_HOT void box_rows(const std::uint8_t* src, std::uint8_t* dst, int w, int h) {
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = src + static_cast<std::size_t>(y) * w * 4;
    std::uint8_t* out = dst + static_cast<std::size_t>(y) * w * 4;
    std::uint16_t sum[4] = {0, 0, 0, 0};
    for (int i = -kBoxRadius; i <= kBoxRadius; ++i) {
      for (int c = 0; c < 4; ++c)
        sum[c] = static_cast<std::uint16_t>(sum[c] + in[edge(i, w) * 4 + c]);
    }
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* enter = in + edge(x + kBoxRadius + 1, w) * 4;
      const std::uint8_t* leave = in + edge(x - kBoxRadius, w) * 4;
      for (int c = 0; c < 4; ++c) {
        out[x * 4 + c] = mean_of_seven(sum[c]);
        sum[c] = static_cast<std::uint16_t>(sum[c] + enter[c] - leave[c]);
      }
    }
  }
}

// Down the columns: one running sum per byte of a row, moved a whole row at a
// time so that memory is read in order.
CORVIND_HOT void box_columns(const std::uint8_t* src, std::uint8_t* dst, int w, int h) {
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  thread_local std::vector<std::uint16_t> sum_buffer;
  std::uint16_t* sum = scratch(sum_buffer, stride);
  const auto row = [&](int y) { return src + static_cast<std::size_t>(edge(y, h)) * stride; };
  std::fill(sum, sum + stride, 0);
  for (int i = -kBoxRadius; i <= kBoxRadius; ++i) {
    const std::uint8_t* r = row(i);
    for (std::size_t x = 0; x < stride; ++x) sum[x] = static_cast<std::uint16_t>(sum[x] + r[x]);
  }
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = dst + static_cast<std::size_t>(y) * stride;
    for (std::size_t x = 0; x < stride; ++x) out[x] = mean_of_seven(sum[x]);
    const std::uint8_t* enter = row(y + kBoxRadius + 1);
    const std::uint8_t* leave = row(y - kBoxRadius);
    for (std::size_t x = 0; x < stride; ++x) {
      sum[x] = static_cast<std::uint16_t>(sum[x] + enter[x] - leave[x]);
    }
  }
}

CORVIND_HOT void box_blur(RgbaImage& image) {
  thread_local std::vector<std::uint8_t> between_buffer;
  std::uint8_t* between = scratch(between_buffer, image.rgba.size());
  for (int round = 0; round < kBoxRounds; ++round) {
    box_rows(image.rgba.data(), between, image.width, image.height);
    box_columns(between, image.rgba.data(), image.width, image.height);
  }
}

CORVIND_HOT RgbaImage blur(const RgbaImage& image) {
  const int out_w = image.width / 4;
  const int out_h = image.height / 4;
  if (out_w == 0 || out_h == 0) return RgbaImage{out_w, out_h, {}};
  RgbaImage small = shrink(image, out_w, out_h);
  box_blur(small);
  return small;
}

}  // namespace

namespace detail {
[[gnu::target("avx2")]] RgbaImage blur_avx2(const RgbaImage& image) {
  return blur(image);
}
RgbaImage blur_baseline(const RgbaImage& image) {
  return blur(image);
}
}  // namespace detail

RgbaImage blur_background(const RgbaImage& image) {
  return has_avx2() ? detail::blur_avx2(image) : detail::blur_baseline(image);
}

}  // namespace corvind::video
