#include "video/blur.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "video/lanes.h"

namespace corvind::video {

namespace {

using detail::kRowBatch;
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
  int most_open = 1;  // most output samples whose spans meet kRowBatch neighbouring inputs
};

void compute_taps(Taps& taps, int in_len, int out_len) {
  taps = Taps{};
  taps.in_len = in_len;
  taps.out_len = out_len;
  const float ratio = static_cast<float>(in_len) / static_cast<float>(out_len);
  const float half = std::max(ratio, 1.0f);
  // meeting[s]: how many spans meet the window of kRowBatch inputs from s, kept
  // as differences: a span [lo, hi) meets the windows from lo - kRowBatch + 1 to hi - 1.
  std::vector<int> meeting(static_cast<std::size_t>(in_len) + 1, 0);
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
    ++meeting[static_cast<std::size_t>(std::max(lo - kRowBatch + 1, 0))];
    --meeting[static_cast<std::size_t>(hi)];
  }
  int open = 0;
  for (int m : meeting) taps.most_open = std::max(taps.most_open, open += m);
}

// What lives as long as the thread: the video thread blurs 24 pictures a
// second, and fresh buffers and weight tables each time cost more than the
// filter itself.
struct Scratch {
  Taps rows, cols;
  std::vector<float> sums;  // most_open rows of width * 4 running vertical sums
  std::vector<std::uint8_t> between;
  std::vector<std::uint8_t> between_blurred;
  std::vector<std::uint16_t> column_sums;
};

thread_local Scratch scratch;

template <class T>
T* sized(std::vector<T>& buffer, std::size_t size) {
  if (buffer.size() < size) buffer.resize(size);
  return buffer.data();
}

// The vertical pass streams: each batch of input rows, as it arrives, is added
// with its weights to every output row whose span holds some of it, in input
// order, so every sum is formed in the same order as a sum over one output's
// taps. A batch of a few rows loads and stores each output row's sums once.
CORVIND_HOT float* sums_of(const RowBlur& blur, int o) {
  const std::size_t slot = static_cast<std::size_t>(o % scratch.rows.most_open);
  return scratch.sums.data() + slot * static_cast<std::size_t>(blur.width) * 4;
}

// Adds rows[0 .. N) times w[0 .. N) to sums, or with `kFirst` (the first of
// them is the output's first tap) starts the sums with them.
template <int N, bool kFirst>
CORVIND_HOT void add_rows(const std::uint8_t* rows, std::size_t stride, const float* weights,
                          float* sums) {
  float w[N];  // a copy, so that the stores to sums cannot be taken to change it
  for (int k = 0; k < N; ++k) w[k] = weights[k];
  std::size_t x = 0;
  for (; x + 8 <= stride; x += 8) {
    Floats8 s = w[0] * widen8(rows + x);
    if constexpr (!kFirst) s = load<Floats8>(sums + x) + s;
    for (int k = 1; k < N; ++k) s = s + w[k] * widen8(rows + k * stride + x);
    store(sums + x, s);
  }
  for (; x < stride; ++x) {
    float s = w[0] * static_cast<float>(rows[x]);
    if constexpr (!kFirst) s = sums[x] + s;
    for (int k = 1; k < N; ++k) s = s + w[k] * static_cast<float>(rows[k * stride + x]);
    sums[x] = s;
  }
}

template <bool kFirst>
CORVIND_HOT void add_rows(const std::uint8_t* rows, std::size_t stride, int n, const float* w,
                          float* sums) {
  switch (n) {
    case 1:
      return add_rows<1, kFirst>(rows, stride, w, sums);
    case 2:
      return add_rows<2, kFirst>(rows, stride, w, sums);
    case 3:
      return add_rows<3, kFirst>(rows, stride, w, sums);
    default:
      return add_rows<kRowBatch, kFirst>(rows, stride, w, sums);
  }
}

// Clamped, then rounded to nearest with halves up (the same as std::round for
// these non-negative values), lane by lane.
CORVIND_HOT int round_to_bytes(Floats4 sums) {
  const Floats4 v = _mm_min_ps(_mm_max_ps(sums, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  Ints4 whole = __builtin_convertvector(v, Ints4);
  const Floats4 fraction = v - __builtin_convertvector(whole, Floats4);
  whole -= fraction >= 0.5f;  // a true lane is -1
  const __m128i words = _mm_packs_epi32(__m128i(whole), __m128i(whole));
  return _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
}

// One output pixel of the horizontal pass, the four channels as one vector.
template <int N>
CORVIND_HOT Floats4 tap_pixels(const float* px, const float* w, int n = N) {
  Floats4 acc = w[0] * load<Floats4>(px);
  for (int k = 1; k < n; ++k) acc = acc + w[k] * load<Floats4>(px + 4 * k);
  return acc;
}

// The horizontal pass of one finished output row. Inside a picture shrunk by
// exactly four every output pixel has eight taps: that count is unrolled.
CORVIND_HOT void shrink_row(const float* sums, int out_w, std::uint8_t* dst) {
  const Taps& cols = scratch.cols;
  for (int x = 0; x < out_w; ++x) {
    const float* w = cols.weights.data() + cols.at[x];
    const float* px = sums + static_cast<std::size_t>(cols.first[x]) * 4;
    const Floats4 acc =
        cols.count[x] == 8 ? tap_pixels<8>(px, w) : tap_pixels<0>(px, w, cols.count[x]);
    store(dst + 4 * x, round_to_bytes(acc));
  }
}

CORVIND_HOT void feed(RowBlur& blur, const std::uint8_t* rows, int n) {
  const int begin = blur.next_row;
  const int end = begin + n;
  blur.next_row = end;
  if (blur.out.rgba.empty()) return;
  const Taps& taps = scratch.rows;
  const std::size_t stride = static_cast<std::size_t>(blur.width) * 4;
  while (blur.end_open < blur.out.height && taps.first[blur.end_open] < end) ++blur.end_open;
  // Spans are runs whose ends never go back, and an output row is closed as
  // soon as its last input is in, so every open one takes a part of the batch.
  for (int o = blur.first_open; o < blur.end_open; ++o) {
    const int from = std::max(begin, taps.first[o]);
    const int to = std::min(end, taps.first[o] + taps.count[o]);
    const float* w = taps.weights.data() + taps.at[o] + (from - taps.first[o]);
    const std::uint8_t* first_row = rows + static_cast<std::size_t>(from - begin) * stride;
    if (from == taps.first[o]) {
      add_rows<true>(first_row, stride, to - from, w, sums_of(blur, o));
    } else {
      add_rows<false>(first_row, stride, to - from, w, sums_of(blur, o));
    }
  }
  while (blur.first_open < blur.end_open &&
         taps.first[blur.first_open] + taps.count[blur.first_open] <= end) {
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
// (Written so that the compiler sees a 16-bit multiply-high and uses pmulhuw.)
CORVIND_HOT std::uint8_t mean_of_seven(std::uint16_t sum) {
  const auto n = static_cast<std::uint16_t>(sum + 3);
  return static_cast<std::uint8_t>(
      static_cast<std::uint16_t>((static_cast<std::uint32_t>(n) * 9363u) >> 16));
}

// The box passes run as running sums: add the sample entering the window,
// subtract the one leaving it; samples beyond an edge repeat the edge.
CORVIND_HOT int edge(int i, int len) {
  return std::clamp(i, 0, len - 1);
}

// Pixels as 32-bit words, rows of `w` made columns: 4 x 4 blocks through SSE2
// unpacks, the ragged edges one pixel at a time.
CORVIND_HOT void transpose(const std::uint8_t* src, std::uint8_t* dst, int w, int h) {
  const auto at = [](auto* image, int row_len, int x, int y) {
    return image + (static_cast<std::size_t>(y) * row_len + x) * 4;
  };
  const int w4 = w & ~3, h4 = h & ~3;
  for (int y = 0; y < h4; y += 4) {
    for (int x = 0; x < w4; x += 4) {
      const __m128i r0 = load<__m128i>(at(src, w, x, y)), r1 = load<__m128i>(at(src, w, x, y + 1)),
                    r2 = load<__m128i>(at(src, w, x, y + 2)),
                    r3 = load<__m128i>(at(src, w, x, y + 3));
      const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3),
                    t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
      store(at(dst, h, y, x), _mm_unpacklo_epi64(t0, t1));
      store(at(dst, h, y, x + 1), _mm_unpackhi_epi64(t0, t1));
      store(at(dst, h, y, x + 2), _mm_unpacklo_epi64(t2, t3));
      store(at(dst, h, y, x + 3), _mm_unpackhi_epi64(t2, t3));
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = y < h4 ? w4 : 0; x < w; ++x) std::memcpy(at(dst, h, y, x), at(src, w, x, y), 4);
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

// A pass along the rows is a pass down the columns of the transposed picture:
// there all the bytes of a row move together, where along a row only the four
// channels of a pixel would.
CORVIND_HOT void box_blur(RgbaImage& image) {
  const int w = image.width, h = image.height;
  std::uint8_t* across = sized(scratch.between, image.rgba.size());
  std::uint8_t* blurred = sized(scratch.between_blurred, image.rgba.size());
  for (int round = 0; round < kBoxRounds; ++round) {
    transpose(image.rgba.data(), across, w, h);
    box_columns(across, blurred, h, w);
    transpose(blurred, across, h, w);
    box_columns(across, image.rgba.data(), w, h);
  }
}

CORVIND_HOT RgbaImage finish(RowBlur& blur) {
  if (!blur.out.rgba.empty()) box_blur(blur.out);
  return std::move(blur.out);
}

[[gnu::target("avx2")]] void feed_avx2(RowBlur& blur, const std::uint8_t* rows, int n) {
  feed(blur, rows, n);
}
void feed_baseline(RowBlur& blur, const std::uint8_t* rows, int n) {
  feed(blur, rows, n);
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
  for (int y = 0; y < image.height; y += kRowBatch) {
    detail::row_blur_feed(blur, image.rgba.data() + static_cast<std::size_t>(y) * stride,
                          std::min(kRowBatch, image.height - y), form);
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

void row_blur_feed(RowBlur& blur, const std::uint8_t* rows, int n, Form form) {
  form == Form::avx2 ? feed_avx2(blur, rows, n) : feed_baseline(blur, rows, n);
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
