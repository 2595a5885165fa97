// Normal and additive blits of one image onto a memory image.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "MemoryImageDrawTestSupport.h"
#include "kavo/graphics/Matrix3.h"
#include "kavo/graphics/Span.h"
#include "kavo/rasteriser/Rasteriser.h"

namespace softdraw_test {
namespace {

using BlitTest = SoftDrawFixture;

// Using white as the blit colour means no tint is applied.
const Color kWhite(255, 255, 255, 255);

TEST_F(BlitTest, RunPathOnAnOpaqueDestination) {
    // Opaque pixels are copied exactly, transparent ones skipped, the rest blended.
    auto source = Make(3, 1, {0xFF123456, 0x00FFFFFF, 0x80000000});
    auto dest = Filled(3, 1, kOpaqueWhite);
    // The filled white destination carries neither alpha flag, which is what this test relies on
    // to send the blit down the run path.
    ASSERT_FALSE(dest->mHasTransparency || dest->mHasTranslucency);
    dest->BlitImage(source.get(), 0, 0, Rect(0, 0, 3, 1), kWhite, 0);
    // Black at alpha 128 over white comes out as 0x7F in each channel.
    EXPECT_EQ(Read(*dest), (Pixels{0xFF123456, kOpaqueWhite, 0xFF7F7F7F}));
    // Any blit marks the source as drawn.
    EXPECT_TRUE(source->mDrawnOnce);
}

TEST_F(BlitTest, PerPixelPathWhenTheDestinationHasAlpha) {
    struct Case {
        std::uint32_t dest, src, expected;
    };
    const Case cases[] = {
        {0x00000000, 0xFF00FF00, 0xFF00FE00},  // opaque over clear: the blend's 254
        {0x00000000, 0x80FF0000, 0x80FE0000},  // alpha 128 keeps its straight colour
        {0x00000000, 0x00FFFFFF, 0x00000000},  // alpha 0 is skipped
        {0x80FFFFFF, 0x80000000, 0xBF555555},
    };
    // Each case gets a fresh 1x1 destination, so results don't build on each other. In the last
    // case the alpha 0xBF (191) is about 128 + 128 * 127 / 255, and the colour 0x55 (85) is the
    // destination's white weighted by its share of that alpha: 255 * 64 / 191.
    for (const Case& c : cases) {
        auto source = Make(1, 1, {c.src});
        auto dest = Filled(1, 1, c.dest);
        dest->BlitImage(source.get(), 0, 0, Rect(0, 0, 1, 1), kWhite, 0);
        EXPECT_EQ(At(*dest, 0, 0), c.expected) << std::hex << c.dest << " " << c.src;
    }
}

TEST_F(BlitTest, TintedBlits) {
    struct Case {
        Color color;
        std::uint32_t expected;
    };
    // Opaque white over opaque black.
    const Case cases[] = {
        {Color(128, 128, 128, 255), 0xFF7E7F7E},  // grey: red and blue in one lane
        {Color(255, 255, 255, 128), 0xFF7F7F7F},  // grey at half alpha
        {Color(255, 0, 128, 255), 0xFFFD007F},    // any other colour: channel by channel
        {Color(10, 20, 30, 0), kOpaqueBlack},      // alpha 0 draws nothing
    };
    // A fresh white-on-black pair for each tint keeps the cases independent.
    for (const Case& c : cases) {
        auto source = Make(1, 1, {kOpaqueWhite});
        auto dest = Filled(1, 1, kOpaqueBlack);
        dest->BlitImage(source.get(), 0, 0, Rect(0, 0, 1, 1), c.color, 0);
        EXPECT_EQ(At(*dest, 0, 0), c.expected) << c.color.red << "," << c.color.green << "," << c.color.blue;
    }
}

// A source wide enough for runs longer than 255, with every kind of run.
Pixels RunSource(int w, int h, bool withOpaque) {
    Pixels p(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t m = Mix(static_cast<std::uint32_t>(y * w + x));
            std::uint32_t alpha;
            // In the first 280 columns the even rows are translucent all the way, a run longer
            // than 255. The odd rows are fully opaque, or fully clear when withOpaque is false.
            // Translucent alphas always fall in 1 to 254.
            if (x < 280)
                alpha = y % 2 == 0 ? 1 + m % 254 : (withOpaque ? 255 : 0);  // long runs
            else
                alpha = (x / 7) % 3 == 0 ? 0 : (withOpaque && (x / 7) % 3 == 1 ? 255 : 1 + m % 254);
            // Alpha goes in the top byte and the low 24 bits of the mix give the colour.
            p[static_cast<std::size_t>(y) * w + x] = (alpha << 24) | (m & 0xFFFFFF);
        }
    return p;
}

TEST_F(BlitTest, RunPathAndPerPixelPathGiveTheSamePixels) {
    // Without opaque source pixels the two roads blend by the same rule.
    const int w = 320, h = 6;
    auto source = Make(w, h, RunSource(w, h, false));
    Pixels background(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < background.size(); ++i) background[i] = 0xFF000000 | Mix(static_cast<std::uint32_t>(i + 99));
    auto runPath = Make(w, h, background);
    auto perPixel = Make(w, h, background);
    perPixel->DeclareAlphaUse(true, false);  // forces the per-pixel road
    // Starting inside runs and cutting them at the right edge.
    const Rect src(3, 1, 300, 5);
    // The source rectangle starts at column 3, inside the first runs, and is placed at x 10, so
    // the 300 columns end at 310 of the 320-wide destination.
    runPath->BlitImage(source.get(), 10, 0, src, kWhite, 0);
    perPixel->BlitImage(source.get(), 10, 0, src, kWhite, 0);
    EXPECT_EQ(Read(*runPath), Read(*perPixel));
    // This checks that the blit changed something, so the equality above cannot come from two
    // untouched copies.
    EXPECT_NE(Read(*runPath), background);
}

TEST_F(BlitTest, VectorisedRowsGiveThePlainPixels) {
    // Runs of every class and of lengths 1 to 40, so that the 8- and 4-pixel
    // blocks and the single pixels after them all meet every alpha.
    const int w = 700, h = 5;
    Pixels pixels(static_cast<std::size_t>(w) * h);
    std::uint32_t seed = 1;
    // The source is filled with runs 1 to 40 pixels long, each run of a single kind.
    for (std::size_t i = 0; i < pixels.size();) {
        seed = Mix(seed + 17);
        const std::size_t len = 1 + seed % 40;
        const std::uint32_t kind = (seed >> 8) % 4;  // clear, opaque, translucent twice as often
        for (std::size_t k = 0; k < len && i < pixels.size(); ++k, ++i) {
            const std::uint32_t m = Mix(static_cast<std::uint32_t>(i) + 5);
            const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + m % 254;
            // The colour is taken from the top 24 bits of the mix.
            pixels[i] = (alpha << 24) | (m >> 8);
        }
    }
    // Alphas 1 and 254 are placed where they will fall into a block.
    pixels[3] = 0x01FFFFFF;  // the extremes of the translucent range
    pixels[4] = 0xFEFFFFFF;
    auto source = Make(w, h, pixels);
    Pixels background(pixels.size());
    for (std::size_t i = 0; i < background.size(); ++i) background[i] = 0xFF000000 | Mix(static_cast<std::uint32_t>(i * 3));
    // The additive blit without the source's translucency adds whole channels.
    auto declaredOpaque = Make(w, h, pixels);
    // The same pixels declared with no transparency or translucency, so both flag states are
    // compared.
    declaredOpaque->DeclareAlphaUse(false, false);
    for (int mode : {0, 1}) {
        // The run path needs an opaque destination; the additive one keeps any alpha.
        Pixels under = background;
        if (mode == 1)
            for (std::size_t i = 0; i < under.size(); ++i) under[i] = Mix(static_cast<std::uint32_t>(i * 5 + 1));
        for (MemoryImage* from : {source.get(), declaredOpaque.get()}) {
            for (const Rect& src : {Rect(0, 0, w, h), Rect(5, 1, w - 9, 4)}) {
                auto vector = Make(w, h, under);
                auto plain = Make(w, h, under);
                vector->BlitImage(from, 2, 0, src, kWhite, mode);
                {
                    // The guard lives only for this block, so only the plain blit runs under it.
                    PlainPathsOnly plainOnly;
                    plain->BlitImage(from, 2, 0, src, kWhite, mode);
                }
                EXPECT_EQ(Read(*vector), Read(*plain)) << "mode " << mode << " from " << src.x;
                EXPECT_NE(Read(*vector), under);
            }
        }
    }
}

TEST_F(BlitTest, PaletteSourceMatchesItsThirtyTwoBitTwin) {
    const int w = 300, h = 4;
    // Every kind of run, drawn from few enough colours for a palette.
    Pixels pixels = RunSource(w, h, true);
    const std::uint32_t alphas[] = {0, 40, 128, 230, 255};
    for (std::uint32_t& p : pixels) {
        const std::uint32_t a = p >> 24;
        const std::uint32_t level = a == 0 ? 0 : a == 255 ? 4 : 1 + a % 3;
        // Translucent alphas fold onto 40, 128 or 230 by a % 3, and colours are limited to 40
        // multiples of 0x030507, so at most 200 distinct pixel values occur.
        p = (alphas[level] << 24) | (Mix(p & 0xFFFFFF) % 40) * 0x030507;
    }
    for (int mode : {0, 1}) {
        for (const Color& color : {kWhite, Color(90, 200, 30, 180)}) {
            auto plain = Make(w, h, pixels);
            auto palette = Make(w, h, pixels);
            // The reduction must succeed, or the comparison would only set two 32-bit sources
            // against each other.
            ASSERT_TRUE(palette->ReduceToPalette());
            ASSERT_NE(palette->mPalette, nullptr);
            for (bool opaqueDest : {true, false}) {
                // An opaque and a half-alpha destination are both tried, since destination alpha
                // changes how the blit proceeds.
                auto a = Filled(w, h, opaqueDest ? 0xFF405060 : 0x80405060);
                auto b = Filled(w, h, opaqueDest ? 0xFF405060 : 0x80405060);
                // Starting at source column 1 offsets every run by one pixel.
                a->BlitImage(plain.get(), 0, 0, Rect(1, 0, w - 1, h), color, mode);
                b->BlitImage(palette.get(), 0, 0, Rect(1, 0, w - 1, h), color, mode);
                EXPECT_EQ(Read(*a), Read(*b)) << "mode " << mode << " opaque " << opaqueDest;
            }
        }
    }
}

TEST_F(BlitTest, AdditiveBlits) {
    struct Case {
        std::uint32_t src;
        bool translucentSource;
        Color color;
        std::uint32_t expected;  // over 0x80604020
    };
    // Worked case: for 0x80C0C0C0, (0xC0 * 0x80) >> 8 = 0x60 is added to each channel of
    // 0x80604020, giving 0x80C0A080. The destination alpha is kept.
    const Case cases[] = {
        {0xFFC0C0C0, false, kWhite, 0x80FFFFE0},           // clamped sums, destination alpha kept
        {0x00102030, false, kWhite, 0x80706050},           // without translucency alpha is not looked at
        {0x80C0C0C0, true, kWhite, 0x80C0A080},            // (c * alpha) >> 8 added
        {0xFFFFFFFF, false, Color(255, 0, 128, 255), 0x80FF409F},
        {0x80FFFFFF, true, Color(255, 0, 128, 255), 0x80DF405F},
    };
    for (const Case& c : cases) {
        auto source = Make(1, 1, {c.src});
        auto dest = Filled(1, 1, 0x80604020);
        // The translucency flag decides whether the source alpha scales what is added.
        source->DeclareAlphaUse(false, c.translucentSource);
        dest->BlitImage(source.get(), 0, 0, Rect(0, 0, 1, 1), c.color, 1);
        EXPECT_EQ(At(*dest, 0, 0), c.expected) << std::hex << c.src;
    }
}

TEST_F(BlitTest, BlitsAreClippedToTheDestinationOnEverySide) {
    Pixels pixels(16);
    // Each pixel is a distinct grey, so a misplaced pixel shows up.
    for (std::uint32_t i = 0; i < 16; ++i) pixels[i] = 0xFF000000 | (i * 0x010101);
    auto source = Make(4, 4, pixels);
    struct Case {
        int x, y;
        Rect src;
    };
    const Case cases[] = {
        {-2, -1, Rect(0, 0, 4, 4)},  // off the top left
        {3, 2, Rect(0, 0, 4, 4)},    // off the bottom right
        {-1, 4, Rect(0, 0, 4, 4)},   // entirely below
        {1, -1, Rect(1, 1, 3, 3)},
    };
    for (int mode : {0, 1}) {
        for (const Case& c : cases) {
            // The 5x4 destination is opaque red 0x7F, so any pixel that is not covered stays
            // 0xFF7F0000.
            auto dest = Filled(5, 4, 0xFF000000 | 0x7F0000);
            dest->BlitImage(source.get(), c.x, c.y, c.src, kWhite, mode);
            const std::uint32_t* p = dest->GetPixels();
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x) {
                    // Each destination pixel is mapped back to source coordinates, and it counts
                    // as covered only if that point lies in the source rectangle.
                    const int sx = c.src.x + (x - c.x), sy = c.src.y + (y - c.y);
                    const bool covered = sx >= c.src.x && sy >= c.src.y && sx < c.src.x + c.src.width &&
                                         sy < c.src.y + c.src.height;
                    std::uint32_t expected = 0xFF7F0000;
                    if (covered) {
                        const std::uint32_t s = pixels[sy * 4 + sx];
                        // A normal blit copies the opaque source. An additive blit adds the grey
                        // to the red 0x7F, clamped at 255, and gives green and blue the grey
                        // alone.
                        expected = mode == 0 ? s : 0xFF000000 | std::min(0x7Fu + (s & 0xFF), 255u) << 16 | (s & 0xFFFF);
                    }
                    EXPECT_EQ(p[y * 5 + x], expected) << "mode " << mode << " at " << x << "," << y;
                }
            // Index 20 is one past the 5x4 pixels, and the guard word there must survive every
            // clipped blit.
            EXPECT_EQ(p[20], MemoryImage::kGuardWord);
        }
    }
}

TEST_F(BlitTest, WhatIsNotDrawn) {
    auto source = Make(2, 2, Pixels(4, kOpaqueWhite));
    auto dest = Filled(2, 2, kOpaqueBlack);
    // None of the calls below may change the destination, so the change counter must stay where it
    // is.
    const int changes = dest->mChangeCount;

    dest->BlitImage(source.get(), 0, 0, Rect(0, 0, 2, 2), kWhite, 2);  // multiply exists only on surfaces
    EXPECT_TRUE(source->mDrawnOnce);

    Kavo::Image plain;  // not a memory image
    dest->BlitImage(&plain, 0, 0, Rect(0, 0, 2, 2), kWhite, 0);
    EXPECT_TRUE(plain.mDrawnOnce);

    // An image that was never sized has no pixels to give.
    MemoryImage empty(&host);  // no pixels to give
    dest->BlitImage(&empty, 0, 0, Rect(0, 0, 2, 2), kWhite, 0);
    dest->BlitImage(&empty, 0, 0, Rect(0, 0, 0, 0), kWhite, 1);

    for (const Rect& outside : {Rect(1, 0, 2, 2), Rect(-1, 0, 2, 2), Rect(0, 1, 1, 5)}) {
        for (int mode : {0, 1}) dest->BlitImage(source.get(), 0, 0, outside, kWhite, mode);  // source rectangle not inside the source
    }

    EXPECT_EQ(Read(*dest), Pixels(4, kOpaqueBlack));
    EXPECT_EQ(dest->mChangeCount, changes);
}

// An image drawn onto itself reads its picture as it was before the draw,
// whatever form (palette or 32-bit) it was held in.
TEST_F(BlitTest, DrawingAnImageOntoItselfReadsThePictureBeforeTheDraw) {
    const int w = 24, h = 10;
    Pixels pixels(static_cast<std::size_t>(w) * h);
    for (std::uint32_t i = 0; i < pixels.size(); ++i)
        pixels[i] = ((i % 3 == 0 ? 0x80u : 0xFFu) << 24) | (Mix(i) % 12) * 0x0F0D0B;
    using Draw = void (*)(MemoryImage& dest, MemoryImage& source);
    const Draw draws[] = {
        [](MemoryImage& d, MemoryImage& s) { d.BlitImage(&s, 3, 2, Rect(0, 0, 20, 8), kWhite, 0); },
        [](MemoryImage& d, MemoryImage& s) { d.BlitImage(&s, 3, 2, Rect(0, 0, 20, 8), kWhite, 1); },
        [](MemoryImage& d, MemoryImage& s) { d.BlitImage(&s, 3, 2, Rect(0, 0, 20, 8), Color(100, 200, 50, 200), 0); },
        [](MemoryImage& d, MemoryImage& s) {
            d.BlitStretched(&s, Rect(2, 1, 22, 9), Rect(0, 0, 15, 6), Rect(0, 0, 24, 10), kWhite, 0, false);
        },
        [](MemoryImage& d, MemoryImage& s) {
            d.BlitStretched(&s, Rect(0, 0, 12, 5), Rect(0, 0, 24, 10), Rect(0, 0, 24, 10), kWhite, 0, false);
        },
        [](MemoryImage& d, MemoryImage& s) {
            d.BlitStretched(&s, Rect(2, 1, 22, 9), Rect(0, 0, 15, 6), Rect(0, 0, 24, 10), kWhite, 0, true);
        },
        [](MemoryImage& d, MemoryImage& s) {
            d.BlitRotated(&s, 2.5f, 1.0f, Rect(0, 0, 20, 8), Rect(0, 0, 24, 10), kWhite, 0, 0.3, 10, 4);
        },
        [](MemoryImage& d, MemoryImage& s) {
            Kavo::Matrix3 m;
            m.Scale(1.3f, 1.1f);
            d.BlitMatrix(&s, 13.0f, 6.0f, m, Rect(0, 0, 24, 10), kWhite, 0, Rect(0, 0, 20, 8), true);
        },
        [](MemoryImage& d, MemoryImage& s) {
            const Kavo::TriVertex tri[3] = {{1, 0, 0, 0, 0}, {23, 2, 1, 0, 0}, {4, 10, 0, 1, 0}};
            d.BlitTriangles(&s, tri, 1, Rect(0, 0, 24, 10), kWhite, 0, 0.5f, 0.25f, false);
        },
    };
    // The triangle fillers are set up before any BlitTriangles call in this test.
    Kavo::InitTriangleFillers();
    for (bool palette : {false, true}) {
        int n = 0;
        for (Draw draw : draws) {
            auto self = Make(w, h, pixels);
            // The twin gets the same draw from a separate copy, so it shows what drawing from the
            // untouched picture gives.
            auto twin = Make(w, h, pixels);
            auto copy = Make(w, h, pixels);  // a separate source of the same picture
            if (palette) {
                ASSERT_TRUE(self->ReduceToPalette());
                // The copy is reduced as well, so both draws read a palette source.
                ASSERT_TRUE(copy->ReduceToPalette());
            }
            draw(*self, *self);
            draw(*twin, *copy);
            EXPECT_EQ(Read(*self), Read(*twin)) << "draw " << n << " palette " << palette;
            ++n;
        }
    }
}

// As a surface-backed image whose lock fails.
struct PixelsUnavailable : MemoryImage {
    using MemoryImage::MemoryImage;
    // Returns null, as a lock that fails would.
    std::uint32_t* GetPixels() override { return nullptr; }
};

TEST_F(BlitTest, ImagesThatCannotGiveTheirPixelsDrawAndReceiveNothing) {
    PixelsUnavailable none(&host);
    // The image has a size but never gives pixels, so every draw must give up on it.
    none.SetSize(6, 6);
    auto image = Filled(6, 6, 0x80402010);
    const Kavo::TriVertex tri[3] = {{0, 0, 0, 0, 0}, {5, 0, 1, 0, 0}, {0, 5, 0, 1, 0}};
    Kavo::InitTriangleFillers();
    const auto drawAll = [&](MemoryImage& d, MemoryImage& s) {
        for (int mode : {0, 1}) d.BlitImage(&s, 0, 0, Rect(0, 0, 6, 6), kWhite, mode);
        d.BlitImage(&s, 0, 0, Rect(0, 0, 6, 6), Color(10, 20, 30, 40), 0);
        for (bool quick : {true, false})
            d.BlitStretched(&s, Rect(0, 0, 6, 6), Rect(0, 0, 3, 3), Rect(0, 0, 6, 6), kWhite, 0, quick);
        d.BlitRotated(&s, 0.5f, 0.5f, Rect(0, 0, 6, 6), Rect(0, 0, 6, 6), kWhite, 0, 0.2, 3, 3);
        d.BlitMatrix(&s, 3, 3, Kavo::Matrix3(), Rect(0, 0, 6, 6), kWhite, 0, Rect(0, 0, 6, 6), true);
        d.BlitTriangles(&s, tri, 1, Rect(0, 0, 6, 6), kWhite, 0, 0, 0, false);
    };
    drawAll(*image, none);  // as the source
    // With none as the source, the destination keeps its fill.
    EXPECT_EQ(Read(*image), Pixels(36, 0x80402010));

    // As the destination (and as both).
    drawAll(none, *image);
    drawAll(none, none);
    none.FillRect(Rect(0, 0, 6, 6), Color(1, 2, 3, 128), 0);
    none.ClearRect(Rect(0, 0, 6, 6));
    for (int mode : {0, 1}) {
        none.DrawLine(0, 0, 5, 3, kWhite, mode);
        none.DrawLineSmooth(0, 0, 5, 3, kWhite, mode);
    }
    const unsigned char coverage[6] = {255, 255, 255, 255, 255, 255};
    const Kavo::Span span{1, 0, 6};
    none.FillSpansWithCoverage(&span, 1, kWhite, 0, coverage, 0, 1, 6, 0);
    // No draw into none has given it a pixel buffer.
    EXPECT_EQ(none.mBits, nullptr);
}

}  // namespace
}  // namespace softdraw_test
