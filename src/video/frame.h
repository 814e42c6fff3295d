// One decoded background picture turned into what the window shows: the RGBA
// picture and its blurred copy. Pure computation, called on the video thread.
#pragma once

#include <cstdint>

#include "video/image.h"

namespace corvind::video {

// A 4:2:0 picture as the decoder hands it out: three planes, the chroma planes
// sharing one stride. The planes belong to the decoder and are read only.
struct YuvPicture {
  const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};  // Y, U, V
  int strides[2] = {0, 0};                                      // Y, then U and V
  int width = 0;
  int height = 0;
};

// The video channel's message.
struct VideoFrame {
  RgbaImage sharp;    // the picture at full size
  RgbaImage blurred;  // blur_background(sharp)
};

// Limited-range BT.601 to RGBA, each 2 x 2 block sharing one chroma sample,
// and its blur_background, made while the picture's rows are still in cache.
VideoFrame video_frame_background(const YuvPicture& picture);

// The colour conversion alone (the sharp half of the frame).
RgbaImage yuv_to_rgba(const YuvPicture& picture);

namespace detail {
// The two compiled forms that yuv_to_rgba and video_frame_background choose
// between (see simd.h); the AVX2 ones only where has_avx2(). For tests.
RgbaImage yuv_to_rgba_avx2(const YuvPicture& picture);
RgbaImage yuv_to_rgba_baseline(const YuvPicture& picture);
VideoFrame frame_avx2(const YuvPicture& picture);
VideoFrame frame_baseline(const YuvPicture& picture);
}  // namespace detail

}  // namespace corvind::video
