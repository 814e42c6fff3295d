// An 8-bit RGBA picture in memory. Plain data: any thread, no locks.
#pragma once

#include <cstdint>
#include <vector>

namespace corvind::video {

// Rows top to bottom, four bytes per pixel, straight alpha; rgba.size() is
// width * height * 4.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

}  // namespace corvind::video
