/*
 * An integer point with component-wise equality, addition and subtraction; every member is
 * constexpr, so points can be built and combined in constant expressions.
 */
#pragma once

namespace Kavo {

// An integer point of the widget toolkit.
struct Point {
    int x = 0;
    int y = 0;

    constexpr Point() = default;
    constexpr Point(int px, int py) : x(px), y(py) {}

    constexpr bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    constexpr bool operator!=(const Point& o) const { return !(*this == o); }
    constexpr Point operator+(const Point& o) const { return Point(x + o.x, y + o.y); }
    constexpr Point operator-(const Point& o) const { return Point(x - o.x, y - o.y); }
};

}  // namespace Kavo
