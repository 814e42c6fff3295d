// Rectangles as plain values for test expectations: compared exactly and
// printed as (x0,y0)-(x1,y1) when an expectation fails.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>  // ImRect

#include <ostream>

#include "ui/paint.h"

namespace corvind::ui::testing {

struct R {
  float x0, y0, x1, y1;
  bool operator==(const R&) const = default;
};

inline R of(const ImRect& r) {
  return {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
}
inline R of(const Shape& s) {
  return {s.min.x, s.min.y, s.max.x, s.max.y};
}
inline std::ostream& operator<<(std::ostream& o, const R& r) {
  return o << "(" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << ")";
}

}  // namespace corvind::ui::testing
