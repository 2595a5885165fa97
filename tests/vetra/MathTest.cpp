/*
 * Checks the vetra::math value types: conversion between float and int points, half-open
 * rectangles built from an origin and a size or from two corners, and vector arithmetic and
 * rotation. Each test builds its values directly and compares them with operator== or a tolerance,
 * so nothing needs setup or shared state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vetra/Math.h"

using namespace vetra::math;

TEST(Math, FloatPointToIntPointAddsHalfAndTruncatesTowardZero) {
  struct Case {
    float in;
    int out;
  } cases[] = {{2.5f, 3}, {2.49f, 2}, {-0.5f, 0}, {-0.6f, 0}, {-1.7f, -1}, {-2.0f, -1}, {0.f, 0},
               {7.f, 7}};
  for (const Case& c : cases) {
    // Each case adds 0.5 and then drops the fraction toward zero. So 2.49 becomes 2.99 and then 2,
    // and -2.0 becomes -1.5 and then -1, not -2.
    const PointI p{PointF(c.in, c.in)};
    EXPECT_EQ(p.x, c.out) << c.in;
    EXPECT_EQ(p.y, c.out) << c.in;
  }
  // Values no int can hold end at the limits instead of being undefined.
  const PointI huge{PointF(3e9f, -3e9f)};
  EXPECT_EQ(huge, PointI(2147483647, -2147483647 - 1));
  const PointI nan{PointF(std::nanf(""), 1.f)};
  // A NaN component becomes 0, and the other component converts as usual.
  EXPECT_EQ(nan, PointI(0, 1));
  const PointF back{PointI(3, -4)};
  EXPECT_EQ(back, PointF(3.f, -4.f));
}

TEST(Math, RectangleContainsItsTopLeftButNotItsBottomRight) {
  // right and bottom are origin plus size, 10+30 and 20+40. Both lie just outside the rectangle,
  // so (39, 59) is the last point inside it.
  const RectangleI r(PointI(10, 20), SizeI(30, 40));
  EXPECT_EQ(r.right(), 40);
  EXPECT_EQ(r.bottom(), 60);
  EXPECT_EQ(r.width(), 30);
  EXPECT_EQ(r.height(), 40);
  EXPECT_TRUE(r.contains(PointI(10, 20)));
  EXPECT_TRUE(r.contains(PointI(39, 59)));
  EXPECT_FALSE(r.contains(PointI(40, 20)));
  EXPECT_FALSE(r.contains(PointI(10, 60)));
  EXPECT_FALSE(r.contains(PointI(9, 20)));
  // The four-int form takes the two corners, as the last check shows. So (5,5,5,5) has zero width
  // and zero height, like the other two empty rectangles.
  for (const RectangleI& empty : {RectangleI(PointI(5, 5), SizeI(0, 3)),
                                  RectangleI(PointI(5, 5), SizeI(3, 0)), RectangleI(5, 5, 5, 5)})
    for (int x = 3; x < 10; ++x)
      for (int y = 3; y < 10; ++y) EXPECT_FALSE(empty.contains(PointI(x, y)));
  EXPECT_EQ(RectangleI(1, 2, 3, 4).bottom_right, PointI(3, 4));
}

TEST(Math, VectorArithmetic) {
  // The two-point constructor gives the second point minus the first: (4-1, 5-1).
  EXPECT_EQ(VectorF(PointF(1, 1), PointF(4, 5)), VectorF(3, 4));
  VectorF v(3, 4);
  EXPECT_EQ(v.squared_length(), 25.f);
  EXPECT_EQ(v.length(), 5.f);
  EXPECT_EQ(v * 2.f, VectorF(6, 8));
  EXPECT_EQ(v.scaled(2.f, 0.5f), VectorF(6, 2));
  v.scale(-1.f);
  EXPECT_EQ(v, VectorF(-3, -4));
  v += VectorF(1, 1);
  EXPECT_EQ(v, VectorF(-2, -3));
  EXPECT_EQ(PointF(1, 2) + VectorF(0.5f, -1), PointF(1.5f, 1));
  EXPECT_EQ(PointI(1, 2) + SizeI(3, 4), PointI(4, 6));
  EXPECT_EQ(PointI(1, 2) + VectorI(-1, 1), PointI(0, 3));

  VectorF turned(1, 0);
  turned.rotate(0.f);
  EXPECT_EQ(turned, VectorF(1, 0));
  turned.rotate(static_cast<float>(M_PI / 2));
  EXPECT_NEAR(turned.x, 0.f, 1e-6f);
  EXPECT_NEAR(turned.y, 1.f, 1e-6f);
  // Both components come from the old values.
  VectorF diagonal(1, 1);
  diagonal.rotate(static_cast<float>(M_PI));
  EXPECT_NEAR(diagonal.x, -1.f, 1e-6f);
  EXPECT_NEAR(diagonal.y, -1.f, 1e-6f);
}
