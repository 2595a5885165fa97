// The SDL implementation shows the primary surface in the window: a known
// pattern drawn through the display calls is read back from the renderer.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/DirectDraw.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Window.h"
#include "platform/detail/SdlAccess.h"

using namespace platform;

namespace {

LResult Quiet(Window* w, std::uint32_t m, WParam wp, LParam lp) { return DefWindowProc(w, m, wp, lp); }

std::uint32_t Pattern(int x, int y) {
  return (static_cast<std::uint32_t>(x * 255 / 799) << 16) |
         (static_cast<std::uint32_t>(y * 255 / 599) << 8) | static_cast<std::uint32_t>((x ^ y) & 0xFF);
}

void PumpAll() {
  Message m;
  for (int i = 0; i < 50; ++i) {
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(m);
    SDL_Delay(2);
  }
}

// Reads the whole output and checks that each logical pixel of the pattern
// covers a scale x scale block.
void ExpectPattern(SDL_Renderer* r, int scale) {
  int w = 0, h = 0;
  ASSERT_EQ(SDL_GetRendererOutputSize(r, &w, &h), 0);
  ASSERT_EQ(w, 800 * scale);
  ASSERT_EQ(h, 600 * scale);
  // Read in output pixels, independent of the logical size.
  SDL_RenderSetLogicalSize(r, 0, 0);
  SDL_RenderSetScale(r, 1.0f, 1.0f);
  SDL_RenderSetViewport(r, nullptr);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4), 0)
      << SDL_GetError();
  int wrong = 0;
  for (int y = 0; y < h && wrong < 5; ++y)
    for (int x = 0; x < w && wrong < 5; ++x) {
      const std::uint32_t got = px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] & 0xFFFFFFu;
      const std::uint32_t want = Pattern(x / scale, y / scale);
      if (got != want) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << " not " << want;
        ++wrong;
      }
    }
  SDL_RenderSetLogicalSize(r, 800, 600);
}

// One run of the check under the named video driver (noted and passed over
// when this SDL lacks the driver).
void PresentUnder(const char* driver) {
  SCOPED_TRACE(driver);
  const char* before = std::getenv("SDL_VIDEODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_VIDEODRIVER", driver, 1);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  // No GL framebuffer behind the window: the software renderer reads back
  // exactly what it drew.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  scripted::deactivate();
  struct Restore {
    std::string value;
    bool had;
    ~Restore() {
      ShutdownPlatform();
      if (had) setenv("SDL_VIDEODRIVER", value.c_str(), 1);
      else unsetenv("SDL_VIDEODRIVER");
    }
  } restore{saved, before != nullptr};
  if (!SdlVideoAvailable()) {
    std::printf("video driver %s not available: %s\n", driver, SDL_GetError());
    return;
  }
  WindowClass wc;
  wc.name = "PresentWindow";
  wc.proc = &Quiet;
  RegisterClass(wc);
  Window* window = CreateWindowEx(0, "PresentWindow", L"present", WS_POPUP | WS_CAPTION, 0, 0, 800, 600, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  PumpAll();

  void* out = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, &out, IID_IDirectDraw7, nullptr), DD_OK);
  auto* dd = static_cast<DirectDraw*>(out);
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  SurfaceDesc pd;
  pd.flags = DDSD_CAPS;
  pd.caps.caps = DDSCAPS_PRIMARYSURFACE;
  DirectDrawSurface* primary = nullptr;
  ASSERT_EQ(dd->CreateSurface(&pd, &primary, nullptr), DD_OK);
  SurfaceDesc dsd;
  dsd.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  dsd.width = 800;
  dsd.height = 600;
  dsd.caps.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  dsd.pixelFormat.flags = DDPF_RGB;
  dsd.pixelFormat.rgbBitCount = 32;
  dsd.pixelFormat.rBitMask = 0xFF0000;
  dsd.pixelFormat.gBitMask = 0xFF00;
  dsd.pixelFormat.bBitMask = 0xFF;
  DirectDrawSurface* draw = nullptr;
  ASSERT_EQ(dd->CreateSurface(&dsd, &draw, nullptr), DD_OK);
  SurfaceDesc lock;
  ASSERT_EQ(draw->Lock(nullptr, &lock, DDLOCK_WAIT, nullptr), DD_OK);
  for (int y = 0; y < 600; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lock.surface) + y * lock.pitch);
    for (int x = 0; x < 800; ++x) row[x] = Pattern(x, y);
  }
  draw->Unlock(nullptr);

  auto present = [&] {
    Point o{0, 0};
    ClientToScreen(window, &o);
    const Rect dst{o.x, o.y, o.x + 800, o.y + 600};
    return primary->Blt(&dst, draw, nullptr, DDBLT_WAIT, nullptr);
  };
  ASSERT_EQ(present(), DD_OK);
  SDL_Renderer* r = detail::sdl_renderer_of(window);
  ASSERT_NE(r, nullptr) << SDL_GetError();
  ExpectPattern(r, 1);

  ASSERT_TRUE(detail::sdl_resize_output(window, 1600, 1200));
  PumpAll();
  ASSERT_EQ(present(), DD_OK);
  r = detail::sdl_renderer_of(window);  // made again for the new size
  ASSERT_NE(r, nullptr);
  ExpectPattern(r, 2);

  draw->Release();
  primary->Release();
  dd->Release();
}

}  // namespace

// The offscreen driver is the one the program runs under without a display;
// the dummy driver is what the test run sets for everything else.
TEST(SdlPresentation, PrimaryPatternReadsBackAtLogicalSizeAndScaled) {
  PresentUnder("offscreen");
  PresentUnder("dummy");
}
