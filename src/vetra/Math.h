#pragma once
// Small value types of positions, offsets, sizes and rectangles. Float
// arithmetic is evaluated in double precision and stored as float, so results
// are the same on every host.
#include <cmath>

namespace vetra {
namespace math {

namespace detail {
// int from float: plus 0.5, truncated toward zero; other pairs convert plainly.
template <class T, class U>
T coordinate(U value) {
  return static_cast<T>(value);
}
// Values beyond the int range (or not a number, from a damaged file) end at
// the nearest limit (0 for not a number) instead of being undefined.
template <>
inline int coordinate<int, float>(float value) {
  const double shifted = static_cast<double>(value) + 0.5;
  if (!(shifted == shifted)) return 0;
  if (shifted >= 2147483648.0) return 2147483647;
  if (shifted <= -2147483649.0) return -2147483647 - 1;
  return static_cast<int>(shifted);
}
}  // namespace detail

template <class T>
struct Point2 {
  T x{}, y{};

  Point2() = default;
  Point2(T x_, T y_) : x(x_), y(y_) {}
  // An int point from a float point rounds as detail::coordinate says
  // (2.5 gives 3, -0.6 gives 0, -1.7 gives -1).
  template <class U>
  explicit Point2(const Point2<U>& other)
      : x(detail::coordinate<T>(other.x)), y(detail::coordinate<T>(other.y)) {}

  void set(T x_, T y_) {
    x = x_;
    y = y_;
  }
};

template <class T>
struct Vector2 {
  T x{}, y{};

  Vector2() = default;
  Vector2(T x_, T y_) : x(x_), y(y_) {}
  // The vector from one point to another.
  Vector2(const Point2<T>& from, const Point2<T>& to)
      : x(static_cast<T>(static_cast<double>(to.x) - from.x)),
        y(static_cast<T>(static_cast<double>(to.y) - from.y)) {}

  Vector2 operator*(T factor) const {
    return Vector2(static_cast<T>(static_cast<double>(x) * factor),
                   static_cast<T>(static_cast<double>(y) * factor));
  }
  Vector2 scaled(T fx, T fy) const {
    return Vector2(static_cast<T>(static_cast<double>(x) * fx),
                   static_cast<T>(static_cast<double>(y) * fy));
  }
  void scale(T factor) { *this = *this * factor; }
  void scale(T fx, T fy) { *this = scaled(fx, fy); }
  Vector2& operator+=(const Vector2& other) {
    x = static_cast<T>(static_cast<double>(x) + other.x);
    y = static_cast<T>(static_cast<double>(y) + other.y);
    return *this;
  }
  // Turns clockwise on a screen whose y axis points down.
  void rotate(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const double ox = x, oy = y;
    x = static_cast<T>(ox * c - oy * s);
    y = static_cast<T>(ox * s + oy * c);
  }
  float squared_length() const {
    return static_cast<float>(static_cast<double>(x) * x + static_cast<double>(y) * y);
  }
  float length() const {
    return static_cast<float>(std::sqrt(static_cast<double>(squared_length())));
  }
};

template <class T>
struct Dimensions2 {
  T width{}, height{};

  Dimensions2() = default;
  Dimensions2(T w, T h) : width(w), height(h) {}
};

using PointI = Point2<int>;
using PointF = Point2<float>;
using VectorI = Vector2<int>;
using VectorF = Vector2<float>;
using SizeI = Dimensions2<int>;

inline PointF operator+(const PointF& p, const VectorF& v) {
  return PointF(static_cast<float>(static_cast<double>(p.x) + v.x),
                static_cast<float>(static_cast<double>(p.y) + v.y));
}
inline VectorF operator+(const VectorF& a, const VectorF& b) {
  return VectorF(static_cast<float>(static_cast<double>(a.x) + b.x),
                 static_cast<float>(static_cast<double>(a.y) + b.y));
}
inline PointI operator+(const PointI& a, const PointI& b) { return PointI(a.x + b.x, a.y + b.y); }
inline PointI operator+(const PointI& a, const VectorI& b) { return PointI(a.x + b.x, a.y + b.y); }
inline PointI operator+(const PointI& a, const SizeI& b) {
  return PointI(a.x + b.width, a.y + b.height);
}

template <class T>
bool operator==(const Point2<T>& a, const Point2<T>& b) { return a.x == b.x && a.y == b.y; }
template <class T>
bool operator!=(const Point2<T>& a, const Point2<T>& b) { return !(a == b); }
template <class T>
bool operator==(const Vector2<T>& a, const Vector2<T>& b) { return a.x == b.x && a.y == b.y; }
template <class T>
bool operator!=(const Vector2<T>& a, const Vector2<T>& b) { return !(a == b); }
template <class T>
bool operator==(const Dimensions2<T>& a, const Dimensions2<T>& b) {
  return a.width == b.width && a.height == b.height;
}

// Two corners; the bottom-right one is exclusive.
template <class T>
struct Rectangle2 {
  Point2<T> top_left;
  Point2<T> bottom_right;

  Rectangle2() = default;
  Rectangle2(const Point2<T>& corner, const Dimensions2<T>& size)
      : top_left(corner), bottom_right(corner.x + size.width, corner.y + size.height) {}
  Rectangle2(T left_, T top_, T right_, T bottom_)
      : top_left(left_, top_), bottom_right(right_, bottom_) {}

  T left() const { return top_left.x; }
  T top() const { return top_left.y; }
  T right() const { return bottom_right.x; }
  T bottom() const { return bottom_right.y; }
  T width() const { return right() - left(); }
  T height() const { return bottom() - top(); }
  Point2<T>& bottom_right_corner() { return bottom_right; }

  bool contains(const Point2<T>& p) const {
    return left() <= p.x && p.x < right() && top() <= p.y && p.y < bottom();
  }
};

using RectangleI = Rectangle2<int>;

}  // namespace math
}  // namespace vetra
