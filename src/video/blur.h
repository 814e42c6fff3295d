// The blurred, quarter-size copy of a background picture that frosted panels
// show. Pure computation on the caller's thread (the video thread for video
// pictures, the GUI thread once for the still background); never touches a GPU.
#pragma once

#include <cstdint>

#include "video/image.h"
#include "video/simd.h"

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

// blur_background of a picture handed over one row at a time, top to bottom,
// so that a picture being made is blurred while each row is still in cache;
// the same bytes as blur_background of the whole picture. The thread that
// starts a RowBlur feeds and finishes it, one RowBlur at a time per thread
// (blur_background uses the same per-thread scratch).
struct RowBlur {
  int width = 0;   // of the input
  int height = 0;  // of the input
  int next_row = 0;
  int first_open = 0;  // the first output row still being summed
  int end_open = 0;    // one past the last output row started
  RgbaImage out;       // the shrunk picture, then blurred in place
};

// How many rows a feed takes at most.
inline constexpr int kRowBatch = 4;

RowBlur row_blur_start(int width, int height);
// The next n rows (1 to kRowBatch), each width * 4 bytes of RGBA, one after
// another in memory.
void row_blur_feed(RowBlur& blur, const std::uint8_t* rows, int n, Form form);
// After all rows: the box blur of the shrunk picture.
RgbaImage row_blur_finish(RowBlur& blur, Form form);
}  // namespace detail

}  // namespace corvind::video
