/*
 * Tests the integer and double rectangles, the 3 by 3 matrix, the transform that keeps simple
 * cases as separate scale, rotation and translation fields, and fraction reduction. Rectangles are
 * x, y, width and height and half-open, so touching edges overlap with zero width but do not
 * intersect. Matrix operations apply after the existing transform, and Transform2D falls back to a
 * complex matrix when a case no longer fits its fields.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "kavo/graphics/Matrix3.h"
#include "kavo/graphics/Ratio.h"
#include "kavo/graphics/Rect.h"
#include "kavo/graphics/Transform2D.h"

namespace {

using Kavo::Matrix3;
using Kavo::Ratio;
using Kavo::Rect;
using Kavo::RectD;
using Kavo::Transform2D;

// Each case is checked both ways round; a negative width or height gives the all-zero rectangle,
// and in the last case x + width lies past the int range.
TEST(Rect, IntersectionCases) {
    struct Case {
        Rect a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, {10, 0, 0, 10}},  // touching: zero width at the edge
        {{0, 0, 10, 10}, {11, 0, 10, 10}, {0, 0, 0, 0}},    // apart
        {{0, 0, 10, 10}, {2, 2, -3, 4}, {0, 0, 0, 0}},      // negative width
        {{5, 5, 2, -1}, {0, 0, 100, 100}, {0, 0, 0, 0}},    // negative height
        {{-10, -10, 30, 30}, {0, 0, 10, 10}, {0, 0, 10, 10}},
        {{2000000000, 0, 2000000000, 5}, {0, 0, 2100000000, 10}, {2000000000, 0, 100000000, 5}},  // no overflow
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
        EXPECT_EQ(c.b.Intersection(c.a), c.expected);
    }
}

// (5, 7) is the last pixel inside: 2 + 4 and 3 + 5 are already outside.
TEST(Rect, ContainsCoversTheHalfOpenRange) {
    const Rect r(2, 3, 4, 5);
    EXPECT_TRUE(r.Contains(2, 3));
    EXPECT_TRUE(r.Contains(5, 7));
    EXPECT_FALSE(r.Contains(6, 7));
    EXPECT_FALSE(r.Contains(5, 8));
    EXPECT_FALSE(r.Contains(1, 3));
    EXPECT_FALSE(Rect(0, 0, 0, 5).Contains(0, 0));
    // Far edges past the int range do not overflow.
    EXPECT_TRUE(Rect(2000000000, 2000000000, 2000000000, 2000000000).Contains(2147483647, 2147483647));
}

TEST(Rect, IntersectsAndUnion) {
    const Rect a(0, 0, 10, 10);
    EXPECT_TRUE(a.Intersects(Rect(9, 9, 5, 5)));
    EXPECT_FALSE(a.Intersects(Rect(10, 0, 5, 5)));  // touching edges only
    EXPECT_FALSE(a.Intersects(Rect(0, -5, 5, 5)));
    // Both far edges lie past the int range here, yet the overlap from 2100000000 is found.
    EXPECT_TRUE(Rect(2000000000, 0, 2000000000, 5).Intersects(Rect(2100000000, 0, 10, 5)));

    // The union runs from the smallest x and y to the largest far edges: x from 0 to 25 and y from
    // -5 to 10 give (0, -5, 25, 15).
    EXPECT_EQ(a.Union(Rect(20, -5, 5, 5)), Rect(0, -5, 25, 15));
    EXPECT_EQ(Rect(5, 5, 1, 1).Union(Rect(0, 0, 10, 10)), Rect(0, 0, 10, 10));
}

TEST(Rect, DoubleIntersectionFollowsTheSameRule) {
    // Doubles follow the same rule: an exactly touching edge gives a zero-width overlap, and a gap
    // gives the default RectD.
    EXPECT_EQ(RectD(0, 0, 10, 10).Intersection(RectD(10, 0, 10, 10)), RectD(10, 0, 0, 10));
    EXPECT_EQ(RectD(0, 0, 10, 10).Intersection(RectD(10.5, 0, 10, 10)), RectD());
    EXPECT_EQ(RectD(0, 0, 1.5, 1.5).Intersection(RectD(0.5, 0.5, 4, 4)), RectD(0.5, 0.5, 1, 1));
}

void ExpectMatrix(const Matrix3& m, const float (&expected)[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-6f) << r << "," << c;
}

Matrix3 TranslationOf(float x, float y) {
    Matrix3 t;
    t.Translate(x, y);
    return t;
}

Matrix3 RotationOf(float a) {
    Matrix3 r;
    r.RotateRad(a);
    return r;
}

Matrix3 ScaleOf(float x, float y) {
    Matrix3 s;
    s.Scale(x, y);
    return s;
}

void ExpectSameMatrix(const Matrix3& a, const Matrix3& b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-6f) << r << "," << c;
}

TEST(Matrix3, OperationsApplyAfterWhatIsThere) {
    Matrix3 m;
    m.Scale(2, 3);
    m.Translate(10, 20);  // applies after the scale
    // (1, 1) scales to (2, 3) and then moves by (10, 20).
    const Kavo::Vector2 p = m.TransformPoint(1, 1);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);

    // A positive angle turns (1, 0) upward on the screen.
    const Kavo::Vector2 up = RotationOf(static_cast<float>(M_PI / 2)).TransformPoint(1, 0);
    EXPECT_NEAR(up.x, 0, 1e-6);
    EXPECT_NEAR(up.y, -1, 1e-6);

    // Scale leaves the third component alone.
    const Kavo::Vector3 v = ScaleOf(2, 4).TransformVector(Kavo::Vector3{1, 1, 1});
    EXPECT_FLOAT_EQ(v.x, 2);
    EXPECT_FLOAT_EQ(v.y, 4);
    EXPECT_FLOAT_EQ(v.z, 1);
    // Product order: B applies first in A * B.
    const Kavo::Vector2 q = (TranslationOf(5, 0) * ScaleOf(2, 2)).TransformPoint(1, 1);
    // (1, 1) scales to (2, 2), then the translation adds 5 to x.
    EXPECT_FLOAT_EQ(q.x, 7);
    EXPECT_FLOAT_EQ(q.y, 2);
}

// Scale then translate fits the simple form: the translation is stored as a post-translation, and
// the matrix is the scale with (1, 1) in its last column.
TEST(Transform2D, ScaleThenTranslateStaysSimple) {
    Transform2D t;
    t.Scale(2, 2);
    t.Translate(1, 1);
    EXPECT_FALSE(t.complex);
    EXPECT_TRUE(t.hasScale);
    EXPECT_FLOAT_EQ(t.postTransX, 1);
    EXPECT_FLOAT_EQ(t.postTransY, 1);
    const float expected[3][3] = {{2, 0, 1}, {0, 2, 1}, {0, 0, 1}};
    ExpectMatrix(t.GetMatrix(), expected);
}

// A translation made before any rotation is stored as the pre-translation, so the matrix is the
// rotation applied after it.
TEST(Transform2D, TranslationBeforeAndAfterRotation) {
    const float a = 0.7f;
    Transform2D t;
    t.Translate(5, 0);
    t.RotateRad(a);
    EXPECT_FALSE(t.complex);
    EXPECT_FLOAT_EQ(t.preTransX, 5);
    EXPECT_FLOAT_EQ(t.angle, a);
    ExpectSameMatrix(t.GetMatrix(), RotationOf(a) * TranslationOf(5, 0));
    t.Translate(0, 3);
    EXPECT_FLOAT_EQ(t.postTransY, 3);
    ExpectSameMatrix(t.GetMatrix(), TranslationOf(0, 3) * RotationOf(a) * TranslationOf(5, 0));
    // A later rotation adds to the angle even after a post-translation.
    t.RotateRad(0.1f);
    EXPECT_FALSE(t.complex);
    EXPECT_FLOAT_EQ(t.angle, a + 0.1f);
}

// Each block leaves the simple form: a scale after a translation, a second mirror, a rotation
// after a scale and a negative y factor.
TEST(Transform2D, CasesThatBecomeComplex) {
    {
        Transform2D t;  // scale after a pre-translation
        t.Translate(1, 0);
        t.Scale(2, 2);
        EXPECT_TRUE(t.complex);
        ExpectSameMatrix(t.GetMatrix(), ScaleOf(2, 2) * TranslationOf(1, 0));
    }
    {
        Transform2D t;  // a mirror stays simple; mirroring it again does not
        t.Scale(-1, 1);
        EXPECT_FALSE(t.complex);
        EXPECT_FLOAT_EQ(t.scaleX, -1);
        t.Scale(-1, 1);
        EXPECT_TRUE(t.complex);
        const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // Mirroring twice cancels out, yet the transform stays complex.
        ExpectMatrix(t.GetMatrix(), identity);
    }
    {
        Transform2D t;  // rotation after a scale
        t.Scale(0.5f, 0.5f);
        t.RotateRad(0.3f);
        EXPECT_TRUE(t.complex);
        ExpectSameMatrix(t.GetMatrix(), RotationOf(0.3f) * ScaleOf(0.5f, 0.5f));
        // While complex, translation goes straight into the matrix.
        t.Translate(4, 0);
        ExpectSameMatrix(t.GetMatrix(), TranslationOf(4, 0) * RotationOf(0.3f) * ScaleOf(0.5f, 0.5f));
        // Reset brings back the simple form.
        t.Reset();
        EXPECT_FALSE(t.complex);
    }
    {
        Transform2D t;  // negative y factor
        t.Scale(1, -1);
        EXPECT_TRUE(t.complex);
    }
}

// The sign ends up on the numerator, so 4/-6 and -4/6 both give -2/3 and -4/-6 gives 2/3; a zero
// on one side makes the other 1, so 7/0 reduces to 1/0.
TEST(Ratio, ReducesWithSignsFromTheRemainderLoop) {
    struct Case {
        int a, b, num, den;
    };
    const Case cases[] = {
        {640, 480, 4, 3}, {0, 5, 0, 1},   {7, 0, 1, 0},   {-4, 6, -2, 3},
        {4, -6, -2, 3},   {-4, -6, 2, 3}, {1920, 1080, 16, 9},
        {0, 0, 0, 0},  // both zero: kept, never divided
        {INT_MIN, -1, INT_MIN, 1}, {-1, INT_MIN, 1, INT_MIN},  // no trap on INT_MIN / -1
    };
    for (const Case& c : cases) {
        Ratio r;
        r.Set(c.a, c.b);
        EXPECT_EQ(r.numerator, c.num) << c.a << "/" << c.b;
        EXPECT_EQ(r.denominator, c.den) << c.a << "/" << c.b;
    }
    // A default ratio is 1/1.
    EXPECT_EQ(Ratio().numerator, 1);
    EXPECT_EQ(Ratio().denominator, 1);
}

}  // namespace
