/*
 * Checks the colour value type. A packed int is read as alpha, red, green and blue bytes, and a
 * zero alpha byte there means opaque. The channel constructors default alpha to 255, Packed puts
 * alpha in the top byte, copies and assignment keep alpha, equality compares all four channels,
 * and White and Black are opaque.
 */
#include "kavo/graphics/Color.h"

#include <gtest/gtest.h>

namespace {

using Kavo::Color;

void ExpectChannels(const Color& c, int r, int g, int b, int a) {
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
    EXPECT_EQ(c.alpha, a);
}

TEST(Color, PackedValueWithZeroAlphaByteIsOpaque) {
    ExpectChannels(Color(0x00FF0000), 255, 0, 0, 255);
    // A nonzero alpha byte in a packed value is kept as given: 0x80 becomes alpha 128.
    ExpectChannels(Color(0x80102030), 0x10, 0x20, 0x30, 128);
    // Top bit set: the int is negative but the bytes read unchanged.
    ExpectChannels(Color(static_cast<int>(0xFFABCDEFu)), 0xAB, 0xCD, 0xEF, 255);
}

TEST(Color, ConstructorsAndPacking) {
    ExpectChannels(Color(), 0, 0, 0, 255);
    ExpectChannels(Color(1, 2, 3), 1, 2, 3, 255);
    ExpectChannels(Color(1, 2, 3, 4), 1, 2, 3, 4);
    const int grey[3] = {80, 80, 80};
    ExpectChannels(Color(grey), 80, 80, 80, 255);
    EXPECT_EQ(Color(255, 0, 0, 255).Packed(), 0xFFFF0000u);
    EXPECT_EQ(Color().Packed(), 0xFF000000u);
    // Alpha 0x78 goes to the top byte, then red, green and blue follow: 0x78123456.
    EXPECT_EQ(Color(0x12, 0x34, 0x56, 0x78).Packed(), 0x78123456u);
}

TEST(Color, CopyKeepsAlphaAndEqualityCoversAlpha) {
    const Color translucent(10, 20, 30, 100);
    Color copy(translucent);
    ExpectChannels(copy, 10, 20, 30, 100);
    Color assigned;
    assigned = translucent;
    EXPECT_EQ(assigned.alpha, 100);
    EXPECT_NE(Color(1, 2, 3, 4), Color(1, 2, 3, 5));
    EXPECT_EQ(Color(1, 2, 3, 4), Color(1, 2, 3, 4));
}

TEST(Color, SharedConstants) {
    ExpectChannels(Color::White, 255, 255, 255, 255);
    ExpectChannels(Color::Black, 0, 0, 0, 255);
}

}  // namespace
