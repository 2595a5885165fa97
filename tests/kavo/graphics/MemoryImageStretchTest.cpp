// Stretched blits of memory images: clipping the rectangle pair, the quick
// (nearest pixel) and the smooth (box down, linear up) stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "MemoryImageDrawTestSupport.h"

namespace softdraw_test {
namespace {

using Kavo::RectD;
using StretchTest = SoftDrawFixture;

const Color kWhite(255, 255, 255, 255);

// The destination is cut to the clip and the source in proportion, so the source comes back as a
// fractional rectangle.
TEST(ClipStretch, CutsBothRectanglesToTheClip) {
    struct Case {
        Rect dest, source, clip;
        bool mirrored;
        Rect destOut;
        RectD sourceOut;
    };
    // In the first cases, 100 destination columns come from 50 source columns, half a source
    // column each. Cutting 10 columns from each side removes 5 source columns each side, so the
    // mirrored result is the same.
    const Case cases[] = {
        {Rect(0, 0, 100, 100), Rect(0, 0, 50, 50), Rect(10, 0, 80, 100), false, Rect(10, 0, 80, 100),
         RectD(5, 0, 40, 50)},
        {Rect(0, 0, 100, 100), Rect(0, 0, 50, 50), Rect(10, 0, 80, 100), true, Rect(10, 0, 80, 100),
         RectD(5, 0, 40, 50)},
        // Mirrored, the columns cut on the right come off the source's left.
        {Rect(0, 0, 100, 100), Rect(0, 0, 50, 50), Rect(0, 0, 80, 100), true, Rect(0, 0, 80, 100),
         RectD(10, 0, 40, 50)},
        {Rect(0, 0, 100, 100), Rect(0, 0, 50, 50), Rect(0, 0, 80, 100), false, Rect(0, 0, 80, 100),
         RectD(0, 0, 40, 50)},
        {Rect(20, 10, 40, 20), Rect(4, 6, 10, 10), Rect(30, 0, 100, 25), false, Rect(30, 10, 30, 15),
         RectD(6.5, 6, 7.5, 7.5)},
    };
    // In the last case the scales are 10 / 40 = 0.25 across and 10 / 20 = 0.5 down. The clip drops
    // 10 columns on the left (2.5 source columns, so x 6.5) and keeps 30 columns (width 7.5). It
    // ends at y 25, keeping 15 rows (height 7.5).
    for (const Case& c : cases) {
        RectD sourceOut;
        Rect destOut;
        const bool drawn = c.mirrored ? MemoryImage::ClipStretchMirrored(c.source, c.clip, c.dest, sourceOut, destOut)
                                      : MemoryImage::ClipStretch(c.source, c.clip, c.dest, sourceOut, destOut);
        EXPECT_TRUE(drawn);
        EXPECT_EQ(destOut, c.destOut);
        EXPECT_EQ(sourceOut, c.sourceOut) << sourceOut.x << "," << sourceOut.y << "," << sourceOut.width << ","
                                          << sourceOut.height;
    }
    RectD sourceOut;
    Rect destOut;
    // The clip (50, 50, 5, 5) misses the destination (0, 0, 10, 10).
    EXPECT_FALSE(MemoryImage::ClipStretch(Rect(0, 0, 5, 5), Rect(50, 50, 5, 5), Rect(0, 0, 10, 10), sourceOut, destOut));
    // A destination of zero width gives nothing to draw.
    EXPECT_FALSE(MemoryImage::ClipStretch(Rect(0, 0, 5, 5), Rect(0, 0, 50, 50), Rect(0, 0, 0, 10), sourceOut, destOut));
}

TEST_F(StretchTest, QuickStretchTakesTheNearestPixel) {
    auto source = Make(2, 1, {0xFFFF0000, 0xFF0000FF});
    auto dest = Filled(4, 1, 0x00000000);
    // The final true selects the quick stretch, here two columns onto four.
    dest->BlitStretched(source.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), kWhite, 0, true);
    // Columns 0, 0, 1, 1, each laid over the destination (255 blends to 254).
    EXPECT_EQ(Read(*dest), (Pixels{0xFFFE0000, 0xFFFE0000, 0xFF0000FE, 0xFF0000FE}));
    EXPECT_TRUE(source->mDrawnOnce);

    auto clipped = Filled(4, 1, 0x00000000);
    // The clip keeps only columns 1 and 2, so both ends stay transparent.
    clipped->BlitStretched(source.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(1, 0, 2, 1), kWhite, 0, true);
    EXPECT_EQ(Read(*clipped), (Pixels{0, 0xFFFE0000, 0xFF0000FE, 0}));
}

TEST_F(StretchTest, QuickStretchBlendsAndSkipsByAlpha) {
    auto source = Make(2, 1, {0x80FFFFFF, 0x00FFFFFF});
    auto dest = Filled(2, 1, kOpaqueBlack);
    // Alpha 0x80 white over black gives 0x7F, and the alpha 0 pixel is skipped.
    dest->BlitStretched(source.get(), Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), Rect(0, 0, 2, 1), kWhite, 0, true);
    EXPECT_EQ(Read(*dest), (Pixels{0xFF7F7F7F, kOpaqueBlack}));
}

TEST_F(StretchTest, QuickStretchWithATintDrawsNothingButNotesAChange) {
    auto source = Make(1, 1, {0xFFFF0000});
    auto dest = Filled(2, 2, kOpaqueBlack);
    const int changes = dest->mChangeCount;
    // With this red tint the quick stretch draws nothing but still counts one change.
    dest->BlitStretched(source.get(), Rect(0, 0, 2, 2), Rect(0, 0, 1, 1), Rect(0, 0, 2, 2), Color(255, 0, 0, 255), 0,
                        true);
    EXPECT_EQ(Read(*dest), Pixels(4, kOpaqueBlack));
    EXPECT_EQ(dest->mChangeCount, changes + 1);
}

TEST_F(StretchTest, SmoothStretchOfOnePixelFillsWithItsColour) {
    auto source = Make(1, 1, {0xFF204080});
    auto dest = Make(3, 2, {0x00000000, kOpaqueWhite, 0x80123456, kOpaqueBlack, 0x01FFFFFF, 0xFFABCDEF});
    // Every destination pixel, whatever its alpha, is replaced: (0x20 * 255) >> 8 = 0x1F, 0x40
    // gives 0x3F and 0x80 gives 0x7F.
    dest->BlitStretched(source.get(), Rect(0, 0, 3, 2), Rect(0, 0, 1, 1), Rect(0, 0, 3, 2), kWhite, 0, false);
    // (c * 255) >> 8 whatever the destination held.
    EXPECT_EQ(Read(*dest), Pixels(6, 0xFF1F3F7F));
}

TEST_F(StretchTest, SmoothStretchAveragesWhenShrinking) {
    const std::uint32_t c[4] = {0xFF102030, 0xFF304050, 0xFFF0E0D0, 0xFF000000};
    auto source = Make(4, 1, {c[0], c[1], c[2], c[3]});
    for (int mode : {0, 1}) {  // the draw mode is not looked at
        auto dest = Filled(2, 1, 0x00000000);
        // Shrinking four columns to two makes each destination column the truncated mean of a
        // source pair, then scaled by 255 / 256.
        dest->BlitStretched(source.get(), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), kWhite, mode, false);
        for (int j = 0; j < 2; ++j) {
            std::uint32_t expected = 0xFF000000;
            for (int shift : {0, 8, 16}) {
                const std::uint32_t a = (c[2 * j] >> shift) & 0xFF, b = (c[2 * j + 1] >> shift) & 0xFF;
                expected |= ((((a + b) / 2) * 255) >> 8) << shift;
            }
            EXPECT_EQ(At(*dest, j, 0), expected) << "column " << j << " mode " << mode;
        }
    }
}

TEST_F(StretchTest, SmoothStretchInterpolatesWhenEnlarging) {
    // 2 x 1 into 3 x 1: the ends map onto the ends, the middle is the mean.
    auto source = Make(2, 1, {0xFF000000, 0xFFFF80FE});
    auto dest = Filled(3, 1, kOpaqueBlack);
    // The ends reproduce the source scaled by 255 / 256 (0xFF to 0xFE), and the middle column
    // takes about half of each end.
    dest->BlitStretched(source.get(), Rect(0, 0, 3, 1), Rect(0, 0, 2, 1), Rect(0, 0, 3, 1), kWhite, 0, false);
    EXPECT_EQ(Read(*dest), (Pixels{0xFF000000, 0xFF7F3F7E, 0xFFFE7FFD}));
}

TEST_F(StretchTest, SmoothStretchOfAClearSourceLeavesTheDestination) {
    auto source = Make(3, 3, Pixels(9, 0x00FFFFFF));
    auto dest = Filled(5, 5, 0x80402010);
    // A source whose alpha is 0 everywhere filters to alpha 0, so no destination pixel is touched.
    dest->BlitStretched(source.get(), Rect(0, 0, 5, 5), Rect(0, 0, 3, 3), Rect(0, 0, 5, 5), kWhite, 0, false);
    EXPECT_EQ(Read(*dest), Pixels(25, 0x80402010));
}

// The smooth stretch step by step, with whole intermediate buffers as the
// algorithm is stated; the image's own stretch streams its rows and must give
// the same pixels.
Pixels ReferenceSmooth(const Pixels& src, int srcW, const Pixels& dst, int dstW, const Rect& d, const RectD& s) {
    const int srcH = static_cast<int>(src.size()) / srcW;
    Pixels guarded = src;
    // The guard word after the last pixel keeps the k + 1 read at the end of the last source row
    // inside the vector.
    guarded.push_back(MemoryImage::kGuardWord);
    // h and l are the first source column and row the fractional rectangle touches, never below 0.
    const int h = std::max(0, static_cast<int>(std::floor(s.x)));
    const int l = std::max(0, static_cast<int>(std::floor(s.y)));
    // count and n are how many source columns and rows the rectangle touches, including the
    // fraction before its start and cut at the image edge. For x 6.5 and width 7.5 that is
    // ceil(0.5 + 7.5) = 8 columns from column 6.
    const int count = std::min(static_cast<int>(std::ceil(s.x - std::floor(s.x) + s.width)), srcW - h);
    const int n = std::min(static_cast<int>(std::ceil(s.y - std::floor(s.y) + s.height)), srcH - l);
    // There is one four-channel cell per destination column plus margin, and destination column j
    // lives in cell j + 1. H holds such a row for each loaded source row, V one for each
    // destination row.
    const int cells = d.width + 4;
    std::vector<std::uint32_t> H(static_cast<std::size_t>(n) * cells * 4, 0), V(static_cast<std::size_t>(d.height + 4) * cells * 4, 0);
    // Adds each byte of p, times w, into the four channel sums; byte 3 is alpha.
    const auto add = [](std::uint32_t* cell, std::uint32_t p, std::uint32_t w) {
        for (int k = 0; k < 4; ++k) cell[k] += ((p >> (8 * k)) & 0xFF) * w;
    };
    for (int r = 0; r < n; ++r) {
        std::uint32_t* row = &H[static_cast<std::size_t>(r) * cells * 4];
        if (d.width <= s.width) {
            // m is destination columns per source column, and M is where source column h starts in
            // cell coordinates, with the +1 for the margin cell.
            const double m = d.width / s.width, M = (h - s.x) * m + 1;
            for (int i = 0; i < count; ++i) {
                const double N = i * m + M, O = N + m;
                const std::uint32_t p = guarded[(l + r) * srcW + h + i];
                // A source pixel covers cells [N, O). Within one cell it gets weight 257 * m;
                // otherwise it is split in proportion at the cell boundary. Full weights of 257
                // across and 256 down turn a channel of 255 into 255 * 257 * 256 = 0xFFFF00, which
                // >> 16 returns as 255.
                if (static_cast<int>(N) == static_cast<int>(O)) {
                    add(row + 4 * static_cast<int>(N), p, static_cast<std::uint32_t>(257 * m));
                } else {
                    add(row + 4 * static_cast<int>(N), p, static_cast<std::uint32_t>((static_cast<int>(O) - N) * 257));
                    add(row + 4 * static_cast<int>(O), p, static_cast<std::uint32_t>((O - static_cast<int>(O)) * 257));
                }
            }
        } else {
            // B is the source step per destination column, chosen so the first and last
            // destination columns sample the first and last source columns; a single column uses
            // the plain ratio.
            const double B = d.width == 1 ? s.width / d.width : (s.width - 1) / (d.width - 1);
            for (int c = 1; c <= d.width; ++c) {
                const double L = (c - 1) * B + s.x;
                const int k = static_cast<int>(L);
                // w0 goes to the left texel k and 257 - w0 to k + 1; on an exact source column w0
                // is 257 and the right texel gets weight 0.
                const std::uint32_t w0 = static_cast<std::uint32_t>((1 - (L - k)) * 257);
                add(row + 4 * c, guarded[(l + r) * srcW + k], w0);
                add(row + 4 * c, guarded[(l + r) * srcW + k + 1], 257 - w0);
            }
        }
    }
    // Adds a whole H row, every channel sum times w, into a V row.
    const auto addRow = [&](int to, int from, std::uint32_t w) {
        for (int j = 0; j < cells * 4; ++j) V[static_cast<std::size_t>(to) * cells * 4 + j] += H[static_cast<std::size_t>(from) * cells * 4 + j] * w;
    };
    if (d.height <= s.height) {
        // Shrinking down mirrors shrinking across, with 256 as the full weight and floored cell
        // indices.
        const double m = d.height / s.height, M = (l - s.y) * m + 1;
        for (int r = 0; r < n; ++r) {
            const double N = r * m + M, O = N + m;
            const int R = static_cast<int>(std::floor(N)), Q = static_cast<int>(std::floor(O));
            if (R == Q) {
                addRow(R, r, static_cast<std::uint32_t>(256 * m));
            } else {
                addRow(R, r, static_cast<std::uint32_t>((Q - N) * 256));
                addRow(Q, r, static_cast<std::uint32_t>((O - Q) * 256));
            }
        }
    } else {
        const double A = d.height == 1 ? s.height / d.height : (s.height - 1) / (d.height - 1);
        for (int c = 1; c <= d.height; ++c) {
            // Rows in H are counted from l, so only the fractional part of s.y is added.
            const double u = (c - 1) * A + (s.y - std::trunc(s.y));
            const int k = static_cast<int>(u);
            const std::uint32_t w0 = static_cast<std::uint32_t>((1 - (u - k)) * 256);
            addRow(c, k, w0);
            // On the last loaded row k + 1 would be past H, so that row is used for both weights.
            addRow(c, k + 1 == n ? k : k + 1, 256 - w0);
        }
    }
    Pixels out = dst;
    for (int i = 0; i < d.height; ++i)
        for (int j = 0; j < d.width; ++j) {
            const std::uint32_t* cell = &V[(static_cast<std::size_t>(i + 1) * cells + j + 1) * 4];
            // The alpha sum shifted back into 0..255; where it is 0 the destination pixel stays as
            // it was.
            const std::uint32_t a = cell[3] >> 16;
            if (a == 0) continue;
            std::uint32_t& p = out[static_cast<std::size_t>(d.y + i) * dstW + d.x + j];
            const std::uint32_t da = p >> 24;
            // The new alpha is da + (255 - da) * a / 255. Each colour channel mixes the
            // destination at weight 256 - a with the filtered colour at weight a, both >> 8, and
            // is masked to one byte.
            std::uint32_t result = (da + ((255 - da) * a) / 255) << 24;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t dc = (p >> (8 * k)) & 0xFF;
                result |= ((((dc * (256 - a)) >> 8) + (((cell[k] >> 16) * a) >> 8)) & 0xFF) << (8 * k);
            }
            p = result;
        }
    return out;
}

TEST_F(StretchTest, SmoothStretchMatchesTheStepByStepFilter) {
    const int w = 37, h = 23;
    Pixels pixels(static_cast<std::size_t>(w) * h);
    for (std::uint32_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t m = Mix(i);
        // When m % 7 is 0 the pixel is transparent, when it is 1 the alpha is 0x60, and otherwise
        // it is opaque, over random colours.
        pixels[i] = (m % 7 == 0 ? 0u : m % 7 == 1 ? 0x60000000u : 0xFF000000u) | (m & 0xFFFFFF);
    }
    auto source = Make(w, h, pixels);
    Pixels background(60 * 50);
    // Every third background pixel, from index 0, has alpha 0; the rest are opaque.
    for (std::uint32_t i = 0; i < background.size(); ++i) background[i] = Mix(i + 7777) | (i % 3 ? 0xFF000000u : 0u);
    struct Case {
        Rect dest, source, clip;
    };
    const Case cases[] = {
        {Rect(0, 0, 55, 34), Rect(0, 0, 37, 23), Rect(0, 0, 60, 50)},   // up by 1.5
        {Rect(2, 3, 24, 15), Rect(0, 0, 37, 23), Rect(0, 0, 60, 50)},   // down by 1.5
        {Rect(0, 0, 55, 34), Rect(3, 2, 30, 20), Rect(7, 5, 40, 21)},   // clipped: fractional source
        {Rect(1, 1, 20, 40), Rect(5, 0, 31, 23), Rect(3, 9, 17, 20)},   // narrower, taller
        {Rect(0, 0, 37, 23), Rect(0, 0, 37, 23), Rect(0, 0, 60, 50)},   // same size
        {Rect(0, 0, 60, 1), Rect(0, 22, 37, 1), Rect(0, 0, 60, 50)},    // one row, last of the source
    };
    // Both with the vectorised rows (where the processor has them) and without.
    for (bool vector : {true, false}) {
        for (const Case& c : cases) {
            auto dest = Make(60, 50, background);
            {
                // The plain-path switch is off only inside this block and is restored before the
                // reference runs; a null pointer leaves it unchanged.
                std::unique_ptr<PlainPathsOnly> plainOnly(vector ? nullptr : new PlainPathsOnly);
                dest->BlitStretched(source.get(), c.dest, c.source, c.clip, kWhite, 0, false);
            }
            RectD sourceOut;
            Rect destOut;
            // The reference filters exactly the rectangles that ClipStretch gives for this case.
            ASSERT_TRUE(MemoryImage::ClipStretch(c.source, c.clip, c.dest, sourceOut, destOut));
            EXPECT_EQ(Read(*dest), ReferenceSmooth(pixels, w, background, 60, destOut, sourceOut))
                << c.dest.width << "x" << c.dest.height << " clip " << c.clip.x << "," << c.clip.y << " vector "
                << vector;
        }
    }
}

TEST_F(StretchTest, PaletteSourceMatchesItsThirtyTwoBitTwin) {
    // 12 x 9 picture of few colours, stretched up and down with clipped,
    // fractional source rectangles that reach the last row.
    Pixels pixels(12 * 9);
    // Every fifth pixel has alpha 0x40 and the others 0xFF, over 30 colour levels of 0x050301.
    for (std::uint32_t i = 0; i < pixels.size(); ++i)
        pixels[i] = ((i % 5 == 0 ? 0x40u : 0xFFu) << 24) | (Mix(i) % 30) * 0x050301;
    auto plain = Make(12, 9, pixels);
    auto palette = Make(12, 9, pixels);
    ASSERT_TRUE(palette->ReduceToPalette());
    struct Case {
        Rect dest, source, clip;
    };
    // The last case enlarges the single bottom-right source pixel (11, 8) to 20 x 20.
    const Case cases[] = {
        {Rect(0, 0, 18, 14), Rect(0, 0, 12, 9), Rect(3, 2, 14, 12)},
        {Rect(1, 1, 8, 6), Rect(0, 0, 12, 9), Rect(2, 1, 7, 6)},
        {Rect(0, 0, 19, 3), Rect(2, 5, 10, 4), Rect(1, 0, 17, 3)},
        {Rect(0, 0, 20, 20), Rect(11, 8, 1, 1), Rect(0, 0, 20, 20)},
    };
    for (const Case& c : cases) {
        auto a = Filled(20, 20, 0x80506070);
        auto b = Filled(20, 20, 0x80506070);
        a->BlitStretched(plain.get(), c.dest, c.source, c.clip, kWhite, 0, false);
        b->BlitStretched(palette.get(), c.dest, c.source, c.clip, kWhite, 0, false);
        EXPECT_EQ(Read(*a), Read(*b)) << c.dest.width << "x" << c.dest.height;
        // Each case must also draw something, so the equality is not met vacuously.
        EXPECT_NE(Read(*a), Pixels(400, 0x80506070));
    }
}

TEST_F(StretchTest, NothingDrawnOutsideTheClipOrTheSource) {
    auto source = Make(2, 2, Pixels(4, kOpaqueWhite));
    for (bool quick : {true, false}) {
        auto dest = Filled(4, 4, kOpaqueBlack);
        const int changes = dest->mChangeCount;
        // The clip (10, 10, 4, 4) lies entirely outside the destination rectangle.
        dest->BlitStretched(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(10, 10, 4, 4), kWhite, 0, quick);
        // The source rectangle (1, 1, 2, 2) reaches past the 2 x 2 source.
        dest->BlitStretched(source.get(), Rect(0, 0, 4, 4), Rect(1, 1, 2, 2), Rect(0, 0, 4, 4), kWhite, 0, quick);
        MemoryImage empty(&host);  // a source with no pixels at all
        dest->BlitStretched(&empty, Rect(0, 0, 4, 4), Rect(0, 0, 0, 0), Rect(0, 0, 4, 4), kWhite, 0, quick);
        dest->BlitStretched(&empty, Rect(0, 0, 4, 4), Rect(0, 0, 1, 1), Rect(0, 0, 4, 4), kWhite, 0, quick);
        // A clip reaching past the destination draws only on it.
        dest->BlitStretched(source.get(), Rect(2, 2, 8, 8), Rect(0, 0, 2, 2), Rect(0, 0, 20, 20), kWhite, 0, quick);
        // Only the last blit draws, so only it counts a change.
        EXPECT_EQ(dest->mChangeCount, changes + 1);
        EXPECT_EQ(At(*dest, 1, 1), kOpaqueBlack);
        // The last blit starts at (2, 2): (1, 1) stays black, while (3, 3) takes opaque white
        // packed to 254.
        EXPECT_EQ(At(*dest, 3, 3), 0xFFFEFEFEu);
        // Index 16 is one past the 4 x 4 pixels, and the guard word there shows that the oversized
        // clip wrote nothing beyond the buffer.
        EXPECT_EQ(dest->GetPixels()[16], MemoryImage::kGuardWord);
    }
}

}  // namespace
}  // namespace softdraw_test
