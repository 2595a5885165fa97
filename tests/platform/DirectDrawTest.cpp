/*
 * Tests the scripted display API on several fronts: surface creation and pixel formats, Lock, Blt
 * and BltFast with stretching, overlap, colour keys and format conversion, and flip chains and
 * clippers. It also covers beam timing on the virtual clock, video memory accounting, injected
 * failures, lost surfaces and palettes. The Display fixture activates scripted mode, creates and
 * shows a small popup window, and creates a DirectDraw object in normal cooperative mode. Every
 * surface recorded in made is released in TearDown before the DirectDraw object, and then scripted
 * mode is turned off. The ps helpers read back presented frames, set the desktop and inject
 * failures.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/DirectDraw.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Window.h"

using namespace platform;
namespace ps = platform::scripted;

namespace {

// Window procedure that hands every message to the default handler.
LResult Quiet(Window* w, std::uint32_t m, WParam wp, LParam lp) { return DefWindowProc(w, m, wp, lp); }

struct FormatCase {
  const char* name;
  std::uint32_t bits, r, g, b;
  int r_shift, g_shift, b_shift, r_bits, g_bits, b_bits;
};

// How the display derives shifts and bit counts from the masks.
int Shift(std::uint32_t mask) {
  // Counts trailing zero bits: 0xF800 gives 11, and a zero mask gives 32.
  int s = 0;
  while (s < 32 && !((mask >> s) & 1u)) ++s;
  return s;
}
// Span from the lowest to the highest set bit, gaps included: 0x07E0 gives 6 (bits 5 to 10),
// 0xF0F0 gives 12, and a zero mask gives 0 because the loop never runs.
int Bits(std::uint32_t mask) {
  const int s = Shift(mask);
  int n = 0;
  for (int t = 0; s + t < 32; ++t)
    if ((mask >> (s + t)) != 0) n = t + 1;
  return n;
}

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    ps::activate();
    WindowClass wc;
    wc.name = "MainWindow";
    wc.proc = &Quiet;
    RegisterClass(wc);
    window = CreateWindowEx(0, "MainWindow", L"t", WS_POPUP | WS_CAPTION, 10, 20, 4, 2, nullptr);
    ShowWindow(window, SW_SHOW);
    void* out = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
    dd = static_cast<DirectDraw*>(out);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  }
  void TearDown() override {
    // Surfaces go first, while the DirectDraw object that created them is still held.
    for (DirectDrawSurface* s : made) s->Release();
    if (dd) dd->Release();
    ps::deactivate();
  }

  // Creates an offscreen surface, in system memory by default. The pixel-format flag is set only
  // when a format is passed; without it the surface takes the primary's format. Each surface
  // created is recorded for TearDown, and a failed creation is reported and returns null.
  DirectDrawSurface* Make(std::uint32_t w, std::uint32_t h, const PixelFormat* format = nullptr,
                          std::uint32_t caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY) {
    SurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (format ? DDSD_PIXELFORMAT : 0u);
    d.width = w;
    d.height = h;
    d.caps.caps = caps;
    if (format) d.pixelFormat = *format;
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    if (s) made.push_back(s);
    return s;
  }

  // No size is given, so the primary's size comes from the desktop or the display mode. The
  // back-buffer flag is set only for a non-zero count.
  DirectDrawSurface* Primary(std::uint32_t caps = 0, std::uint32_t back_buffers = 0) {
    SurfaceDesc d;
    d.flags = DDSD_CAPS | (back_buffers ? DDSD_BACKBUFFERCOUNT : 0u);
    d.caps.caps = DDSCAPS_PRIMARYSURFACE | caps;
    d.backBufferCount = back_buffers;
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    if (s) made.push_back(s);
    return s;
  }

  // Reads row by row, stepping by pitch because rows may be padded, and assumes 32-bit pixels. The
  // result holds width * height values in row order.
  static std::vector<std::uint32_t> Pixels32(DirectDrawSurface* s) {
    SurfaceDesc d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<std::uint32_t> out;
    for (std::uint32_t y = 0; y < d.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(d.surface) + y * static_cast<std::uint32_t>(d.pitch));
      out.insert(out.end(), row, row + d.width);
    }
    s->Unlock(nullptr);
    return out;
  }

  // px must hold width * height values in row order.
  static void Fill32(DirectDrawSurface* s, const std::vector<std::uint32_t>& px) {
    SurfaceDesc d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < d.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(d.surface) + y * static_cast<std::uint32_t>(d.pitch));
      for (std::uint32_t x = 0; x < d.width; ++x) row[x] = px[i++];
    }
    s->Unlock(nullptr);
  }

  // XRGB with red highest; the top byte is unused.
  static PixelFormat Format32() {
    PixelFormat f;
    f.flags = DDPF_RGB;
    f.rgbBitCount = 32;
    f.rBitMask = 0xFF0000;
    f.gBitMask = 0xFF00;
    f.bBitMask = 0xFF;
    return f;
  }

  Window* window = nullptr;
  DirectDraw* dd = nullptr;
  std::vector<DirectDrawSurface*> made;
};

}  // namespace

TEST_F(Display, EachFormatDescribesItsMasksShiftsAndBitCounts) {
  const FormatCase cases[] = {
      {"XRGB red high", 32, 0xFF0000, 0x00FF00, 0x0000FF, 16, 8, 0, 8, 8, 8},
      {"XRGB blue high", 32, 0x0000FF, 0x00FF00, 0xFF0000, 0, 8, 16, 8, 8, 8},
      {"RGB565", 16, 0xF800, 0x07E0, 0x001F, 11, 5, 0, 5, 6, 5},
      {"RGB555", 16, 0x7C00, 0x03E0, 0x001F, 10, 5, 0, 5, 5, 5},
      {"24-bit", 24, 0xFF0000, 0x00FF00, 0x0000FF, 16, 8, 0, 8, 8, 8},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    PixelFormat f;
    f.flags = DDPF_RGB;
    f.rgbBitCount = c.bits;
    f.rBitMask = c.r;
    f.gBitMask = c.g;
    f.bBitMask = c.b;
    DirectDrawSurface* s = Make(3, 2, &f);
    ASSERT_NE(s, nullptr);
    SurfaceDesc d;
    ASSERT_EQ(s->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.pixelFormat.rgbBitCount, c.bits);
    EXPECT_EQ(d.pixelFormat.rBitMask, c.r);
    EXPECT_EQ(d.pixelFormat.gBitMask, c.g);
    EXPECT_EQ(d.pixelFormat.bBitMask, c.b);
    // For three 24-bit pixels the row needs 9 bytes, and being a multiple of 4, the pitch is at
    // least 12.
    EXPECT_GE(static_cast<std::uint32_t>(d.pitch), 3 * c.bits / 8);
    EXPECT_EQ(d.pitch % 4, 0);
    EXPECT_EQ(Shift(c.r), c.r_shift);
    EXPECT_EQ(Shift(c.g), c.g_shift);
    EXPECT_EQ(Shift(c.b), c.b_shift);
    EXPECT_EQ(Bits(c.r), c.r_bits);
    EXPECT_EQ(Bits(c.g), c.g_bits);
    EXPECT_EQ(Bits(c.b), c.b_bits);
  }
  // A green mask with a gap (0xF0F0) is refused with DDERR_INVALIDPIXELFORMAT and leaves the out
  // pointer null.
  PixelFormat odd = Format32();
  odd.gBitMask = 0xF0F0;
  SurfaceDesc d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.width = d.height = 2;
  d.caps.caps = DDSCAPS_OFFSCREENPLAIN;
  d.pixelFormat = odd;
  DirectDrawSurface* s = nullptr;
  EXPECT_EQ(dd->CreateSurface(&d, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
  EXPECT_EQ(s, nullptr);
}

TEST_F(Display, PrimaryFollowsTheDesktopFormat) {
  struct Case {
    int bpp;
    bool blue_high;
    std::uint32_t bits, r;
  } cases[] = {{32, false, 32, 0xFF0000}, {32, true, 32, 0xFF}, {16, false, 16, 0xF800}, {24, false, 24, 0xFF0000}};
  for (const Case& c : cases) {
    // blue_high swaps the channels, so the 32-bit primary's red mask becomes 0xFF.
    ps::set_desktop(640, 480, c.bpp, 60, c.blue_high);
    DirectDrawSurface* p = Primary();
    ASSERT_NE(p, nullptr);
    SurfaceDesc d;
    p->GetSurfaceDesc(&d);
    EXPECT_EQ(d.width, 640u);
    EXPECT_EQ(d.height, 480u);
    EXPECT_EQ(d.pixelFormat.rgbBitCount, c.bits);
    EXPECT_EQ(d.pixelFormat.rBitMask, c.r);
    // A surface without a format of its own takes the primary's.
    DirectDrawSurface* plain = Make(2, 2);
    SurfaceDesc pd;
    plain->GetSurfaceDesc(&pd);
    EXPECT_EQ(pd.pixelFormat.rgbBitCount, c.bits);
    // Each surface is popped from made before its Release, so TearDown does not release it again;
    // plain was pushed last, so it is popped first.
    made.pop_back();
    plain->Release();
    made.pop_back();
    p->Release();
  }
}

// Null rectangles mean the whole surface. Each destination x reads source x * srcWidth / dstWidth:
// widening 2 to 4 reads 0, 0, 1, 1, and narrowing 4 to 2 reads columns 0 and 2, giving 1 and 3.
TEST_F(Display, BltStretchesByNearestPixel) {
  const PixelFormat f = Format32();
  DirectDrawSurface* two = Make(2, 1, &f);
  DirectDrawSurface* four = Make(4, 1, &f);
  Fill32(two, {0x111111, 0x222222});
  const Rect all{0, 0, 4, 1};
  ASSERT_EQ(four->Blt(&all, two, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels32(four), (std::vector<std::uint32_t>{0x111111, 0x111111, 0x222222, 0x222222}));
  Fill32(four, {1, 2, 3, 4});
  ASSERT_EQ(two->Blt(nullptr, four, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels32(two), (std::vector<std::uint32_t>{1, 3}));
}

TEST_F(Display, SourceColourKeySkipsKeyPixels) {
  const PixelFormat f = Format32();
  DirectDrawSurface* src = Make(3, 1, &f);
  DirectDrawSurface* dst = Make(3, 1, &f);
  Fill32(src, {0xFF00FF, 0x123456, 0xFF00FF});
  Fill32(dst, {7, 7, 7});
  const ColorKey key{0xFF00FF, 0xFF00FF};
  ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  EXPECT_EQ(Pixels32(dst), (std::vector<std::uint32_t>{7, 0x123456, 7}));
  // Without the flag the key pixels are copied too.
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels32(dst), (std::vector<std::uint32_t>{0xFF00FF, 0x123456, 0xFF00FF}));
  // An override key in the effects replaces the surface's.
  Fill32(dst, {7, 7, 7});
  BltFx fx;
  fx.srcKeyOverride = ColorKey{0x123456, 0x123456};
  // The override key 0x123456 skips the middle pixel and copies the magenta ones this time.
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRCOVERRIDE, &fx), DD_OK);
  EXPECT_EQ(Pixels32(dst), (std::vector<std::uint32_t>{0xFF00FF, 7, 0xFF00FF}));
  // The unused top byte of a 32-bit pixel plays no part in the comparison.
  Fill32(src, {0xFFFF00FF, 0xFF123456, 0x00FF00FF});
  Fill32(dst, {7, 7, 7});
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  EXPECT_EQ(Pixels32(dst), (std::vector<std::uint32_t>{7, 0xFF123456, 7}));
}

// Every case fails with DDERR_INVALIDRECT and leaves the destination all 9, so nothing is written
// before the check. Here "empty" means left equals right, and "inverted" means left is greater
// than right.
TEST_F(Display, BltRectanglesCrossingAnEdgeFailAndChangeNothing) {
  const PixelFormat f = Format32();
  DirectDrawSurface* src = Make(4, 4, &f);
  DirectDrawSurface* dst = Make(4, 4, &f);
  Fill32(dst, std::vector<std::uint32_t>(16, 9));
  const Rect ok{0, 0, 2, 2};
  struct Case {
    const char* name;
    Rect dst, src;
  } cases[] = {
      {"destination right edge", {3, 0, 5, 2}, ok},
      {"destination negative", {-1, 0, 1, 2}, ok},
      {"source bottom edge", ok, {0, 3, 2, 5}},
      {"empty destination", {1, 1, 1, 3}, ok},
      {"inverted source", ok, {2, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dst->Blt(&c.dst, src, &c.src, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  }
  EXPECT_EQ(Pixels32(dst), std::vector<std::uint32_t>(16, 9));
  // A 2 x 2 source placed at (3, 3) would reach (5, 5) on a 4 x 4 surface.
  EXPECT_EQ(dst->BltFast(3, 3, src, &ok, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
}

// Shifting a row right by one within the same surface gives 1 1 2 3 only because all source pixels
// are read before any is written; a plain left-to-right copy would smear it into 1 1 1 1.
TEST_F(Display, UnstretchedCopiesMoveRectanglesAndOverlapsReadTheSourceFirst) {
  const PixelFormat f = Format32();
  DirectDrawSurface* s = Make(4, 2, &f);
  Fill32(s, {1, 2, 3, 4, 5, 6, 7, 8});
  const Rect src{0, 0, 3, 2}, dst{1, 0, 4, 2};
  ASSERT_EQ(s->Blt(&dst, s, &src, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels32(s), (std::vector<std::uint32_t>{1, 1, 2, 3, 5, 5, 6, 7}));
  DirectDrawSurface* t = Make(2, 1, &f);
  const Rect one{2, 1, 4, 2};
  // Source rect {2, 1, 4, 2} is row 1, columns 2 and 3, which hold 6 and 7.
  ASSERT_EQ(t->BltFast(0, 0, s, &one, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixels32(t), (std::vector<std::uint32_t>{6, 7}));
}

// Full red 0xFF0000 maps to the 5-bit red field 0xF800, and full green maps to the 6-bit field
// 0x07E0.
TEST_F(Display, BltConvertsBetweenFormats) {
  PixelFormat f565;
  f565.flags = DDPF_RGB;
  f565.rgbBitCount = 16;
  f565.rBitMask = 0xF800;
  f565.gBitMask = 0x07E0;
  f565.bBitMask = 0x001F;
  const PixelFormat f32 = Format32();
  DirectDrawSurface* src = Make(2, 1, &f32);
  DirectDrawSurface* dst = Make(2, 1, &f565);
  Fill32(src, {0xFF0000, 0x00FF00});
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  SurfaceDesc d;
  ASSERT_EQ(dst->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  const auto* px = static_cast<const std::uint16_t*>(d.surface);
  EXPECT_EQ(px[0], 0xF800);
  EXPECT_EQ(px[1], 0x07E0);
  dst->Unlock(nullptr);
}

TEST_F(Display, InjectedFailuresReturnTheirCodeThenCallsWorkAgain) {
  DirectDrawSurface* s = Make(2, 2);
  SurfaceDesc d;
  // Judging by the calls below, the third argument is how many calls fail and the fourth how many
  // pass first. Here the first lock passes, the second fails, and the third works again.
  ps::fail_display_call(ps::DisplayCall::Lock, DDERR_SURFACELOST, 1, 1);
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);  // skipped once
  s->Unlock(nullptr);
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  s->Unlock(nullptr);

  ps::fail_display_call(ps::DisplayCall::DirectDrawCreateEx, DDERR_NODIRECTDRAWHW);
  void* out = nullptr;
  // A failed create leaves the out pointer null.
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DDERR_NODIRECTDRAWHW);
  EXPECT_EQ(out, nullptr);
  // Set to fail twice, but clear_display_failures drops the second failure before it is used.
  ps::fail_display_call(ps::DisplayCall::CreateSurface, DDERR_OUTOFMEMORY, 2);
  SurfaceDesc desc;
  desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.width = desc.height = 1;
  DirectDrawSurface* none = nullptr;
  EXPECT_EQ(dd->CreateSurface(&desc, &none, nullptr), DDERR_OUTOFMEMORY);
  ps::clear_display_failures();
  EXPECT_EQ(dd->CreateSurface(&desc, &none, nullptr), DD_OK);
  // Created directly rather than through Make, so it is not in made and is released here.
  none->Release();
}

// 5 pixels of 4 bytes give a pitch of 20 with no padding. While locked, a second Lock and a Blt
// both return DDERR_SURFACEBUSY, and a second Unlock returns DDERR_NOTLOCKED.
TEST_F(Display, LockGivesAddressPitchAndRefusesASecondLock) {
  const PixelFormat f = Format32();
  DirectDrawSurface* s = Make(5, 3, &f);
  SurfaceDesc whole, part;
  ASSERT_EQ(s->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(whole.width, 5u);
  EXPECT_EQ(whole.pitch, 20);
  EXPECT_EQ(s->Lock(nullptr, &part, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  const Rect r{2, 1, 4, 3};
  ASSERT_EQ(s->Lock(&r, &part, DDLOCK_WAIT, nullptr), DD_OK);
  // A rectangle lock points into the same memory at the rectangle's corner: row 1 * 20 + column 2
  // * 4 = 28 bytes in.
  EXPECT_EQ(static_cast<std::uint8_t*>(part.surface) - static_cast<std::uint8_t*>(whole.surface), 1 * 20 + 2 * 4);
  s->Unlock(nullptr);
}

TEST_F(Display, FullScreenFlipChainSwapsPicturesAndShowsRgb565Converted) {
  // The display mode can be set only in exclusive mode, and 24 bits is refused as a mode, while 16
  // gives RGB565 buffers.
  ASSERT_EQ(dd->SetDisplayMode(2, 1, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(2, 1, 24, 0, 0), DDERR_INVALIDMODE);
  ASSERT_EQ(dd->SetDisplayMode(2, 1, 16, 0, 0), DD_OK);
  DirectDrawSurface* front = Primary(DDSCAPS_FLIP | DDSCAPS_COMPLEX, 1);
  ASSERT_NE(front, nullptr);
  SurfaceCaps caps;
  caps.caps = DDSCAPS_BACKBUFFER;
  DirectDrawSurface* back = nullptr;
  ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
  // The back buffer is added to made so TearDown releases it.
  made.push_back(back);
  SurfaceDesc fd, bd;
  ASSERT_EQ(front->Lock(nullptr, &fd, DDLOCK_WAIT, nullptr), DD_OK);
  void* front_before = fd.surface;
  front->Unlock(nullptr);
  ASSERT_EQ(back->Lock(nullptr, &bd, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(bd.pixelFormat.rBitMask, 0xF800u);
  auto* px = static_cast<std::uint16_t*>(bd.surface);
  px[0] = 0xF800;  // red
  px[1] = 0x001F;  // blue
  back->Unlock(nullptr);
  const int frames = ps::presented_frames();
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(ps::presented_frames(), frames + 1);
  int w = 0, h = 0;
  // Presented frames are 0xRRGGBB values: RGB565 red 0xF800 widens to 0xFF0000, and blue 0x001F
  // widens to 0x0000FF.
  EXPECT_EQ(ps::last_presented_frame(&w, &h), (std::vector<std::uint32_t>{0xFF0000, 0x0000FF}));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  ASSERT_EQ(front->Lock(nullptr, &fd, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_NE(fd.surface, front_before);  // the address may change between locks
  // After the flip, the front holds what was drawn into the back.
  EXPECT_EQ(static_cast<std::uint16_t*>(fd.surface)[0], 0xF800);
  front->Unlock(nullptr);
  // Only the front of the chain can flip.
  EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
}

TEST_F(Display, InFullScreenTheClipperCoversTheWholeDisplay) {
  // The window was made 4 x 2; the display mode is larger.
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(8, 4, 32, 0, 0), DD_OK);
  DirectDrawSurface* front = Primary(DDSCAPS_FLIP | DDSCAPS_COMPLEX, 1);
  DirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
  ASSERT_EQ(front->SetClipper(clipper), DD_OK);
  clipper->Release();
  const PixelFormat f = Format32();
  DirectDrawSurface* mark = Make(2, 2, &f);
  Fill32(mark, {1, 2, 3, 4});
  const Rect corner{6, 2, 8, 4};  // beyond the window's own size
  ASSERT_EQ(front->Blt(&corner, mark, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  const std::vector<std::uint32_t> px = Pixels32(front);
  ASSERT_EQ(px.size(), 32u);
  // Indexing is y * 8 + x: (6, 2) holds 1 and (7, 3) holds 4, both outside the 4 x 2 window but
  // inside the 8 x 4 mode.
  EXPECT_EQ(px[2 * 8 + 6], 1u);
  EXPECT_EQ(px[3 * 8 + 7], 4u);
}

TEST_F(Display, WindowedPrimaryShowsTheClientAreaAndClipsToTheWindow) {
  DirectDrawSurface* primary = Primary();
  DirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
  clipper->Release();  // the primary keeps it
  const PixelFormat f = Format32();
  DirectDrawSurface* draw = Make(4, 2, &f);
  Fill32(draw, {1, 2, 3, 4, 5, 6, 7, 8});
  Point origin{0, 0};
  ClientToScreen(window, &origin);
  const Rect on_screen{origin.x, origin.y, origin.x + 4, origin.y + 2};
  ASSERT_EQ(primary->Blt(&on_screen, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  int w = 0, h = 0;
  // The presented frame is the window's client area, taken from screen coordinates.
  EXPECT_EQ(ps::last_presented_frame(&w, &h), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  // Partly outside the window: clipped, not refused; the client area shows
  // the visible part of the stretched source.
  const Rect wider{origin.x - 4, origin.y, origin.x + 4, origin.y + 2};
  ASSERT_EQ(primary->Blt(&wider, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // The 8-wide destination maps each source pixel to 2 columns. The visible right half covers
  // source columns 2 and 3, giving 3, 3, 4, 4 and 7, 7, 8, 8.
  EXPECT_EQ(ps::last_presented_frame(&w, &h), (std::vector<std::uint32_t>{3, 3, 4, 4, 7, 7, 8, 8}));
  // A destination spanning the whole coordinate range: the window shows the
  // middle of the source, and nothing overflows on the way.
  const Rect vast{INT32_MIN, origin.y, INT32_MAX, origin.y + 2};
  ASSERT_EQ(primary->Blt(&vast, draw, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // The window sits at the middle of the range, which maps to source column 2, so every column
  // shows 3 on row 0 and 7 on row 1.
  EXPECT_EQ(ps::last_presented_frame(&w, &h), (std::vector<std::uint32_t>{3, 3, 3, 3, 7, 7, 7, 7}));
  const Rect bad_source{INT32_MIN, 0, INT32_MAX, 1};
  // Unlike a destination, a source rectangle outside its surface is refused rather than clipped.
  EXPECT_EQ(primary->BltFast(0, 0, draw, &bad_source, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
}

// A colour fill with a null source runs on another thread but is not presented there; the frame
// appears only when the main thread pumps messages with PeekMessage.
TEST_F(Display, DrawingOnThePrimaryFromAnotherThreadShowsAtTheNextPump) {
  DirectDrawSurface* primary = Primary();
  const int frames = ps::presented_frames();
  std::thread([primary] {
    BltFx fx;
    fx.fillColor = 0x00ABCDEF;
    primary->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }).join();
  EXPECT_EQ(ps::presented_frames(), frames);
  Message m;
  PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(ps::presented_frames(), frames + 1);
  int w = 0, h = 0;
  EXPECT_EQ(ps::last_presented_frame(&w, &h)[0], 0xABCDEFu);
}

TEST_F(Display, BeamFollowsTheRefreshPeriodOnTheVirtualClock) {
  ps::set_desktop(1024, 768, 32, 50, false);  // 20 ms period, 768 + 32 lines
  ps::use_virtual_clock(0);
  std::uint32_t hz = 0;
  ASSERT_EQ(dd->GetMonitorFrequency(&hz), DD_OK);
  EXPECT_EQ(hz, 50u);
  // Each poll costs 20 us (0.8 lines here); positions are read after it.
  std::uint32_t line = 99;
  ASSERT_EQ(dd->GetScanLine(&line), DD_OK);
  EXPECT_EQ(line, 0u);
  // Resetting to 0 cancels the 20 us cost of the first poll, so each later poll lands on a whole
  // time.
  ps::use_virtual_clock(0);
  ps::advance_ns(10000000 - 20000);
  ASSERT_EQ(dd->GetScanLine(&line), DD_OK);  // at 10 ms
  EXPECT_EQ(line, 400u);
  ps::advance_ns(9000000 - 20000);
  ASSERT_EQ(dd->GetScanLine(&line), DD_OK);  // at 19 ms
  EXPECT_EQ(line, 760u);
  ps::advance_ns(500000 - 20000);
  EXPECT_EQ(dd->GetScanLine(&line), DDERR_VERTICALBLANKINPROGRESS);  // 19.5 ms, line 780
  int blank = 0;
  dd->GetVerticalBlankStatus(&blank);
  EXPECT_EQ(blank, 1);
  // Waiting for the next blank from the top of the frame sleeps to its start.
  ps::advance_ms(1);  // about 20.5 ms
  // From about 20.5 ms, the next blank starts at 20 + 768 / 40 = 39.2 ms, which keeps the counter
  // under 40 ms.
  ASSERT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
  EXPECT_EQ(dd->GetScanLine(&line), DDERR_VERTICALBLANKINPROGRESS);
  EXPECT_LT(QueryPerformanceCounter(), 40000000);
  // A loop waiting for the beam to pass a line ends on the frozen clock too.
  int polls = 0;
  do {
    ++polls;
  } while (dd->GetScanLine(&line) != DD_OK || line < 300);
  EXPECT_LT(polls, 2000);

  // A refresh rate of 0 makes GetMonitorFrequency return DDERR_UNSUPPORTED.
  ps::set_desktop(1024, 768, 32, 0, false);
  EXPECT_EQ(dd->GetMonitorFrequency(&hz), DDERR_UNSUPPORTED);
}

TEST_F(Display, VideoMemoryAccountingAndIdentity) {
  ps::set_video_memory(1024 * 1024);
  SurfaceCaps vc;
  vc.caps = DDSCAPS_VIDEOMEMORY;
  std::uint32_t total = 0, free = 0;
  ASSERT_EQ(dd->GetAvailableVidMem(&vc, &total, &free), DD_OK);
  EXPECT_EQ(total, 1024u * 1024u);
  EXPECT_EQ(free, total);
  const PixelFormat f = Format32();
  Make(256, 256, &f, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
  dd->GetAvailableVidMem(&vc, &total, &free);
  // A 256 x 256 surface of 4-byte pixels takes 262144 bytes.
  EXPECT_EQ(free, 1024u * 1024u - 256u * 256u * 4u);
  SurfaceDesc big;
  big.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  big.width = big.height = 512;
  big.pixelFormat = f;
  big.caps.caps = DDSCAPS_VIDEOMEMORY;
  DirectDrawSurface* none = nullptr;
  // 512 * 512 * 4 = 1048576 bytes exceeds the 786432 left, so creation fails with
  // DDERR_OUTOFVIDEOMEMORY.
  EXPECT_EQ(dd->CreateSurface(&big, &none, nullptr), DDERR_OUTOFVIDEOMEMORY);
  DeviceIdentifier id;
  ASSERT_EQ(dd->GetDeviceIdentifier(&id, 0), DD_OK);
  EXPECT_GT(std::strlen(id.description), 0u);
}

TEST_F(Display, LostSurfacesFailUntilRestored) {
  const PixelFormat f = Format32();
  DirectDrawSurface* a = Make(2, 2, &f);
  DirectDrawSurface* b = Make(2, 2, &f);
  // Until RestoreAllSurfaces, IsLost, Blt and Lock on a lost surface all return DDERR_SURFACELOST.
  ps::lose_all_surfaces();
  EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  SurfaceDesc d;
  EXPECT_EQ(a->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(dd->RestoreAllSurfaces(), DD_OK);
  EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

// Each 8-bit index converts through its palette entry's red, green and blue to 0xRRGGBB: entry 1
// gives 0x102030, and entry 2 gives 0xFF0080.
TEST_F(Display, PaletteIndexedSurfacesConvertThroughTheirPalette) {
  PixelFormat p8;
  p8.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  p8.rgbBitCount = 8;
  DirectDrawSurface* src = Make(2, 1, &p8);
  PaletteEntry entries[256];
  entries[1] = PaletteEntry{0x10, 0x20, 0x30, 0};
  entries[2] = PaletteEntry{0xFF, 0x00, 0x80, 0};
  DirectDrawPalette* pal = nullptr;
  ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pal, nullptr), DD_OK);
  ASSERT_EQ(src->SetPalette(pal), DD_OK);
  pal->Release();
  SurfaceDesc d;
  ASSERT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  static_cast<std::uint8_t*>(d.surface)[0] = 1;
  static_cast<std::uint8_t*>(d.surface)[1] = 2;
  src->Unlock(nullptr);
  const PixelFormat f = Format32();
  DirectDrawSurface* dst = Make(2, 1, &f);
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels32(dst), (std::vector<std::uint32_t>{0x102030, 0xFF0080}));
  DirectDrawPalette* held = nullptr;
  ASSERT_EQ(src->GetPalette(&held), DD_OK);
  // A 32-bit surface takes no palette and returns DDERR_NOTPALETTIZED.
  EXPECT_EQ(dst->SetPalette(held), DDERR_NOTPALETTIZED);
  held->Release();
}
