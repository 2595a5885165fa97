// The surface-backed image over the scripted display: surface creation and
// its colour key, read-back, locking, surface fills and surface lines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kavo/graphics/DDImage.h"
#include "kavo/graphics/DDInterface.h"
#include "kavo/graphics/DisplayFormat.h"
#include "platform/Platform.h"

namespace {

using Kavo::Color;
using Kavo::DDImage;
using Kavo::Rect;
using Pixels = std::set<std::pair<int, int>>;

// Each test runs on the scripted platform, activated in SetUp and deactivated in TearDown, and
// builds its own display with MakeDisplay before making any image; display stays null until then.
class SurfaceImage : public ::testing::Test {
protected:
    void SetUp() override { platform::scripted::activate(1000); }
    // The display is destroyed before the scripted platform is deactivated, since it holds the
    // DirectDraw object that platform created.
    void TearDown() override {
        display.reset();
        platform::scripted::deactivate();
    }

    // Fills in by hand the format fields a display needs: 32 bits gets 8-8-8 masks and 16 bits
    // gets 5-6-5 masks, and each channel's bit count, shift and sum table are derived from its
    // mask.
    void MakeDisplay(int bpp) {
        display = std::make_unique<Kavo::DDInterface>(nullptr);
        ASSERT_EQ(platform::DirectDrawCreate(nullptr, &display->mDirectDraw, nullptr), platform::DD_OK);
        display->mRGBBits = static_cast<std::uint32_t>(bpp);
        display->mRedMask = bpp == 32 ? 0xFF0000u : 0xF800u;
        display->mGreenMask = bpp == 32 ? 0xFF00u : 0x07E0u;
        display->mBlueMask = bpp == 32 ? 0xFFu : 0x001Fu;
        const Kavo::ChannelLayout r = Kavo::DescribeChannelMask(display->mRedMask);
        const Kavo::ChannelLayout g = Kavo::DescribeChannelMask(display->mGreenMask);
        const Kavo::ChannelLayout b = Kavo::DescribeChannelMask(display->mBlueMask);
        display->mRedBits = r.bits;
        display->mRedShift = r.shift;
        display->mGreenBits = g.bits;
        display->mGreenShift = g.shift;
        display->mBlueBits = b.bits;
        display->mBlueShift = b.shift;
        display->mRedAddTable = Kavo::MakeChannelSumTable(r.bits);
        display->mGreenAddTable = Kavo::MakeChannelSumTable(g.bits);
        display->mBlueAddTable = Kavo::MakeChannelSumTable(b.bits);
    }

    // An image of opaque pixels of one colour.
    std::unique_ptr<DDImage> Solid(int w, int h, std::uint32_t argb = 0xFF000000u) {
        // The default 0xFF000000 is opaque black, whose surface word reads back as 0, so Lit
        // treats an untouched pixel as unlit.
        auto img = std::make_unique<DDImage>(display.get());
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, argb);
        img->AssignPixels(px.data(), w, h, true);
        return img;
    }

    // Reads one raw surface word: it locks through AcquireSurfaceBits, steps down y rows of pitch
    // bytes, takes a 32-bit or 16-bit word by the locked format's bit count and unlocks again, so
    // the value carries no alpha and is in the display's own layout.
    static std::uint32_t At(DDImage& img, int x, int y) {
        EXPECT_TRUE(img.AcquireSurfaceBits());
        const auto* row = static_cast<const std::uint8_t*>(img.mLockedDesc.surface) +
                          static_cast<std::ptrdiff_t>(y) * img.mLockedDesc.pitch;
        const std::uint32_t v = img.mLockedDesc.pixelFormat.rgbBitCount == 32
                                    ? reinterpret_cast<const std::uint32_t*>(row)[x]
                                    : reinterpret_cast<const std::uint16_t*>(row)[x];
        img.ReleaseSurfaceBits();
        return v;
    }

    // Collects each pixel whose surface word is nonzero; on the black backgrounds used here those
    // are the pixels a draw touched. Each pixel takes its own lock and unlock.
    static Pixels Lit(DDImage& img) {
        Pixels lit;
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x)
                if (At(img, x, y) != 0) lit.insert({x, y});
        return lit;
    }

    std::unique_ptr<Kavo::DDInterface> display;
};

TEST_F(SurfaceImage, OpaqueWhiteFillsAndLinesPerFormat) {
    struct Case {
        int bpp;
        std::uint32_t fill, line;
    } cases[] = {{32, 0xFEFEFEu, 0xFEFEFEu}, {16, 0xFFFFu, 0xF7DEu}};
    for (const Case& c : cases) {
        MakeDisplay(c.bpp);
        auto img = Solid(8, 8);
        // Rect takes x, y, width and height, so the fill covers columns and rows 0 and 1 and (2,
        // 2) stays black.
        img->FillRect(Rect(0, 0, 2, 2), Color(255, 255, 255), 0);
        ASSERT_NE(img->mSurface, nullptr) << c.bpp;
        // No CreateSurface call was made: the fill itself moved the picture onto a surface and
        // freed the memory pixels.
        EXPECT_EQ(img->mBits, nullptr) << "the surface holds the only picture";
        EXPECT_EQ(At(*img, 1, 1), c.fill) << c.bpp;
        EXPECT_EQ(At(*img, 2, 2), 0u);
        img->DrawLine(3, 3, 6, 6, Color(255, 255, 255), 0);
        EXPECT_EQ(At(*img, 5, 5), c.line) << c.bpp;
        // The image goes before the display it was made with, and both are rebuilt for the next
        // format.
        img.reset();
        display.reset();
    }
}

TEST_F(SurfaceImage, TranslucentFillBlendsWithTheFormatsRounding) {
    MakeDisplay(32);
    auto img = Solid(2, 1, 0xFF204060u);
    img->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 128), 0);
    // red: ((0xFF0000 * ((255 * 128 + 127) >> 8) + 0xFF0000) >> 8) & 0xFF0000 = 0x7F0000,
    // plus (0x200000 * 128) >> 8 = 0x100000; green 0x4000 * 128 >> 8 = 0x2000; blue 0x30
    EXPECT_EQ(At(*img, 0, 0), 0x8F2030u);
    // The second pixel lies outside the one-pixel fill and keeps the plain 0x204060.
    EXPECT_EQ(At(*img, 1, 0), 0x204060u);
}

// Each lit pixel is the floor of the line's exact y at that column: from y1 = 0.5, column 1 has y
// = 1.0 and lights row 1, where the whole-number start has y = 0.5 there and lights row 0.
TEST_F(SurfaceImage, LinePlotsFollowTheSubPixelStart) {
    const Pixels whole = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    const Pixels half = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    struct Case {
        int bpp;
        int mode;
        double y1, y2;
        Pixels expected;
    } cases[] = {
        {32, 0, 0, 2, whole}, {32, 0, 0.5, 2.5, half}, {16, 0, 0.5, 2.5, half},
        {16, 1, 0.5, 2.5, half},
        {32, 1, 0.5, 2.5, whole},  // the 32-bit additive line drops the sub-pixel term
    };
    for (const Case& c : cases) {
        MakeDisplay(c.bpp);
        auto img = Solid(6, 4);
        img->DrawLine(0, c.y1, 4, c.y2, Color(255, 255, 255), c.mode);
        EXPECT_EQ(Lit(*img), c.expected) << c.bpp << " mode " << c.mode << " y1 " << c.y1;
        img.reset();
        display.reset();
    }
}

TEST_F(SurfaceImage, ExactDiagonalIsYMajorAndStraightLinesBecomeFills) {
    MakeDisplay(32);
    auto img = Solid(6, 6);
    img->DrawLine(0, 0, 3, 3, Color(255, 255, 255), 0);
    EXPECT_EQ(Lit(*img), (Pixels{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    auto flat = Solid(6, 6, 0xFF101010u);
    flat->DrawLine(4, 2, 1, 2, Color(16, 16, 16), 1);  // additive horizontal: a one-pixel fill
    // Additive mode adds 0x101010 onto the 0x101010 background, giving 0x202020 over columns 1 to
    // 4 even though the line runs right to left; columns 0 and 5 keep the background.
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*flat, x, 2), x >= 1 && x <= 4 ? 0x202020u : 0x101010u) << x;
}

TEST_F(SurfaceImage, SmoothLineInOnePixelTouchesOnlyThatPixel) {
    MakeDisplay(32);
    auto img = Solid(4, 4);
    // Both ends lie inside pixel (1, 1), so the smooth line may light nothing else.
    img->DrawLineSmooth(1.2, 1.2, 1.7, 1.9, Color(255, 255, 255), 0);
    EXPECT_EQ(Lit(*img), (Pixels{{1, 1}}));
    auto additive = Solid(4, 4);
    // The surface is made first so the additive smooth line meets a surface, where no additive
    // anti-aliased line is drawn.
    ASSERT_TRUE(additive->CreateSurface());
    additive->DrawLineSmooth(0, 0, 3, 2, Color(255, 255, 255), 1);
    EXPECT_TRUE(Lit(*additive).empty()) << "no additive anti-aliased surface line";
    auto diagonal = Solid(8, 8);
    diagonal->DrawLineSmooth(0, 0, 6, 3, Color(255, 255, 255), 0);
    const Pixels lit = Lit(*diagonal);
    // Only the end pixels are checked; the anti-aliased pixels between them may fall either way.
    EXPECT_TRUE(lit.count({0, 0}) && lit.count({6, 3}));
}

// Both lines drift backward inside one row or column, so their anti-aliased pixels may reach the
// next row or column but never go past it.
TEST_F(SurfaceImage, SmoothLineWhoseFractionRunsBackStaysInItsRow) {
    MakeDisplay(32);
    auto img = Solid(8, 6);
    img->DrawLineSmooth(0, 1.7, 6, 1.2, Color(255, 255, 255), 0);  // dy < 0 inside row 1
    for (const auto& p : Lit(*img)) EXPECT_LE(p.second, 2) << p.first << "," << p.second;
    auto column = Solid(6, 8);
    column->DrawLineSmooth(1.7, 0, 1.2, 6, Color(255, 255, 255), 0);  // dx < 0 inside column 1
    for (const auto& p : Lit(*column)) EXPECT_LE(p.first, 2) << p.first << "," << p.second;
}

TEST_F(SurfaceImage, LinesOutOfReachDrawNothing) {
    MakeDisplay(32);
    auto img = Solid(4, 4);
    ASSERT_TRUE(img->CreateSurface());
    const double nan = std::nan("");
    // Ends far outside the image, a NaN coordinate and lines far longer than the image: each is
    // drawn in both modes, plain and smooth, and through the Surface calls directly, and the image
    // must stay black, the vertical line across column 2 included.
    const double cases[][4] = {{-1e12, 0, 3, 1e12}, {0, 0, 1e15, 2}, {0, nan, 3, 3}, {0, 1, 1e12, 1},
                               {2, -1e12, 2, 1e12}};
    for (const auto& c : cases) {
        for (int mode : {0, 1}) {
            img->DrawLine(c[0], c[1], c[2], c[3], Color(255, 255, 255), mode);
            img->DrawLineSmooth(c[0], c[1], c[2], c[3], Color(255, 255, 255), mode);
        }
        img->SurfaceLine(c[0], c[1], c[2], c[3], Color(255, 255, 255));
        img->SurfaceLineSmooth(c[0], c[1], c[2], c[3], Color(255, 255, 255));
    }
    EXPECT_TRUE(Lit(*img).empty());
}

// The colour key must be a colour no opaque pixel uses. The transparent pixel's own colour is kept
// when it is free; otherwise a higher one is taken, so in the third case 0, 1 and 3 are opaque
// colours and the key is 2.
TEST_F(SurfaceImage, ColourKeyAvoidsOpaqueColours) {
    MakeDisplay(32);
    struct Case {
        std::vector<std::uint32_t> pixels;
        std::uint32_t key;
    } cases[] = {
        {{0x00000000u, 0xFF000000u}, 0x000001u},  // transparent black collides with opaque black
        {{0xFF000000u, 0x00FF0000u}, 0xFF0000u},  // no collision: the pixel's own colour
        {{0x00000000u, 0xFF000000u, 0xFF000001u, 0xFF000003u}, 0x000002u},
    };
    for (const Case& c : cases) {
        auto img = std::make_unique<DDImage>(display.get());
        img->AssignPixels(c.pixels.data(), static_cast<int>(c.pixels.size()), 1, true);
        ASSERT_TRUE(img->CreateSurface());
        platform::ColorKey key;
        // The key is a single colour: its low and high ends are equal.
        ASSERT_EQ(img->mSurface->GetColorKey(platform::DDCKEY_SRCBLT, &key), platform::DD_OK);
        EXPECT_EQ(key.low, c.key);
        EXPECT_EQ(key.high, c.key);
        // Opaque pixels keep their colour without the alpha byte; every other pixel is stored as
        // the key.
        for (std::size_t i = 0; i < c.pixels.size(); ++i)
            EXPECT_EQ(At(*img, static_cast<int>(i), 0),
                      (c.pixels[i] >> 24) == 255 ? (c.pixels[i] & 0xFFFFFFu) : c.key);
    }
}

// A picture with half-transparent pixels gets no surface, so the fill lands in the memory pixels
// as opaque blue.
TEST_F(SurfaceImage, TranslucentImageStaysInMemory) {
    MakeDisplay(32);
    auto img = Solid(2, 2, 0x80FFFFFFu);
    EXPECT_FALSE(img->CreateSurface());
    img->FillRect(Rect(0, 0, 1, 1), Color(0, 0, 255), 0);
    EXPECT_EQ(img->mSurface, nullptr);
    ASSERT_NE(img->mBits, nullptr);
    EXPECT_EQ(img->mBits[0], 0xFF0000FFu) << "drawn by the memory image";
}

TEST_F(SurfaceImage, ReadBackLockingAndVideoOnly) {
    MakeDisplay(16);
    auto img = Solid(3, 2, 0xFF00FF00u);
    img->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0), 0);
    ASSERT_EQ(img->mBits, nullptr);
    const std::uint32_t* px = img->GetPixels();
    ASSERT_NE(px, nullptr);
    // Read-back widens each 16-bit channel: red 0xF800 gives red 0xF8 and green 0x07E0 gives 0xFC,
    // each with alpha 0xFF.
    EXPECT_EQ(px[0], 0xFFF80000u);
    EXPECT_EQ(px[1], 0xFF00FC00u);
    // A 3 by 2 image has six pixels, so index 6 is the first word past them and must hold the
    // guard value.
    EXPECT_EQ(px[6], Kavo::MemoryImage::kGuardWord);
    EXPECT_NE(img->mSurface, nullptr) << "reading back keeps the surface";

    // Nested locks lock the surface once: a second real Lock would fail.
    ASSERT_TRUE(img->AcquireSurfaceBits());
    ASSERT_TRUE(img->AcquireSurfaceBits());
    EXPECT_EQ(img->mLockCount, 2);
    img->ReleaseSurfaceBits();
    platform::SurfaceDesc probe;
    EXPECT_NE(img->mSurface->Lock(nullptr, &probe, 0, nullptr), platform::DD_OK) << "still locked";
    img->ReleaseSurfaceBits();
    ASSERT_EQ(img->mSurface->Lock(nullptr, &probe, 0, nullptr), platform::DD_OK);
    img->mSurface->Unlock(nullptr);

    // Freeing the memory copy by hand leaves the surface as the only picture, and mVideoOnly then
    // forbids reading it back.
    delete[] img->mBits;
    img->mBits = nullptr;
    img->mVideoOnly = true;
    img->SurfaceFillRect(Rect(0, 0, 3, 2), Color(255, 255, 255));
    EXPECT_EQ(img->GetPixels(), nullptr);
    img->mVideoOnly = false;
    EXPECT_EQ(At(*img, 2, 1), 0x07E0u) << "the video-only fill drew nothing";
    // A draw that cannot read the picture back draws nothing instead of failing.
    img->mVideoOnly = true;
    img->BlitImage(img.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
}

TEST_F(SurfaceImage, ThirtyTwoBitReadBackIgnoresTheUnusedTopByte) {
    MakeDisplay(32);
    auto img = Solid(2, 1, 0xFF000000u);
    ASSERT_TRUE(img->CreateSurface());
    // With the memory copy dropped, GetPixels must read the surface, and each word read back gets
    // alpha 0xFF whatever its top byte held.
    img->DropMemoryData();
    ASSERT_TRUE(img->AcquireSurfaceBits());
    auto* px = static_cast<std::uint32_t*>(img->mLockedDesc.surface);
    px[0] = 0xAB123456u;
    px[1] = 0x00FEDCBAu;
    img->ReleaseSurfaceBits();
    const std::uint32_t* bits = img->GetPixels();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFF123456u);
    EXPECT_EQ(bits[1], 0xFFFEDCBAu);
}

TEST_F(SurfaceImage, FailedLocksDrawNothingAndLeaveThePicture) {
    using platform::scripted::DisplayCall;
    MakeDisplay(32);
    auto img = Solid(4, 4, 0xFF102030u);
    ASSERT_TRUE(img->CreateSurface());
    img->DropMemoryData();  // the surface holds the only picture
    auto sprite = Solid(1, 1, 0xFFFFFFFFu);
    // The destination is a memory image cleared to 0, so anything the unreadable source managed to
    // write would show in its first word.
    Kavo::MemoryImage dest(nullptr);
    dest.SetSize(4, 4);
    dest.ClearPixels();

    // From here Lock fails with DDERR_SURFACEBUSY, so read-back returns null and each draw must
    // give up without touching the surface.
    platform::scripted::fail_display_call(DisplayCall::Lock, platform::DDERR_SURFACEBUSY, 100);
    EXPECT_EQ(img->GetPixels(), nullptr);
    img->FillRect(Rect(0, 0, 2, 2), Color(255, 255, 255), 0);
    img->DrawLine(0, 0, 3, 2, Color(255, 255, 255), 0);
    img->BlitImage(sprite.get(), 1, 1, Rect(0, 0, 1, 1), Color::White, 0);
    dest.BlitImage(img.get(), 0, 0, Rect(0, 0, 4, 4), Color::White, 0);  // a source that cannot be read
    auto fresh = Solid(2, 2);
    // A surface made while locks fail is not kept.
    EXPECT_FALSE(fresh->CreateSurface()) << "made, but not lockable";
    EXPECT_EQ(fresh->mSurface, nullptr);
    platform::scripted::clear_display_failures();

    // After the failures are cleared, nothing has reached either image: dest still holds 0 and img
    // still reads 0x102030 everywhere.
    EXPECT_EQ(dest.GetPixels()[0], 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(At(*img, x, y), 0x102030u) << x << "," << y;
}

// A surface made elsewhere and attached to the image is treated as the picture: draws done in
// memory are written back into it, and none of the drop calls discards it.
TEST_F(SurfaceImage, AttachedSurfaceKeepsSoftwareDrawsAndIsNeverDropped) {
    MakeDisplay(32);
    platform::SurfaceDesc desc;
    desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
    desc.caps.caps = platform::DDSCAPS_SYSTEMMEMORY;
    desc.width = 4;
    desc.height = 3;
    platform::IDirectDrawSurface* surface = nullptr;
    ASSERT_EQ(display->CreateSurface(desc, &surface), platform::DD_OK);
    DDImage screen(display.get());
    screen.AttachSurface(surface);
    // The test drops its own reference right after attaching; the image goes on drawing to the
    // same surface.
    surface->Release();
    EXPECT_EQ(screen.Width(), 4);
    EXPECT_EQ(screen.Height(), 3);

    auto sprite = Solid(1, 1, 0xFF123456u);
    // Outside a lock the memory draw reaches the surface at once.
    screen.BlitImage(sprite.get(), 2, 1, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_EQ(screen.mSurface, surface);
    EXPECT_EQ(At(screen, 2, 1), 0x123456u) << "the memory draw went back into the surface";
    screen.DropAllCaches();
    screen.DropDisplayFormatData();
    screen.DiscardSurface();
    EXPECT_EQ(screen.mSurface, surface);
    EXPECT_EQ(At(screen, 2, 1), 0x123456u);

    // Inside a lock (a paint) the draws collect in memory, fills too, and go
    // into the surface once when the lock ends.
    ASSERT_TRUE(screen.AcquireSurfaceBits());
    screen.BlitImage(sprite.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 0);
    screen.FillRect(Rect(1, 0, 1, 1), Color(255, 255, 255), 0);
    screen.BlitImage(sprite.get(), 3, 2, Rect(0, 0, 1, 1), Color::White, 0);
    EXPECT_TRUE(screen.mUploadPending);
    // The locked surface still shows black at (0, 0) while the draws wait in memory.
    const auto* row0 = static_cast<const std::uint32_t*>(screen.mLockedDesc.surface);
    EXPECT_EQ(row0[0] & 0xFFFFFFu, 0u) << "not written back yet";
    screen.ReleaseSurfaceBits();
    EXPECT_FALSE(screen.mUploadPending);
    EXPECT_EQ(screen.mBits, nullptr) << "between paints the surface is the picture";
    EXPECT_EQ(At(screen, 0, 0), 0x123456u);
    EXPECT_EQ(At(screen, 1, 0), 0xFFFFFFu);
    EXPECT_EQ(At(screen, 3, 2), 0x123456u);
    EXPECT_EQ(At(screen, 2, 1), 0x123456u);

    // A writer that takes the surface itself finds the pending draws in it.
    ASSERT_TRUE(screen.AcquireSurfaceBits());
    screen.BlitImage(sprite.get(), 0, 1, Rect(0, 0, 1, 1), Color::White, 0);
    // EnsureSurface writes the pending draws into the surface before handing it out, while the
    // lock stays held.
    ASSERT_EQ(screen.EnsureSurface(), surface);
    EXPECT_FALSE(screen.mUploadPending);
    const auto* row1 = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(screen.mLockedDesc.surface) + screen.mLockedDesc.pitch);
    EXPECT_EQ(row1[0] & 0xFFFFFFu, 0x123456u);
    screen.ReleaseSurfaceBits();
}

}  // namespace
