#include "video/blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "video/lanes.h"

namespace corvind::video {

namespace {

using detail::RowBlur;

constexpr int kBoxRadius = 3;
constexpr int kBoxRounds = 3;

// The input span and normalised tent weights of each output sample of one axis,
// computed once per size so that the passes below are plain multiply-adds.
struct Taps {
  int in_len = -1;
  int out_len = -1;
  std::vector<int> first;       // first input index of each output sample
  std::vector<int> count;       // number of inputs of each output sample
  std::vector<float> weights;   // count[o] weights per output sample, in order
  std::vector<std::size_t> at;  // offset of each output sample's weights
  int most_open = 1;            // most output samples that share one input
};

void compute_taps(Taps& taps, int in_len, int out_len) {
  taps = Taps{};
  taps.in_len = in_len;
  taps.out_len = out_len;
  const float ratio = static_cast<float>(in_len) / static_cast<float>(out_len);
  const float half = std::max(ratio, 1.0f);
  std::vector<int> sharing(static_cast<std::size_t>(in_len), 0);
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
      taps.most_open = std::max(taps.most_open, ++sharing[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < hi - lo; ++i) taps.weights[taps.at.back() + i] /= sum;
  }
}

// What lives as long as the thread: the video thread blurs 24 pictures a
// second, and fresh buffers and weight tables each time cost more than the
// filter itself.
struct Scratch {
  Taps rows, cols;
  std::vector<float> sums;  // most_open rows of width * 4 running vertical sums
  std::vector<std::uint8_t> between;
  std::vector<std::uint16_t> column_sums;
};

thread_local Scratch scratch;

template <class T>
T* sized(std::vector<T>& buffer, std::size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// The vertical pass streams: each input row, as it arrives, is added with its
// weight to every output row whose span holds it (two at a quarter of the size,
// never more than three), in input order, so every sum is formed in the same
// order as a sum over one output's taps.
CORVIND_HOT float* sums_of(const RowBlur& blur, int o) {
  const std::size_t slot = static_cast<std::size_t>(o % scratch.rows.most_open);
  return scratch.sums.data() + slot * static_cast<std::size_t>(blur.width) * 4;
}

CORVIND_HOT void add_row(const std::uint8_t* row, std::size_t n, float* a, float wa) {
  std::size_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const Floats8 v = widen8(row + x);
    store(a + x, load<Floats8>(a + x) + wa * v);
  }
  for (; x < n; ++x) a[x] = a[x] + wa * static_cast<float>(row[x]);
}

CORVIND_HOT void add_row(const std::uint8_t* row, std::size_t n, float* a, float wa, float* b,
                         float wb) {
  std::size_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const Floats8 v = widen8(row + x);
    store(a + x, load<Floats8>(a + x) + wa * v);
    store(b + x, load<Floats8>(b + x) + wb * v);
  }
  for (; x < n; ++x) {
    const float v = static_cast<float>(row[x]);
    a[x] = a[x] + wa * v;
    b[x] = b[x] + wb * v;
  }
}

// Clamped, then rounded to nearest with halves up (the same as std::round for
// these non-negative values), lane by lane.
CORVIND_HOT int round_to_bytes(Floats4 v) {
  const Floats4 low = {0, 0, 0, 0}, high = {255, 255, 255, 255};
  v = v < low ? low : v;
  v = v > high ? high : v;
  Ints4 whole = __builtin_convertvector(v, Ints4);
  const Floats4 fraction = v - __builtin_convertvector(whole, Floats4);
  whole -= fraction >= 0.5f;  // a true lane is -1
  const __m128i words = _mm_packs_epi32(__m128i(whole), __m128i(whole));
  return _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
}

// The horizontal pass of one finished output row, the four channels of a pixel
// as one vector.
CORVIND_HOT void shrink_row(const float* sums, int out_w, std::uint8_t* dst) {
  const Taps& cols = scratch.cols;
  for (int x = 0; x < out_w; ++x) {
    const float* w = cols.weights.data() + cols.at[x];
    const float* px = sums + static_cast<std::size_t>(cols.first[x]) * 4;
    Floats4 acc = w[0] * load<Floats4>(px);
    for (int k = 1; k < cols.count[x]; ++k) acc = acc + w[k] * load<Floats4>(px + 4 * k);
    store(dst + 4 * x, round_to_bytes(acc));
  }
}

CORVIND_HOT void feed(RowBlur& blur, const std::uint8_t* row) {
  const int i = blur.next_row++;
  if (blur.out.rgba.empty()) return;
  const Taps& rows = scratch.rows;
  const std::size_t stride = static_cast<std::size_t>(blur.width) * 4;
  while (blur.end_open < blur.out.height && rows.first[blur.end_open] <= i) {
    float* fresh = sums_of(blur, blur.end_open++);
    std::fill(fresh, fresh + stride, 0.0f);
  }
  // Every open output row takes this one: spans are runs whose ends never go
  // back, and a row is closed as soon as its last input is in.
  for (int o = blur.first_open; o < blur.end_open; o += 2) {
    const float wa = rows.weights[rows.at[o] + static_cast<std::size_t>(i - rows.first[o])];
    if (o + 1 < blur.end_open) {
      const float wb =
          rows.weights[rows.at[o + 1] + static_cast<std::size_t>(i - rows.first[o + 1])];
      add_row(row, stride, sums_of(blur, o), wa, sums_of(blur, o + 1), wb);
    } else {
      add_row(row, stride, sums_of(blur, o), wa);
    }
  }
  while (blur.first_open < blur.end_open &&
         rows.first[blur.first_open] + rows.count[blur.first_open] - 1 == i) {
    const int o = blur.first_open++;
    shrink_row(sums_of(blur, o), blur.out.width,
               blur.out.rgba.data() + static_cast<std::size_t>(o) * blur.out.width * 4);
  }
}

// A mean of seven samples rounded to nearest. A sum of seven bytes is at most
// 1785 and the mean of seven integers is never exactly a half, so the rounded
// mean is n / 7 rounded down, n = sum + 3 <= 1788, computed as a multiply-high:
// 9363 / 65536 exceeds 1/7 by 1/458752, so n * 9363 / 65536 exceeds n / 7 by
// less than 0.004, while n / 7 stays at least 1/7 below the next whole number.
CORVIND_HOT std::uint8_t mean_of_seven(std::uint16_t sum) {
  return static_cast<std::uint8_t>((static_cast<std::uint32_t>(sum + 3) * 9363u) >> 16);
}

// The same for the four channels of one pixel, eight 16-bit lanes of which the
// low four are used.
CORVIND_HOT __m128i means_of_seven(__m128i sums) {
  return _mm_mulhi_epu16(_mm_add_epi16(sums, _mm_set1_epi16(3)), _mm_set1_epi16(9363));
}

CORVIND_HOT __m128i widen_pixel(const std::uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(load<int>(p)), _mm_setzero_si128());
}

CORVIND_HOT void store_pixel(std::uint8_t* p, __m128i lanes) {
  store(p, _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
}

// The box passes run as running sums: add the sample entering the window,
// subtract the one leaving it; samples beyond an edge repeat the edge.
CORVIND_HOT int edge(int i, int len) {
  return std::clamp(i, 0, len - 1);
}

// One step along a row: the mean of the window, then the window moves on.
CORVIND_HOT void box_step(__m128i& sum, const std::uint8_t* in, std::uint8_t* out, int enter,
                          int leave) {
  store_pixel(out, means_of_seven(sum));
  sum = _mm_sub_epi16(_mm_add_epi16(sum, widen_pixel(in + enter * 4)), widen_pixel(in + leave * 4));
}

// Along each row, the four channels of a pixel move together as one vector; the
// edge handling is kept out of the middle of the row.
CORVIND_HOT void box_rows(const std::uint8_t* src, std::uint8_t* dst, int w, int h) {
  const int inner_begin = std::min(kBoxRadius, w);
  const int inner_end = std::max(inner_begin, w - kBoxRadius - 1);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = src + static_cast<std::size_t>(y) * w * 4;
    std::uint8_t* out = dst + static_cast<std::size_t>(y) * w * 4;
    __m128i sum = _mm_setzero_si128();
    for (int i = -kBoxRadius; i <= kBoxRadius; ++i) {
      sum = _mm_add_epi16(sum, widen_pixel(in + edge(i, w) * 4));
    }
    int x = 0;
    for (; x < inner_begin; ++x) {
      box_step(sum, in, out + x * 4, edge(x + kBoxRadius + 1, w), edge(x - kBoxRadius, w));
    }
    for (; x < inner_end; ++x) box_step(sum, in, out + x * 4, x + kBoxRadius + 1, x - kBoxRadius);
    for (; x < w; ++x) {
      box_step(sum, in, out + x * 4, edge(x + kBoxRadius + 1, w), edge(x - kBoxRadius, w));
    }
  }
}

// Down the columns: one running sum per byte of a row, moved a whole row at a
// time so that memory is read in order.
CORVIND_HOT void box_columns(const std::uint8_t* src, std::uint8_t* dst, int w, int h) {
  const std::size_t stride = static_cast<std::size_t>(w) * 4;
  std::uint16_t* sum = sized(scratch.column_sums, stride);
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
  std::uint8_t* between = sized(scratch.between, image.rgba.size());
  for (int round = 0; round < kBoxRounds; ++round) {
    box_rows(image.rgba.data(), between, image.width, image.height);
    box_columns(between, image.rgba.data(), image.width, image.height);
  }
}

CORVIND_HOT RgbaImage finish(RowBlur& blur) {
  if (!blur.out.rgba.empty()) box_blur(blur.out);
  return std::move(blur.out);
}

[[gnu::target("avx2")]] void feed_avx2(RowBlur& blur, const std::uint8_t* row) {
  feed(blur, row);
}
void feed_baseline(RowBlur& blur, const std::uint8_t* row) {
  feed(blur, row);
}
[[gnu::target("avx2")]] RgbaImage finish_avx2(RowBlur& blur) {
  return finish(blur);
}
RgbaImage finish_baseline(RowBlur& blur) {
  return finish(blur);
}

RgbaImage blur_rows(const RgbaImage& image, Form form) {
  RowBlur blur = detail::row_blur_start(image.width, image.height);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
  for (int y = 0; y < image.height; ++y) {
    detail::row_blur_feed(blur, image.rgba.data() + static_cast<std::size_t>(y) * stride, form);
  }
  return detail::row_blur_finish(blur, form);
}

}  // namespace

namespace detail {

RowBlur row_blur_start(int width, int height) {
  RowBlur blur;
  blur.width = width;
  blur.height = height;
  blur.out.width = width / 4;
  blur.out.height = height / 4;
  if (blur.out.width == 0 || blur.out.height == 0) return blur;
  blur.out.rgba.resize(static_cast<std::size_t>(blur.out.width) * blur.out.height * 4);
  if (scratch.rows.in_len != height || scratch.rows.out_len != blur.out.height) {
    compute_taps(scratch.rows, height, blur.out.height);
  }
  if (scratch.cols.in_len != width || scratch.cols.out_len != blur.out.width) {
    compute_taps(scratch.cols, width, blur.out.width);
  }
  sized(scratch.sums,
        static_cast<std::size_t>(scratch.rows.most_open) * static_cast<std::size_t>(width) * 4);
  return blur;
}

void row_blur_feed(RowBlur& blur, const std::uint8_t* row, Form form) {
  form == Form::avx2 ? feed_avx2(blur, row) : feed_baseline(blur, row);
}

RgbaImage row_blur_finish(RowBlur& blur, Form form) {
  return form == Form::avx2 ? finish_avx2(blur) : finish_baseline(blur);
}

RgbaImage blur_avx2(const RgbaImage& image) {
  return blur_rows(image, Form::avx2);
}
RgbaImage blur_baseline(const RgbaImage& image) {
  return blur_rows(image, Form::baseline);
}

}  // namespace detail

RgbaImage blur_background(const RgbaImage& image) {
  return blur_rows(image, best_form());
}

}  // namespace corvind::video
