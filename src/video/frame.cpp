#include "video/frame.h"

#include <algorithm>
#include <array>

#include "video/blur.h"

namespace corvind::video {

namespace {

// Every term of the conversion depends on one 8-bit sample, so each is looked
// up instead of multiplied: the same 32-bit float products, computed once.
struct Terms {
  std::array<float, 256> luma, r_v, g_u, g_v, b_u;
};

const Terms& terms() {
  static const Terms t = [] {
    Terms t{};
    for (int i = 0; i < 256; ++i) {
      const float f = static_cast<float>(i);
      t.luma[i] = (f - 16.0f) * 1.1643835f;
      t.r_v[i] = 1.5960267f * (f - 128.0f);
      t.g_u[i] = 0.39176223f * (f - 128.0f);
      t.g_v[i] = 0.81296754f * (f - 128.0f);
      t.b_u[i] = 2.017232f * (f - 128.0f);
    }
    return t;
  }();
  return t;
}

std::uint8_t cut(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

RgbaImage yuv_to_rgba(const YuvPicture& p) {
  const Terms& t = terms();
  RgbaImage out{p.width, p.height,
                std::vector<std::uint8_t>(static_cast<std::size_t>(p.width) * p.height * 4)};
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* ys = p.planes[0] + static_cast<std::size_t>(y) * p.strides[0];
    const std::uint8_t* us = p.planes[1] + static_cast<std::size_t>(y / 2) * p.strides[1];
    const std::uint8_t* vs = p.planes[2] + static_cast<std::size_t>(y / 2) * p.strides[1];
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * p.width * 4;
    for (int x = 0; x < p.width; ++x) {
      const float l = t.luma[ys[x]];
      const int u = us[x / 2], v = vs[x / 2];
      dst[0] = cut(l + t.r_v[v]);
      dst[1] = cut(l - t.g_u[u] - t.g_v[v]);
      dst[2] = cut(l + t.b_u[u]);
      dst[3] = 255;
      dst += 4;
    }
  }
  return out;
}

VideoFrame video_frame_background(const YuvPicture& picture) {
  VideoFrame frame;
  frame.sharp = yuv_to_rgba(picture);
  frame.blurred = blur_background(frame.sharp);
  return frame;
}

}  // namespace corvind::video
