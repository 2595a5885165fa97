#pragma once
// Small value types shared by the platform services. The message parameters
// are pointer-sized like the system they stand in for, so a pointer can travel
// in one; everything else has a fixed width.
#include <cstdint>

namespace platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
// Result of a display or settings call: 0 is success, negative is failure.
using HResult = std::int32_t;

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Edges as left, top, right, bottom; right and bottom are exclusive.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  std::int32_t width() const { return right - left; }
  std::int32_t height() const { return bottom - top; }
};

inline bool operator==(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }

constexpr bool SUCCEEDED(HResult r) { return r >= 0; }
constexpr bool FAILED(HResult r) { return r < 0; }

}  // namespace platform
