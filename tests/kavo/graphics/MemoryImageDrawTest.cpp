// Fills, clears, coverage spans and lines drawn into memory images.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

#include "MemoryImageDrawTestSupport.h"
#include "kavo/graphics/Span.h"

namespace softdraw_test {
namespace {

using DrawTest = SoftDrawFixture;

// Each case fills only pixel (1, 1) of a 3 x 3 image. It then checks that pixel, two untouched
// neighbours, and that the fill counted exactly one change.
TEST_F(DrawTest, FillRectBlendsByTheColourAlpha) {
    struct Case {
        std::uint32_t dest;
        Color color;
        std::uint32_t expected;
    };
    // In the last case, destination alpha 128 under source alpha 128 gives na = 128 + (127 * 128)
    // / 255 = 191. The destination's 255 channels at weight 86 give (255 * 86) >> 8 = 85, hence
    // 0xBF555555. In the 0x80FE0000 case, na is 128 and the source weight 255, so red 255 packs to
    // 254.
    const Case cases[] = {
        {0x00000000, Color(0x12, 0x34, 0x56, 255), 0xFF123456},  // opaque: the packed colour exactly
        {kOpaqueWhite, Color(0, 0, 0, 128), 0xFF7F7F7F},           // (255 * 128) >> 8 = 127
        {0x00000000, Color(200, 100, 50, 0), 0x00000000},          // alpha 0 over transparent: unchanged
        {0x00ABCDEF, Color(200, 100, 50, 0), 0x00ABCDEF},
        {0xFF336699, Color(200, 100, 50, 0), 0xFF336699},          // alpha 0 over opaque: unchanged
        {0x00000000, Color(255, 0, 0, 128), 0x80FE0000},           // straight colour kept under alpha 128
        {0x80FFFFFF, Color(0, 0, 0, 128), 0xBF555555},             // alpha 191, weights 170 and 86
    };
    for (const Case& c : cases) {
        auto image = Filled(3, 3, c.dest);
        // Taken per case so the check below counts only the changes made by this one fill.
        const int changes = image->mChangeCount;
        image->FillRect(Rect(1, 1, 1, 1), c.color, 0);
        EXPECT_EQ(At(*image, 1, 1), c.expected) << std::hex << c.dest;
        EXPECT_EQ(At(*image, 0, 1), c.dest);
        EXPECT_EQ(At(*image, 2, 2), c.dest);
        EXPECT_EQ(image->mChangeCount, changes + 1);
    }
}

// DivideSmall must agree with x / n for every divisor 1 to 256 and every x below 2^17. Mismatches
// are summed so each divisor gets one assertion instead of 131072.
TEST(OverWeights, DivisionByReciprocalIsExactOverItsWholeRange) {
    for (std::uint32_t n = 1; n <= 256; ++n) {
        std::uint32_t wrong = 0;
        for (std::uint32_t x = 0; x < (1u << 17); ++x) wrong += Kavo::soft::DivideSmall(x, n) != x / n;
        ASSERT_EQ(wrong, 0u) << "divisor " << n;
    }
    EXPECT_EQ(Kavo::soft::DivideSmall(1u << 20, 3), (1u << 20) / 3);  // beyond the range: divides
    // A zero divisor yields 0 rather than failing.
    EXPECT_EQ(Kavo::soft::DivideSmall(5, 0), 0u);
}

// All 65536 destination and source alpha pairs are tried; na is source alpha a laid over
// destination alpha da in integer arithmetic.
TEST(OverWeights, MatchTheDivisionsForEveryAlphaPair) {
    for (std::uint32_t da = 0; da < 256; ++da)
        for (std::uint32_t a = 0; a < 256; ++a) {
            const std::uint32_t na = da + ((255 - da) * a) / 255;
            Kavo::soft::OverWeights w;
            // The result is false exactly when na is 0, which happens only for da = 0 with a = 0;
            // the weights are then not checked.
            ASSERT_EQ(Kavo::soft::MakeOverWeights(da, a, w), na != 0);
            if (na == 0) continue;
            ASSERT_EQ(w.na, na);
            // f is the source's share of na in 255ths and g takes the rest, so the two weights
            // always sum to 256; for da 128 and a 128, na is 191, f 170 and g 86.
            ASSERT_EQ(w.f, (a * 255) / na) << da << " " << a;
            ASSERT_EQ(w.g, 256 - w.f);
        }
}

TEST_F(DrawTest, FillRectIgnoresTheDrawModeAndStaysOnTheImage) {
    auto normal = Filled(4, 4, 0xFF204060);
    auto additive = Filled(4, 4, 0xFF204060);
    normal->FillRect(Rect(0, 0, 2, 2), Color(100, 150, 200, 90), 0);
    additive->FillRect(Rect(0, 0, 2, 2), Color(100, 150, 200, 90), 1);
    // Identical pictures from mode 0 and mode 1 show that FillRect does not look at the mode.
    EXPECT_EQ(Read(*normal), Read(*additive));

    // A rectangle reaching past the edges fills only the pixels it covers.
    auto image = Filled(4, 4, kOpaqueBlack);
    // The rectangle starts two columns left of the image and reaches far past its right and
    // bottom; only rows 2 and 3, across all four columns, lie inside.
    image->FillRect(Rect(-2, 2, 10, 10), Color(1, 2, 3, 255), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*image, x, y), y >= 2 ? 0xFF010203u : kOpaqueBlack);
}

TEST_F(DrawTest, ClearRectZeroesOnlyTheRectangle) {
    auto image = Filled(4, 3, 0xFF102030);
    image->ClearRect(Rect(1, 0, 2, 2));
    const Pixels after = Read(*image);
    // Exactly the four positions of columns 1 and 2, rows 0 and 1, differ from the fill.
    EXPECT_EQ(Changed(Pixels(12, 0xFF102030), after, 4), (std::set<Point>{{1, 0}, {2, 0}, {1, 1}, {2, 1}}));
    // The cleared pixel is the whole word 0, colour included, not just alpha 0.
    EXPECT_EQ(At(*image, 2, 1), 0u);
}

TEST_F(DrawTest, CoverageSpansBlendEachPixelByItsOwnByte) {
    // Coverage bitmap whose first byte belongs to image pixel (1, 1), 8 bytes a row.
    unsigned char coverage[3 * 8] = {};
    // The byte for image pixel (x, y) sits at (x - 1) + (y - 1) * 8, because the bitmap starts at
    // (1, 1) with 8 bytes a row. These three bytes belong to (3, 2), (4, 2) and (5, 2).
    coverage[(3 - 1) + (2 - 1) * 8] = 255;
    coverage[(4 - 1) + (2 - 1) * 8] = 0;
    coverage[(5 - 1) + (2 - 1) * 8] = 127;
    const Kavo::Span spans[] = {{2, 3, 3}};  // row 2, columns 3..5

    auto opaque = Filled(8, 4, kOpaqueBlack);
    // The arguments 1, 1 give the coverage origin at image pixel (1, 1), and 8 is its row stride,
    // matching the indexing above.
    opaque->FillSpansWithCoverage(spans, 1, Color(255, 255, 255, 255), 0, coverage, 1, 1, 8, 0);
    EXPECT_EQ(At(*opaque, 3, 2), 0xFFFEFEFEu);  // full coverage of white over black: 254
    EXPECT_EQ(At(*opaque, 4, 2), kOpaqueBlack);  // coverage 0 leaves the pixel
    // White at coverage 127 over black comes to (255 * 127) >> 8 = 126, that is 0x7E.
    EXPECT_EQ(At(*opaque, 5, 2), 0xFF7E7E7Eu);  // the next byte still belongs to the next column
    // Only the two covered pixels change; coverage 0 at (4, 2) leaves its pixel exactly as it was.
    EXPECT_EQ(Changed(Pixels(32, kOpaqueBlack), Read(*opaque), 8), (std::set<Point>{{3, 2}, {5, 2}}));

    auto clear = Filled(8, 4, 0x00000000);
    // Over a fully transparent destination, the result alpha follows the coverage byte (255, then
    // 127), while red stays 254 in both pixels.
    clear->FillSpansWithCoverage(spans, 1, Color(255, 0, 0, 255), 1, coverage, 1, 1, 8, 0);
    EXPECT_EQ(At(*clear, 3, 2), 0xFFFE0000u);
    EXPECT_EQ(At(*clear, 5, 2), 0x7FFE0000u);  // alpha 127, straight colour
}

// Pixels a draw turned to the line colour in an opaque black picture.
std::set<Point> LinePixels(MemoryImage& image, int width) {
    // Every pixel that is no longer opaque black counts as drawn, so the image must start opaque
    // black.
    return SoftDrawFixture::Changed(Pixels(image.PixelCount(), kOpaqueBlack), SoftDrawFixture::Read(image), width);
}

TEST_F(DrawTest, SlantedLinesFollowTheWalk) {
    struct Case {
        double x1, y1, x2, y2;
        int mode;
        std::set<Point> expected;
    };
    // From (0, 0) to (4, 2) the walk is x-major: one pixel per column, y advancing every second
    // column, both end points included.
    const std::set<Point> integer = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    const Case cases[] = {
        {0, 0, 4, 2, 0, integer},
        {4, 2, 0, 0, 0, integer},
        // The normal line corrects for the sub-pixel start; the additive one does not.
        {0.5, 0.5, 4.5, 2.5, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {0.5, 0.5, 4.5, 2.5, 1, integer},
        {0, 0, 2, 4, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {2, 4, 0, 0, 1, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {0, 4, 4, 0, 0, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},  // equal extents walk as y-major
    };
    for (const Case& c : cases) {
        auto image = Filled(6, 6, kOpaqueBlack);
        // Swapping the end points of an integer line must give the same pixel set.
        image->DrawLine(c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255, 255), c.mode);
        EXPECT_EQ(LinePixels(*image, 6), c.expected) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST_F(DrawTest, LineColours) {
    struct Case {
        double x2, y2;
        std::uint32_t dest;
        Color color;
        int mode;
        std::uint32_t expected;  // at (0, 0)
    };
    // Horizontal and vertical lines reach exact 255, while slanted ones give 254. In the additive
    // clamp case, 0xC0 + 128 stops at 255, green and blue keep 0xC0, and the alpha becomes 255.
    const Case cases[] = {
        {3, 1, kOpaqueBlack, Color(255, 255, 255, 255), 0, 0xFFFEFEFE},  // slanted white packs to 254
        {3, 0, kOpaqueBlack, Color(255, 255, 255, 255), 0, 0xFFFFFFFF},  // horizontal: a fill
        {0, 3, kOpaqueBlack, Color(255, 255, 255, 255), 1, 0xFFFFFFFF},  // vertical: a fill, even additive
        {3, 1, kOpaqueWhite, Color(255, 0, 0, 128), 0, 0xFFFE7F7F},
        {3, 1, 0x00000000, Color(255, 0, 0, 128), 0, 0xFF7F0000},        // the destination alpha is not used
        {3, 1, kOpaqueBlack, Color(255, 0, 0, 128), 1, 0xFF800000},      // additive: (255 * 128) / 255
        {3, 1, 0x40C0C0C0, Color(255, 0, 0, 128), 1, 0xFFFFC0C0},        // clamped, alpha 255
    };
    for (const Case& c : cases) {
        auto image = Filled(4, 4, c.dest);
        image->DrawLine(0, 0, c.x2, c.y2, c.color, c.mode);
        EXPECT_EQ(At(*image, 0, 0), c.expected) << c.x2 << "," << c.y2 << " mode " << c.mode;
    }
}

TEST_F(DrawTest, LinesInOtherModesDrawNothingButNoteAChange) {
    // Modes 2 and 7 are neither of the drawing modes 0 and 1. Each of the two line calls draws
    // nothing yet adds one change, hence changes + 2.
    for (int mode : {2, 7}) {
        auto image = Filled(5, 5, kOpaqueBlack);
        const int changes = image->mChangeCount;
        image->DrawLine(0, 0, 4, 2, Color(255, 255, 255, 255), mode);
        image->DrawLineSmooth(0, 0, 4, 2, Color(255, 255, 255, 255), mode);
        EXPECT_EQ(Read(*image), Pixels(25, kOpaqueBlack));
        EXPECT_EQ(image->mChangeCount, changes + 2);
    }
    auto image = Filled(5, 5, kOpaqueBlack);
    // Only the pixels are checked here, not the change count.
    image->DrawLineSmooth(0, 0, 4, 2, Color(255, 255, 255, 255), 1);  // no additive smooth line
    EXPECT_EQ(Read(*image), Pixels(25, kOpaqueBlack));
}

TEST_F(DrawTest, SmoothLineSharesEachStepBetweenTwoPixels) {
    auto image = Filled(6, 4, kOpaqueBlack);
    image->DrawLineSmooth(0, 0, 4, 2, Color(255, 255, 255, 255), 0);
    // Columns 1 and 3 fall midway between two rows, so the white is split about evenly (0x7E and
    // 0x7F). Columns 0 and 2 fall on a row and take it almost whole (0xFE). The end pixel (4, 2)
    // gets only 0x7E, and row 3 stays black.
    const Pixels expected = {
        0xFFFEFEFE, 0xFF7E7E7E, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack,
        kOpaqueBlack, 0xFF7F7F7F, 0xFFFEFEFE, 0xFF7E7E7E, kOpaqueBlack, kOpaqueBlack,
        kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, 0xFF7F7F7F, 0xFF7E7E7E, kOpaqueBlack,
        kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack, kOpaqueBlack,
    };
    EXPECT_EQ(Read(*image), expected);
}

TEST_F(DrawTest, SmoothLineWithinOnePixelBlendsItTwice) {
    auto image = Filled(4, 4, kOpaqueBlack);
    // Start fraction 0.2 * 0.2 gives weight 245: 244 after the first blend, 254 after the second.
    image->DrawLineSmooth(1.2, 1.2, 1.7, 1.6, Color(255, 255, 255, 255), 0);
    // Both blends land on the one pixel (1, 1); no neighbour is touched.
    EXPECT_EQ(LinePixels(*image, 4), (std::set<Point>{{1, 1}}));
    EXPECT_EQ(At(*image, 1, 1), 0xFFFEFEFEu);
}

TEST_F(DrawTest, SmoothLinesStayOnTheImage) {
    // Steep lines at the right and bottom edges: the second pixel across the
    // line is dropped where it would leave the picture.
    auto image = Filled(3, 3, kOpaqueBlack);
    // These three lines run along the right edge, the bottom edge and the left column of a 3 x 3
    // image.
    image->DrawLineSmooth(2.5, 0.2, 2.9, 2.9, Color(255, 255, 255, 255), 0);
    image->DrawLineSmooth(0.3, 2.5, 2.9, 2.6, Color(255, 255, 255, 255), 0);
    image->DrawLineSmooth(0.5, 0.2, 0.1, 2.9, Color(255, 255, 255, 255), 0);
    // Index 9 is one past the nine pixels; finding the guard word still there shows that no draw
    // wrote beyond the buffer.
    EXPECT_EQ(image->GetPixels()[9], MemoryImage::kGuardWord);
}

TEST_F(DrawTest, LinesWithEndPointsNoWalkCanReachDrawNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each pair has an infinite or NaN coordinate, or ends far beyond the 4 x 4 image. Both modes
    // and both line kinds must leave every pixel black.
    const double ends[][4] = {{0, 0, inf, 1}, {0, 0, 3, nan}, {-1e300, 0, 1e300, 0}, {1, -3e9, 1, 3e9},
                              {0.5, 0.5, 4e12, 2e12}};
    for (const auto& e : ends) {
        for (int mode : {0, 1}) {
            auto image = Filled(4, 4, kOpaqueBlack);
            const int changes = image->mChangeCount;
            image->DrawLine(e[0], e[1], e[2], e[3], Color(255, 255, 255, 255), mode);
            image->DrawLineSmooth(e[0], e[1], e[2], e[3], Color(255, 255, 255, 255), mode);
            EXPECT_EQ(Read(*image), Pixels(16, kOpaqueBlack)) << e[0] << "," << e[1] << " - " << e[2] << "," << e[3];
            // Although nothing is drawn, each of the two calls counts a change.
            EXPECT_EQ(image->mChangeCount, changes + 2);
        }
    }
}

}  // namespace
}  // namespace softdraw_test
