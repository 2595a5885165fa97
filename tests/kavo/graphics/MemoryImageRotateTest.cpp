// Rotated and sub-pixel blits into memory images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

#include "MemoryImageDrawTestSupport.h"

namespace softdraw_test {
namespace {

using Kavo::RectD;
using RotateTest = SoftDrawFixture;

const Color kWhite(255, 255, 255, 255);
const Rect kWholeClip(0, 0, 10, 10);

// Expected result of an opaque source pixel drawn with a white tint over opaque black: each colour
// channel becomes (c * 254) / 256 and alpha 255. For example, 255 gives 253.
std::uint32_t Scaled254(std::uint32_t p) {
    std::uint32_t out = 0xFF000000;
    for (int shift : {0, 8, 16}) out |= ((((p >> shift) & 0xFF) * 254) / 256) << shift;
    return out;
}

TEST_F(RotateTest, AngleZeroDrawsTheInnerColumnsAndAllButTheLastRow) {
    Pixels pixels(5 * 4);
    // Random opaque colours make every source pixel identifiable where it lands.
    for (std::uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | Mix(i);
    pixels[1 * 5 + 2] = kOpaqueWhite;
    auto source = Make(5, 4, pixels);
    auto dest = Filled(10, 10, kOpaqueBlack);
    dest->BlitRotated(source.get(), 2, 3, Rect(0, 0, 5, 4), kWholeClip, kWhite, 0, 0.0, 0, 0);

    std::set<Point> expected;
    // At angle 0 only source columns 1 to 3 and rows 0 to 2 land, at destination (2 + u, 3 + v);
    // columns 0 and 4 and row 3 leave no mark.
    for (int v = 0; v <= 2; ++v)
        for (int u = 1; u <= 3; ++u) {
            expected.insert({2 + u, 3 + v});
            EXPECT_EQ(At(*dest, 2 + u, 3 + v), Scaled254(pixels[v * 5 + u])) << u << "," << v;
        }
    EXPECT_EQ(Changed(Pixels(100, kOpaqueBlack), Read(*dest), 10), expected);
    EXPECT_EQ(At(*dest, 4, 4), 0xFFFDFDFDu);  // 255 becomes 253
    // Drawing from the source marks it as drawn once.
    EXPECT_TRUE(source->mDrawnOnce);
}

TEST_F(RotateTest, HalfPixelPositionAveragesNeighboursByTheirAlpha) {
    // Row 0 holds opaque red, opaque blue and fully transparent blue; row 1 is all zero.
    auto source = Make(3, 2, {0xFFFF0000, 0xFF0000FF, 0x000000FF, 0, 0, 0});
    auto dest = Filled(4, 2, kOpaqueBlack);
    dest->BlitRotated(source.get(), 0.5f, 0, Rect(0, 0, 3, 2), Rect(0, 0, 4, 2), kWhite, 0, 0.0, 0, 0);
    // Destination (1, 0) sits halfway between the red and blue texels, so each gets half; 255
    // halved and scaled by 254 / 256 gives 0x7E.
    EXPECT_EQ(At(*dest, 1, 0), 0xFF7E007Eu);  // red and blue, 127 each
    EXPECT_EQ(At(*dest, 2, 0), 0xFF00007Eu);  // the transparent texel adds no colour
    EXPECT_EQ(Changed(Pixels(8, kOpaqueBlack), Read(*dest), 4), (std::set<Point>{{1, 0}, {2, 0}}));
}

// Each case blits a uniform 3 x 2 source at (0, 0) and checks (1, 0), which the angle-zero blit
// draws while it skips column 0.
TEST_F(RotateTest, BlendsAndModes) {
    struct Case {
        std::uint32_t src, dest;
        Color color;
        int mode;
        std::uint32_t expected;  // at the first drawn pixel
    };
    // In the additive cases the destination alpha 0x80 stays, and the scaled source is added: 0x40
    // + (0x80 * 254) / 256 = 0x40 + 0x7F = 0xBF.
    const Case cases[] = {
        {0xFF808080, 0x80404040, kWhite, 1, 0x80BFBFBF},              // additive keeps the destination alpha
        {0xFF808080, 0x80404040, kWhite, 2, 0x80BFBFBF},              // any other mode is additive too
        {0xFFFFFFFF, 0x80404040, Color(255, 0, 128, 200), 1, 0x80FF40A2},
        {0xFFFFFFFF, kOpaqueBlack, Color(255, 0, 0, 128), 0, 0xFF7E0000},  // tint scales the weights
        {0x80FFFFFF, 0x80000000, kWhite, 0, 0xBFA8A8A8},              // coverage 127: alpha na - 1
        {0xFF204060, 0x00000000, kWhite, 0, 0xFF1F3F5F},              // coverage 254: opaque whatever lies below
    };
    for (const Case& c : cases) {
        auto source = Make(3, 2, Pixels(6, c.src));
        auto dest = Filled(3, 2, c.dest);
        dest->BlitRotated(source.get(), 0, 0, Rect(0, 0, 3, 2), Rect(0, 0, 3, 2), c.color, c.mode, 0.0, 0, 0);
        EXPECT_EQ(At(*dest, 1, 0), c.expected) << std::hex << c.src << " mode " << c.mode;
    }
}

// None of the six calls before the first count check may count a change.
TEST_F(RotateTest, WhatIsNotDrawn) {
    auto source = Make(4, 4, Pixels(16, kOpaqueWhite));
    auto dest = Filled(10, 10, kOpaqueBlack);
    const int changes = dest->mChangeCount;
    dest->BlitRotated(source.get(), 20, 20, Rect(0, 0, 4, 4), kWholeClip, kWhite, 0, 0.3, 2, 2);  // outside the clip
    // The source rectangle (2, 2, 4, 4) reaches past the 4 x 4 source.
    dest->BlitRotated(source.get(), 2, 2, Rect(2, 2, 4, 4), kWholeClip, kWhite, 0, 0.3, 2, 2);    // not in the source
    Kavo::Image plain;
    // A plain Kavo::Image, not a memory image, as the source.
    dest->BlitRotated(&plain, 2, 2, Rect(0, 0, 0, 0), kWholeClip, kWhite, 0, 0.0, 0, 0);
    MemoryImage empty(&host);  // a source with no pixels at all
    dest->BlitRotated(&empty, 2, 2, Rect(0, 0, 0, 0), kWholeClip, kWhite, 0, 0.5, 0, 0);
    dest->BlitRotated(&empty, 2, 2, Rect(0, 0, 3, 3), kWholeClip, kWhite, 1, 0.0, 0, 0);
    dest->BlitImageSubpixel(&empty, 2.5f, 2, Rect(0, 0, 3, 3), kWholeClip, kWhite, 0);
    EXPECT_EQ(dest->mChangeCount, changes);

    // A clear source rectangle draws nothing but notes a change.
    auto clear = Make(4, 4, Pixels(16, 0x00FFFFFF));
    // A wholly transparent source rectangle counts one change yet leaves every pixel black.
    dest->BlitRotated(clear.get(), 2, 2, Rect(0, 0, 4, 4), kWholeClip, kWhite, 0, 0.7, 2, 2);
    EXPECT_EQ(dest->mChangeCount, changes + 1);
    EXPECT_EQ(Read(*dest), Pixels(100, kOpaqueBlack));
}

// An 8 x 8 red square at (10, 10) is turned by π / 4 about its centre (4, 4), so its centre lands
// at (14, 14). The tips lie 4√2 ≈ 5.7 away, which puts (14, 11) and (17, 14) inside. The old
// corners, with |dx| + |dy| of 6 or more from the centre, fall outside the diamond.
TEST_F(RotateTest, TurnedSquareCoversItsCentreNotItsOldCorners) {
    auto source = Make(8, 8, Pixels(64, 0xFFFF0000));
    auto dest = Filled(30, 30, kOpaqueBlack);
    dest->BlitRotated(source.get(), 10, 10, Rect(0, 0, 8, 8), Rect(0, 0, 30, 30), kWhite, 0, M_PI / 4, 4, 4);
    EXPECT_EQ(At(*dest, 14, 14) >> 24, 0xFFu);
    // Near the centre the square is fully opaque, with red at 250 or above.
    EXPECT_GE((At(*dest, 14, 14) >> 16) & 0xFF, 250u);
    EXPECT_NE(At(*dest, 14, 11), kOpaqueBlack);  // a tip of the diamond
    EXPECT_NE(At(*dest, 17, 14), kOpaqueBlack);
    EXPECT_EQ(At(*dest, 10, 10), kOpaqueBlack);  // the unturned corners
    EXPECT_EQ(At(*dest, 17, 17), kOpaqueBlack);
    EXPECT_EQ(At(*dest, 10, 17), kOpaqueBlack);
}

// Given the same position, rectangles, tint and mode, the subpixel blit must match BlitRotated at
// angle 0 with pivot (0, 0) byte for byte. A half-transparent destination and a non-white tint
// bring the blending into play.
TEST_F(RotateTest, SubpixelBlitIsTheRotatedBlitAtAngleZero) {
    Pixels pixels(6 * 5);
    for (std::uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = Mix(i);
    auto source = Make(6, 5, pixels);
    auto a = Filled(10, 10, 0x80302010);
    auto b = Filled(10, 10, 0x80302010);
    a->BlitImageSubpixel(source.get(), 1.25f, 2.75f, Rect(1, 0, 5, 5), Rect(0, 0, 9, 9), Color(200, 100, 50, 220), 0);
    EXPECT_TRUE(source->mDrawnOnce);
    b->BlitRotated(source.get(), 1.25f, 2.75f, Rect(1, 0, 5, 5), Rect(0, 0, 9, 9), Color(200, 100, 50, 220), 0, 0.0,
                   0, 0);
    EXPECT_EQ(Read(*a), Read(*b));
    EXPECT_NE(Read(*a), Pixels(100, 0x80302010));
}

TEST_F(RotateTest, PaletteSourceMatchesItsThirtyTwoBitTwin) {
    Pixels pixels(9 * 7);
    // Every fourth pixel has alpha 0x30 and the rest 0xFF. Colours are one of 20 multiples of
    // 0x0A0B0C, so the palette reduction below is asserted to succeed.
    for (std::uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = ((i % 4 == 0 ? 0x30u : 0xFFu) << 24) | (Mix(i) % 20) * 0x0A0B0C;
    auto plain = Make(9, 7, pixels);
    auto palette = Make(9, 7, pixels);
    ASSERT_TRUE(palette->ReduceToPalette());
    for (int mode : {0, 1}) {
        auto a = Filled(20, 20, 0xC0405060);
        auto b = Filled(20, 20, 0xC0405060);
        // Turned 0.6 rad about (4.5, 3.5) at a fractional position in both modes, the
        // palette-backed twin must draw the same pixels.
        a->BlitRotated(plain.get(), 5.5f, 4.25f, Rect(0, 0, 9, 7), Rect(0, 0, 20, 20), kWhite, mode, 0.6, 4.5f, 3.5f);
        b->BlitRotated(palette.get(), 5.5f, 4.25f, Rect(0, 0, 9, 7), Rect(0, 0, 20, 20), kWhite, mode, 0.6, 4.5f, 3.5f);
        EXPECT_EQ(Read(*a), Read(*b)) << "mode " << mode;
    }
}

TEST(PrepareRotatedBlit, BoundsOfTheTurnedRectangleWithinTheClip) {
    RectD bounds;
    ASSERT_TRUE(MemoryImage::PrepareRotatedBlit(3.5f, 2.0f, Rect(0, 0, 10, 4), Rect(0, 0, 100, 100), 0.0, bounds, 0, 0));
    // At angle 0 the bounds are the position with the rectangle's size.
    EXPECT_EQ(bounds, RectD(3.5, 2, 10, 4));
    ASSERT_TRUE(MemoryImage::PrepareRotatedBlit(3.5f, 2.0f, Rect(0, 0, 10, 4), Rect(5, 0, 100, 5), 0.0, bounds, 0, 0));
    // The clip starts at x 5 and ends at y 5. Moving x from 3.5 to 5 leaves width 10 - 1.5 = 8.5,
    // and rows from 2 to 5 leave height 3.
    EXPECT_EQ(bounds, RectD(5, 2, 8.5, 3));
    // A quarter turn about the centre swaps the extents about the same centre.
    ASSERT_TRUE(
        MemoryImage::PrepareRotatedBlit(10, 10, Rect(0, 0, 10, 4), Rect(0, 0, 100, 100), M_PI / 2, bounds, 5, 2));
    // The centre (10 + 5, 10 + 2) = (15, 12) stays put, and the turned extents 4 x 10 put the
    // corner at (15 - 2, 12 - 5) = (13, 7).
    EXPECT_NEAR(bounds.x, 13, 1e-5);
    EXPECT_NEAR(bounds.y, 7, 1e-5);
    EXPECT_NEAR(bounds.width, 4, 1e-5);
    EXPECT_NEAR(bounds.height, 10, 1e-5);
    // A rectangle placed at (50, 50) lies wholly outside the 40 x 40 clip, so nothing is prepared.
    EXPECT_FALSE(MemoryImage::PrepareRotatedBlit(50, 50, Rect(0, 0, 4, 4), Rect(0, 0, 40, 40), 0.0, bounds, 0, 0));
}

}  // namespace
}  // namespace softdraw_test
