// The blurred, quarter-size copy of a background picture that frosted panels
// show. Pure computation on the caller's thread (the video thread for video
// pictures, the GUI thread once for the still background); never touches a GPU.
#pragma once

#include "video/image.h"

namespace corvind::video {

// floor(w/4) x floor(h/4): a tent-filter shrink (vertical pass first, kept in
// floating point), then three rounds of a 7-sample box blur, horizontal then
// vertical, edges repeated. An input smaller than 4 pixels on an axis gives an
// empty image.
RgbaImage blur_background(const RgbaImage& image);

namespace detail {
// The two compiled forms blur_background chooses between (see simd.h); the
// AVX2 one only where has_avx2(). For tests.
RgbaImage blur_avx2(const RgbaImage& image);
RgbaImage blur_baseline(const RgbaImage& image);
}  // namespace detail

}  // namespace corvind::video
