#include "video/frame.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "video/blur.h"
#include "video/simd.h"

namespace corvind::video {

namespace {

constexpr float kLuma = 1.1643835f;
constexpr float kRedV = 1.5960267f;
constexpr float kGreenU = 0.39176223f;
constexpr float kGreenV = 0.81296754f;
constexpr float kBlueU = 2.017232f;

// The chroma terms of one chroma row, each computed once and spread over the
// two pixels of its pair, so that the per-pixel loop below is plain arithmetic
// the compiler can run several pixels at a time. Same 32-bit products, same
// order of additions, as pixel-by-pixel evaluation.
struct ChromaTerms {
  std::vector<float> r_v, g_u, g_v, b_u;  // one per pixel of a row
  std::vector<float> half[4];             // one per chroma sample, same order
};

CORVIND_HOT void spread_chroma(const std::uint8_t* us, const std::uint8_t* vs, int width,
                               ChromaTerms& t) {
  const int samples = (width + 1) / 2;
  float* h[4] = {t.half[0].data(), t.half[1].data(), t.half[2].data(), t.half[3].data()};
  for (int c = 0; c < samples; ++c) {
    const float u = static_cast<float>(us[c]) - 128.0f;
    const float v = static_cast<float>(vs[c]) - 128.0f;
    h[0][c] = kRedV * v;
    h[1][c] = kGreenU * u;
    h[2][c] = kGreenV * v;
    h[3][c] = kBlueU * u;
  }
  float* full[4] = {t.r_v.data(), t.g_u.data(), t.g_v.data(), t.b_u.data()};
  for (int i = 0; i < 4; ++i) {
    for (int c = 0; c < width / 2; ++c) {
      full[i][2 * c] = h[i][c];
      full[i][2 * c + 1] = h[i][c];
    }
    if (width % 2) full[i][width - 1] = h[i][width / 2];
  }
}

// One pixel as four bytes R, G, B, A in memory (the targets are little-endian):
// a single 32-bit store instead of four byte stores lets the compiler convert
// several pixels at a time.
CORVIND_HOT std::uint32_t pack(float r, float g, float b) {
  const auto channel = [](float v) {
    // Through a signed integer: the processor converts floats to signed ones
    // directly, to unsigned ones only by a longer road.
    return static_cast<std::uint32_t>(
        static_cast<std::int32_t>(std::min(std::max(v, 0.0f), 255.0f)));
  };
  return channel(r) | channel(g) << 8 | channel(b) << 16 | 0xFF000000u;
}

CORVIND_HOT void convert_row(const std::uint8_t* ys, const ChromaTerms& t, int width,
                             std::uint8_t* dst) {
  const float* r_v = t.r_v.data();
  const float* g_u = t.g_u.data();
  const float* g_v = t.g_v.data();
  const float* b_u = t.b_u.data();
  for (int x = 0; x < width; ++x) {
    const float l = (static_cast<float>(ys[x]) - 16.0f) * kLuma;
    const std::uint32_t px = pack(l + r_v[x], l - g_u[x] - g_v[x], l + b_u[x]);
    std::memcpy(dst + 4 * x, &px, 4);
  }
}

CORVIND_HOT RgbaImage convert(const YuvPicture& p) {
  RgbaImage out{p.width, p.height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(p.width) * p.height * 4)};
  thread_local ChromaTerms terms;
  for (auto* v : {&terms.r_v, &terms.g_u, &terms.g_v, &terms.b_u, &terms.half[0], &terms.half[1],
                  &terms.half[2], &terms.half[3]}) {
    if (v->size() < static_cast<std::size_t>(p.width)) v->resize(p.width);
  }
  for (int y = 0; y < p.height; ++y) {
    if (y % 2 == 0) {
      spread_chroma(p.planes[1] + static_cast<std::size_t>(y / 2) * p.strides[1],
                    p.planes[2] + static_cast<std::size_t>(y / 2) * p.strides[1], p.width, terms);
    }
    convert_row(p.planes[0] + static_cast<std::size_t>(y) * p.strides[0], terms, p.width,
                out.rgba.data() + static_cast<std::size_t>(y) * p.width * 4);
  }
  return out;
}

}  // namespace

namespace detail {
[[gnu::target("avx2")]] RgbaImage yuv_to_rgba_avx2(const YuvPicture& p) {
  return convert(p);
}
RgbaImage yuv_to_rgba_baseline(const YuvPicture& p) {
  return convert(p);
}
}  // namespace detail

RgbaImage yuv_to_rgba(const YuvPicture& p) {
  return has_avx2() ? detail::yuv_to_rgba_avx2(p) : detail::yuv_to_rgba_baseline(p);
}

VideoFrame video_frame_background(const YuvPicture& picture) {
  VideoFrame frame;
  frame.sharp = yuv_to_rgba(picture);
  frame.blurred = blur_background(frame.sharp);
  return frame;
}

}  // namespace corvind::video
