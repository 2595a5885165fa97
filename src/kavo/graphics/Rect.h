#pragma once

namespace Kavo {

// An integer rectangle covering x .. x + width - 1 and y .. y + height - 1.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr Rect() = default;
    constexpr Rect(int rx, int ry, int rw, int rh) : x(rx), y(ry), width(rw), height(rh) {}

    // Overlap of two rectangles. Touching rectangles give a zero-width (or
    // zero-height) rectangle at the touching edge; disjoint ones or any with a
    // negative extent give all zeros.
    Rect Intersection(const Rect& o) const;

    // Strict edge tests: rectangles that only touch along an edge do not intersect.
    constexpr bool Intersects(const Rect& o) const {
        using Wide = long long;
        return Wide(o.x) + o.width > x && Wide(o.y) + o.height > y && o.x < Wide(x) + width &&
               o.y < Wide(y) + height;
    }

    // Bounding rectangle of both (sizes that do not fit an int wrap, as the
    // edges of such rectangles already do not).
    constexpr Rect Union(const Rect& o) const {
        using Wide = long long;
        const Wide left = x < o.x ? x : o.x;
        const Wide top = y < o.y ? y : o.y;
        const Wide right = Wide(x) + width > Wide(o.x) + o.width ? Wide(x) + width : Wide(o.x) + o.width;
        const Wide bottom = Wide(y) + height > Wide(o.y) + o.height ? Wide(y) + height : Wide(o.y) + o.height;
        return Rect(int(left), int(top), int(static_cast<unsigned long long>(right - left)),
                    int(static_cast<unsigned long long>(bottom - top)));
    }

    constexpr bool Contains(int px, int py) const {
        // Far edges in 64 bits, as in Intersection.
        return px >= x && px < static_cast<long long>(x) + width && py >= y &&
               py < static_cast<long long>(y) + height;
    }

    constexpr bool operator==(const Rect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    constexpr bool operator!=(const Rect& o) const { return !(*this == o); }
};

// The same rectangle in doubles.
struct RectD {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    constexpr RectD() = default;
    constexpr RectD(double rx, double ry, double rw, double rh) : x(rx), y(ry), width(rw), height(rh) {}

    RectD Intersection(const RectD& o) const;

    constexpr bool operator==(const RectD& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
    constexpr bool operator!=(const RectD& o) const { return !(*this == o); }
};

}  // namespace Kavo
