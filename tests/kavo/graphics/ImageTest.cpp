/*
 * Unit tests for Image's cel-grid arithmetic, its base outline and span drawing, copying of
 * attributes and animation, source-rectangle bounds checks, and CelAnimation's frame tables. Each
 * test builds a bare Image or CelAnimation, sets public fields directly and checks the derived
 * values. The outline and span test uses RecordingImage, so the base class's fills are logged as
 * strings rather than drawn into pixels.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/RecordingImage.h"
#include "kavo/graphics/CelAnimation.h"
#include "kavo/graphics/Image.h"

namespace {

using Kavo::CelAnimation;
using Kavo::Image;
using Kavo::Rect;

TEST(Image, CelGeometry) {
    Image image;
    image.mWidth = 100;
    image.mHeight = 50;
    image.mCols = 4;
    image.mRows = 2;
    // CelWidth is width divided by columns (100 / 4 = 25) and CelHeight is height divided by rows
    // (50 / 2 = 25), so CelRect(3, 1) starts at (3 * 25, 1 * 25).
    EXPECT_EQ(image.CelWidth(), 25);
    EXPECT_EQ(image.CelHeight(), 25);
    EXPECT_EQ(image.CelRect(3, 1), Rect(75, 25, 25, 25));

    image.mWidth = 10;
    image.mCols = 3;  // the last pixel column belongs to no cel
    // Integer division gives 10 / 3 = 3, so the cels cover x 0 to 8 and CelRect(2, 0) starts at 2
    // * 3 = 6.
    EXPECT_EQ(image.CelWidth(), 3);
    EXPECT_EQ(image.CelRect(2, 0), Rect(6, 0, 3, 25));

    // No rows or columns counts as one: never a division by zero.
    image.mCols = 0;
    image.mRows = -2;
    EXPECT_EQ(image.CelWidth(), 10);
    EXPECT_EQ(image.CelHeight(), 50);
}

TEST(Image, BaseOutlineIsFourFillsAndSpansAreOnePixelFills) {
    kavo_test::RecordingImage image(100, 100);
    // With whole-outline recording off, the base DrawRect runs and only its edge fills are logged.
    image.recordOutlinesWhole = false;
    image.DrawRect(Rect(5, 5, 0, 0), Kavo::Color::White, 0);
    // For a zero-size rectangle the expected top and bottom edges are 1x1 fills, and the sides
    // start one row lower with a height of -1.
    const std::vector<std::string> outline = {
        "FillRect(5,5,1,1 #FFFFFFFF m0)",
        "FillRect(5,5,1,1 #FFFFFFFF m0)",
        "FillRect(5,6,1,-1 #FFFFFFFF m0)",
        "FillRect(5,6,1,-1 #FFFFFFFF m0)",
    };
    EXPECT_EQ(image.calls, outline);

    image.Clear();
    // As the expected strings show, {3, 1, 4} becomes a fill 4 wide and 1 high at x 1, y 3, drawn
    // with the given colour and mode 1.
    const Kavo::Span spans[] = {{3, 1, 4}, {4, 2, 5}};
    image.FillSpans(spans, 2, Kavo::Color(1, 2, 3), 1);
    const std::vector<std::string> fills = {"FillRect(1,3,4,1 #FF010203 m1)", "FillRect(2,4,5,1 #FF010203 m1)"};
    EXPECT_EQ(image.calls, fills);

    Image plain;
    // A plain Image reports that it did not fill, even when the point arrays are null and the
    // count is zero.
    EXPECT_FALSE(plain.FillPolygon(nullptr, 0, nullptr, Kavo::Color::White, 0, 0, 0, 0));
}

TEST(Image, CopyAndCopyAttributesCopyTheAnimationDeeply) {
    Image source;
    source.mFilePath = "images/a.png";
    source.mWidth = 8;
    source.mHeight = 4;
    source.mRows = 2;
    source.mCols = 4;
    source.mDrawnOnce = true;
    source.mAnimation = std::make_unique<CelAnimation>();
    source.mAnimation->mFrameMap = {0, 1};

    // The copy does not take mDrawnOnce, and it gets its own animation object, so a frame pushed
    // to the source later leaves the copy with 2 entries.
    Image copy(source);
    EXPECT_EQ(copy.mFilePath, "images/a.png");
    EXPECT_EQ(copy.mWidth, 8);
    EXPECT_EQ(copy.mRows, 2);
    EXPECT_FALSE(copy.mDrawnOnce);
    ASSERT_NE(copy.mAnimation, nullptr);
    EXPECT_NE(copy.mAnimation.get(), source.mAnimation.get());
    source.mAnimation->mFrameMap.push_back(2);
    EXPECT_EQ(copy.mAnimation->mFrameMap.size(), 2u);

    Image target;
    target.mWidth = 3;
    target.mFilePath = "t";
    // CopyAttributes takes rows, columns and a separate copy of the animation, which by now has 3
    // frames, but keeps the target's own width and path.
    target.CopyAttributes(&source);
    EXPECT_EQ(target.mRows, 2);
    EXPECT_EQ(target.mCols, 4);
    EXPECT_EQ(target.mWidth, 3);  // size and path untouched
    EXPECT_EQ(target.mFilePath, "t");
    ASSERT_NE(target.mAnimation, nullptr);
    EXPECT_EQ(target.mAnimation->mFrameMap.size(), 3u);

    Image none;
    // Copying from an image with no animation clears the target's animation.
    target.CopyAttributes(&none);
    EXPECT_EQ(target.mAnimation, nullptr);
}

TEST(Image, SourceRectangleMustLieInside) {
    Image image;
    image.mWidth = 10;
    image.mHeight = 5;
    EXPECT_TRUE(image.ContainsSourceRect(Rect(0, 0, 10, 5)));
    EXPECT_TRUE(image.ContainsSourceRect(Rect(9, 4, 1, 1)));
    EXPECT_FALSE(image.ContainsSourceRect(Rect(1, 0, 10, 5)));   // one past the right edge
    EXPECT_FALSE(image.ContainsSourceRect(Rect(0, 1, 10, 5)));   // one past the bottom
    EXPECT_FALSE(image.ContainsSourceRect(Rect(-1, 0, 5, 5)));   // left outside
    EXPECT_FALSE(image.ContainsSourceRect(Rect(0, -1, 5, 5)));   // top outside
    // 2 + 0x7FFFFFFF would overflow a signed int, so the right-edge test must reject this
    // rectangle rather than let the sum wrap.
    EXPECT_FALSE(image.ContainsSourceRect(Rect(2, 0, 0x7FFFFFFF, 1)));  // no overflow
}

TEST(CelAnimation, SetUpCases) {
    {
        CelAnimation a;  // ping-pong of four cels
        a.mAnimType = CelAnimation::PingPong;
        a.mFrameDelay = 10;
        // Four cels run forward 0 to 3 and back through 2 and 1, which gives 2 * 4 - 2 = 6 frames
        // and 6 * 10 = 60 time units.
        a.SetUp(4, 0, 0);
        EXPECT_EQ(a.mNumFrames, 6);
        EXPECT_EQ(a.mFrameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
        EXPECT_EQ(a.mTotalAnimTime, 60);
    }
    {
        CelAnimation a;  // loop with begin and end delays
        a.mAnimType = CelAnimation::Loop;
        a.mFrameDelay = 10;
        // The begin delay replaces the first frame's delay and the end delay the last frame's: 50
        // + 10 + 70 = 130.
        a.SetUp(3, 50, 70);
        EXPECT_EQ(a.mPerFrameDelay, (std::vector<int>{50, 10, 70}));
        EXPECT_EQ(a.mTotalAnimTime, 130);
    }
    {
        CelAnimation a;  // no cels, one-frame ping-pong, bad frame delay
        a.mAnimType = CelAnimation::PingPong;
        a.mFrameDelay = 0;
        // Zero cels still count as one frame, and a frame delay of 0 is raised to 1, so the total
        // time is 1.
        a.SetUp(0, 0, 0);
        EXPECT_EQ(a.mNumFrames, 1);
        EXPECT_TRUE(a.mFrameMap.empty());
        EXPECT_EQ(a.mFrameDelay, 1);
        EXPECT_EQ(a.mTotalAnimTime, 1);
    }
    {
        CelAnimation a;  // a given frame map sets the count
        a.mAnimType = CelAnimation::Once;
        a.mFrameDelay = 5;
        a.mFrameMap = {4, 3, 2, 1, 0};
        a.mPerFrameDelay = {7};
        // A frame map that is already set fixes the count at 5 frames whatever the cel count is,
        // and the short delay list is padded with mFrameDelay: 7 + 4 * 5 = 27.
        a.SetUp(2, 0, 0);
        EXPECT_EQ(a.mNumFrames, 5);
        EXPECT_EQ(a.mPerFrameDelay, (std::vector<int>{7, 5, 5, 5, 5}));
        EXPECT_EQ(a.mTotalAnimTime, 27);
    }
    {
        CelAnimation a;  // huge delays from a resource wrap instead of overflowing
        a.mAnimType = CelAnimation::Loop;
        a.mFrameDelay = 0x7FFFFFFF;
        a.SetUp(2, 0, 0);
        // 2 * 0x7FFFFFFF wraps to -2 in 32-bit arithmetic.
        EXPECT_EQ(a.mTotalAnimTime, -2);
        a.mPerFrameDelay = {0x7FFFFFFF, 2};
        a.SetUp(2, 0, 0);
        // 0x7FFFFFFF + 2 wraps to 0x80000001.
        EXPECT_EQ(a.mTotalAnimTime, static_cast<int>(0x80000001u));
    }
}

TEST(CelAnimation, SetPerFrameDelayGrowsWithZeros) {
    CelAnimation a;
    // Setting index 5 grows the vector to six entries, and every new slot before it is 0.
    a.SetPerFrameDelay(5, 20);
    EXPECT_EQ(a.mPerFrameDelay, (std::vector<int>{0, 0, 0, 0, 0, 20}));
    a.SetPerFrameDelay(1, 3);
    EXPECT_EQ(a.mPerFrameDelay, (std::vector<int>{0, 3, 0, 0, 0, 20}));
    a.SetPerFrameDelay(-1, 9);  // ignored
    EXPECT_EQ(a.mPerFrameDelay.size(), 6u);
}

}  // namespace
