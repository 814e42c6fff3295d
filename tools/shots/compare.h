// Compares a screenshot with its reference: a driver may round a little
// differently, so small differences in a few pixels pass. Pure.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace corvind::shots {

struct Difference {
  std::size_t off = 0;      // pixels differing by more than the threshold
  std::size_t allowed = 0;  // how many may
  int largest = 0;
  bool same_size = true;
  bool passes() const { return same_size && off <= allowed; }
};

// RGBA pictures of width x height; alpha is not compared.
inline Difference compare_pictures(const std::vector<std::uint8_t>& got,
                                   const std::vector<std::uint8_t>& want, int threshold = 12,
                                   std::size_t per_mille_allowed = 2) {
  Difference d;
  if (got.size() != want.size()) {
    d.same_size = false;
    return d;
  }
  for (std::size_t i = 0; i + 3 < got.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(got[i + c]) - int(want[i + c])));
    d.largest = std::max(d.largest, worst);
    d.off += worst > threshold;
  }
  d.allowed = got.size() / 4 * per_mille_allowed / 1000;
  return d;
}

inline void report(const Difference& d) {
  if (!d.same_size) {
    std::fprintf(stderr, "the pictures differ in size\n");
    return;
  }
  std::fprintf(stderr, "%zu pixels differ by more than the threshold (allowed %zu), largest difference %d\n",
               d.off, d.allowed, d.largest);
}

}  // namespace corvind::shots
