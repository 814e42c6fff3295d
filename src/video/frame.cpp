#include "video/frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "video/blur.h"
#include "video/lanes.h"
#include "video/simd.h"

namespace corvind::video {

namespace {

constexpr float kLuma = 1.1643835f;
constexpr float kRedV = 1.5960267f;
constexpr float kGreenU = 0.39176223f;
constexpr float kGreenV = 0.81296754f;
constexpr float kBlueU = 2.017232f;

// The chroma terms of eight pixels of a row: those of their four chroma
// samples, each spread over the two pixels of its pair. The same 32-bit
// products, in the same order of additions, as pixel-by-pixel evaluation.
struct ChromaTerms {
  Floats8 r_v, g_u, g_v, b_u;
};

CORVIND_HOT Floats8 pairs(Floats4 v) {
  return __builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3);
}

CORVIND_HOT ChromaTerms chroma_terms(const std::uint8_t* us, const std::uint8_t* vs) {
  const Floats4 u = widen4(us) - 128.0f;
  const Floats4 v = widen4(vs) - 128.0f;
  return {pairs(kRedV * v), pairs(kGreenU * u), pairs(kGreenV * v), pairs(kBlueU * u)};
}

// Clamped to 0-255 and cut toward zero. Cutting first and clamping the whole
// number gives the same (the values stay far inside the int range), and
// clamping integers is one instruction each way where GCC would compare and
// blend floats.
CORVIND_HOT Ints8 channel(Floats8 v) {
  const Ints8 cut = __builtin_convertvector(v, Ints8);
  const Ints8 low = {}, high = {255, 255, 255, 255, 255, 255, 255, 255};
  const Ints8 above = cut < low ? low : cut;
  return above > high ? high : above;
}

// Eight pixels, each as four bytes R, G, B, A in memory (the targets are
// little-endian, so one 32-bit lane is one pixel).
CORVIND_HOT void convert_eight(const std::uint8_t* ys, const ChromaTerms& c, std::uint8_t* dst) {
  const Floats8 l = (widen8(ys) - 16.0f) * kLuma;
  const Ints8 r = channel(l + c.r_v);
  const Ints8 g = channel(l - c.g_u - c.g_v);
  const Ints8 b = channel(l + c.b_u);
  store(dst, r | g << 8 | b << 16 | static_cast<std::int32_t>(0xFF000000u));
}

CORVIND_HOT std::uint8_t cut(float v) {
  return static_cast<std::uint8_t>(static_cast<std::int32_t>(std::min(std::max(v, 0.0f), 255.0f)));
}

// What is left of a row after the groups of eight, one pixel at a time.
CORVIND_HOT void convert_one(std::uint8_t y, std::uint8_t u8, std::uint8_t v8, std::uint8_t* dst) {
  const float l = (static_cast<float>(y) - 16.0f) * kLuma;
  const float u = static_cast<float>(u8) - 128.0f;
  const float v = static_cast<float>(v8) - 128.0f;
  dst[0] = cut(l + kRedV * v);
  dst[1] = cut(l - kGreenU * u - kGreenV * v);
  dst[2] = cut(l + kBlueU * u);
  dst[3] = 255;
}

// The one or two rows that share a chroma row, converted together so that each
// chroma term is computed once.
CORVIND_HOT void convert_rows(const YuvPicture& p, int y, int rows, RgbaImage& out) {
  const std::uint8_t* us = p.planes[1] + static_cast<std::size_t>(y / 2) * p.strides[1];
  const std::uint8_t* vs = p.planes[2] + static_cast<std::size_t>(y / 2) * p.strides[1];
  const std::uint8_t* ys[2];
  std::uint8_t* dst[2];
  for (int k = 0; k < rows; ++k) {
    ys[k] = p.planes[0] + static_cast<std::size_t>(y + k) * p.strides[0];
    dst[k] = out.rgba.data() + static_cast<std::size_t>(y + k) * p.width * 4;
  }
  int x = 0;
  for (; x + 8 <= p.width; x += 8) {
    const ChromaTerms c = chroma_terms(us + x / 2, vs + x / 2);
    for (int k = 0; k < rows; ++k) convert_eight(ys[k] + x, c, dst[k] + 4 * x);
  }
  for (; x < p.width; ++x) {
    for (int k = 0; k < rows; ++k) convert_one(ys[k][x], us[x / 2], vs[x / 2], dst[k] + 4 * x);
  }
}

// The conversion, and with `blur` the rows handed to the blur a few at a time
// as soon as they are made, while they are still in cache.
CORVIND_HOT RgbaImage convert(const YuvPicture& p, detail::RowBlur* blur, Form form) {
  RgbaImage out{p.width, p.height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(p.width) * p.height * 4)};
  static_assert(detail::kRowBatch % 2 == 0, "a batch holds whole chroma rows");
  for (int y = 0; y < p.height; y += detail::kRowBatch) {
    const int rows = std::min(detail::kRowBatch, p.height - y);
    for (int k = 0; k < rows; k += 2) convert_rows(p, y + k, std::min(2, rows - k), out);
    if (blur) {
      detail::row_blur_feed(*blur, out.rgba.data() + static_cast<std::size_t>(y) * p.width * 4,
                            rows, form);
    }
  }
  return out;
}

CORVIND_HOT VideoFrame frame(const YuvPicture& p, Form form) {
  detail::RowBlur blur = detail::row_blur_start(p.width, p.height);
  VideoFrame f;
  f.sharp = convert(p, &blur, form);
  f.blurred = detail::row_blur_finish(blur, form);
  return f;
}

}  // namespace

namespace detail {
[[gnu::target("avx2")]] RgbaImage yuv_to_rgba_avx2(const YuvPicture& p) {
  return convert(p, nullptr, Form::avx2);
}
RgbaImage yuv_to_rgba_baseline(const YuvPicture& p) {
  return convert(p, nullptr, Form::baseline);
}
[[gnu::target("avx2")]] VideoFrame frame_avx2(const YuvPicture& p) {
  return frame(p, Form::avx2);
}
VideoFrame frame_baseline(const YuvPicture& p) {
  return frame(p, Form::baseline);
}
}  // namespace detail

RgbaImage yuv_to_rgba(const YuvPicture& p) {
  return has_avx2() ? detail::yuv_to_rgba_avx2(p) : detail::yuv_to_rgba_baseline(p);
}

VideoFrame video_frame_background(const YuvPicture& picture) {
  return has_avx2() ? detail::frame_avx2(picture) : detail::frame_baseline(picture);
}

}  // namespace corvind::video
