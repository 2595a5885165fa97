/*
 * Sets up the main window's DirectDraw display and the surfaces it draws and presents through. The
 * constructor resolves the create entry points, and Init does the rest under mLock. Init first
 * tears down with Cleanup and creates the DirectDraw object. It records the requested, desktop and
 * display sizes, then takes either the windowed path (normal level, window possibly widened) or
 * the full-screen path (exclusive level, display mode, flip chain). After that it creates the draw
 * surface and clipper, reads the refresh rate and channel masks, and builds the screen image
 * through SetVideoOnlyDraw. CreateSurface makes every surface except the full-screen back buffer,
 * and CheckResult records each failure's text in mErrorString.
 */
#include "kavo/graphics/DDInterface.h"

#include <cstring>
#include <cwchar>

#include "kavo/app/CommonUtils.h"
#include "kavo/app/DirectXErrorNames.h"
#include "kavo/app/KavoAppBase.h"
#include "kavo/graphics/DDImage.h"
#include "kavo/graphics/DisplayFormat.h"
#include "platform/DebugOutput.h"
#include "platform/Library.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"

namespace Kavo {

// Starts true and is rewritten by each successful surface creation in CreateSurface, from the
// primary's channel masks.
std::atomic<bool> DDInterface::sIsRGB{true};

namespace {

// Nulling after Release makes a second Cleanup, or Init's own Cleanup, a no-op for that object
// instead of a second Release.
template <class T>
void releaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Every format takes four ints; callers with fewer placeholders pass 0 for the rest. swprintf cuts
// output at 160 wide characters, and the text is narrowed before the debug write.
void trace(const wchar_t* format, int a, int b, int c, int d) {
  wchar_t text[160];
  std::swprintf(text, 160, format, a, b, c, d);
  platform::debug_output(NarrowString(text).c_str());
}

}  // namespace

// Either entry point may stay null, for instance when the library does not load. Init prefers
// DirectDrawCreateEx and falls back to DirectDrawCreate.
DDInterface::DDInterface(KavoAppBase* app) : mApp(app) {
  if (platform::Module* ddraw = platform::LoadLibrary("ddraw.dll")) {
    mCreate = reinterpret_cast<platform::DirectDrawCreateFn>(platform::GetProcAddress(ddraw, "DirectDrawCreate"));
    mCreateEx =
        reinterpret_cast<platform::DirectDrawCreateExFn>(platform::GetProcAddress(ddraw, "DirectDrawCreateEx"));
    platform::FreeLibrary(ddraw);  // the layer serves the entry points itself
  }
}

DDInterface::~DDInterface() { Cleanup(); }

// Maps a Result code to its enumerator's name for logs. Codes outside the listed cases give
// RESULT_UNKNOWN.
std::string DDInterface::ResultName(int code) {
  switch (code) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
  }
}

// Returns true on failure, so callers write if (CheckResult(...)) return. A success leaves the
// previous mErrorString untouched. A failure overwrites it as "what: name", e.g.
// "GetAttachedSurface: " followed by the DirectX error name.
bool DDInterface::CheckResult(platform::HResult result, const char* what) {
  if (platform::SUCCEEDED(result)) return false;
  mErrorString = FormatString("%s: %s", what, DirectXErrorName(result).c_str());
  return true;
}

// *surface is null on every failure path and holds one reference on success, which the caller
// releases.
platform::HResult DDInterface::CreateSurface(const platform::SurfaceDesc& description,
                                             platform::IDirectDrawSurface** surface) {
  AutoCrit lock(mLock);
  *surface = nullptr;
  // The DirectDraw7 object is preferred when present, because Init fills both pointers on the
  // CreateEx path.
  platform::IDirectDraw* dd = mDirectDraw7 ? mDirectDraw7 : mDirectDraw;
  if (dd == nullptr) return platform::DDERR_NOTINITIALIZED;
  platform::SurfaceDesc desc = description;
  platform::IDirectDrawSurface* created = nullptr;
  platform::HResult result = dd->CreateSurface(&desc, &created, nullptr);
  if (platform::FAILED(result)) return result;
  // A surface made by DirectDraw7 is requeried for the plain surface interface, so every stored
  // surface pointer has the same type. The original reference is released whether or not the query
  // succeeds.
  if (mDirectDraw7) {
    void* plain = nullptr;
    const platform::HResult query = created->QueryInterface(platform::IID_IDirectDrawSurface, &plain);
    created->Release();
    if (platform::FAILED(query)) return query;
    created = static_cast<platform::IDirectDrawSurface*>(plain);
  }
  // With no primary yet, the surface being created is the primary, so its own format is read.
  // Afterwards every creation checks the primary's format rather than the new surface's.
  platform::IDirectDrawSurface* primary = mPrimary ? mPrimary : created;
  platform::SurfaceDesc primaryDesc;
  primaryDesc.flags = platform::DDSD_PIXELFORMAT;
  primary->GetSurfaceDesc(&primaryDesc);
  const platform::PixelFormat& pf = primaryDesc.pixelFormat;
  // Example with 5-6-5 masks r=0xF800, g=0x07E0, b=0x001F: blue < green < red holds, so sIsRGB is
  // true. The flag is stored before the depth check below, so even a rejected surface updates it.
  sIsRGB = pf.bBitMask < pf.gBitMask && pf.gBitMask < pf.rBitMask;
  // Only 16- and 32-bit formats are accepted. The new surface is released before the error is
  // returned, so nothing leaks.
  if (pf.rgbBitCount != 16 && pf.rgbBitCount != 32) {
    created->Release();
    return platform::DDERR_INVALIDPIXELFORMAT;
  }
  *surface = created;
  return result;
}

// Zeroes only the visible bytes of each row. The pitch may exceed them, so padding is left alone.
void DDInterface::ClearSurface(platform::IDirectDrawSurface* surface) {
  if (surface == nullptr) return;
  platform::SurfaceDesc desc;
  if (platform::FAILED(surface->Lock(nullptr, &desc, platform::DDLOCK_WAIT | platform::DDLOCK_WRITEONLY, nullptr)))
    return;
  auto* bits = static_cast<std::uint8_t*>(desc.surface);
  // Example: 32 bits and width 640 give 4 × 640 = 2560 bytes per row. Each row then starts at y ×
  // pitch.
  const std::size_t rowBytes = desc.pixelFormat.rgbBitCount / 8 * desc.width;
  for (std::uint32_t y = 0; y < desc.height; ++y) std::memset(bits + static_cast<std::ptrdiff_t>(y) * desc.pitch, 0, rowBytes);
  surface->Unlock(nullptr);
}

bool DDInterface::Run3DTest(platform::Window* /*window*/) {
  // The hardware self-test is not part of this build: no verdict is made and
  // the 3D choice stays as the application set it.
  return false;
}

// Chooses which surface the screen image wraps: the video-memory second buffer or the draw
// surface. It rebuilds that image on every call.
void DDInterface::SetVideoOnlyDraw(bool videoOnly) {
  AutoCrit lock(mLock);
  mVideoOnlyDraw = videoOnly;
  // A second buffer is made only when none exists. In full screen, Init has already filled
  // mSecondBuffer with the flip chain's back buffer, so that buffer is reused.
  if (mSecondBuffer == nullptr && mVideoOnlyDraw) {
    platform::SurfaceDesc desc;
    desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
    desc.width = static_cast<std::uint32_t>(mWidth);
    desc.height = static_cast<std::uint32_t>(mHeight);
    desc.caps.caps = platform::DDSCAPS_VIDEOMEMORY;
    // If video memory cannot be had, the flag falls back to false and drawing goes to mDrawSurface
    // instead.
    if (platform::FAILED(CreateSurface(desc, &mSecondBuffer))) mVideoOnlyDraw = false;
  }
  platform::IDirectDrawSurface* target = mVideoOnlyDraw ? mSecondBuffer : mDrawSurface;
  // The old image is dropped before the null check. With no target surface, ScreenImage() returns
  // null afterwards.
  mScreenImage.reset();
  if (target == nullptr) return;
  mScreenImage = std::make_unique<DDImage>(this);
  mScreenImage->AttachSurface(target);
  mScreenImage->mVideoOnly = mVideoOnlyDraw;
  mScreenImage->mVideoMemory = mVideoOnlyDraw;
  mScreenImage->DeclareAlphaUse(false, false);
}

// Surfaces go before the DirectDraw objects that made them. The cooperative level returns to
// normal before release, so a full-screen session gives the display back to the window.
void DDInterface::Cleanup() {
  AutoCrit lock(mLock);
  mInitialized = false;
  mScreenImage.reset();
  releaseAndClear(mDrawSurface);
  releaseAndClear(mSecondBuffer);
  releaseAndClear(mPrimary);
  if (mDirectDraw) {
    mDirectDraw->SetCooperativeLevel(mWindow, platform::DDSCL_NORMAL);
    releaseAndClear(mDirectDraw);
  }
  releaseAndClear(mDirectDraw7);
}

// Returns a Result code, and on failure mErrorString names the failing step. mInitialized becomes
// true only on the last line, so any early return leaves the display marked uninitialized with
// whatever objects were already made.
int DDInterface::Init(platform::Window* window, bool windowed) {
  AutoCrit lock(mLock);
  mInitialized = false;
  // Makes a repeated Init start from nothing, releasing any surfaces and objects from a previous
  // run.
  Cleanup();

  platform::HResult createResult = platform::DD_OK;
  // The CreateEx path fails at once. The plain path keeps its result and checks it only after the
  // sizes are recorded.
  if (mCreateEx) {
    void* dd7 = nullptr;
    if (CheckResult(mCreateEx(nullptr, &dd7, platform::IID_IDirectDraw7, nullptr), "DirectDrawCreateEx"))
      return RESULT_DD_CREATE_FAIL;
    mDirectDraw7 = static_cast<platform::IDirectDraw7*>(dd7);
    void* dd = nullptr;
    if (CheckResult(mDirectDraw7->QueryInterface(platform::IID_IDirectDraw, &dd), "QueryrInterface IID_IDirectDraw"))
      return RESULT_DD_CREATE_FAIL;
    mDirectDraw = static_cast<platform::IDirectDraw*>(dd);
  } else if (mCreate) {
    createResult = mCreate(nullptr, &mDirectDraw, nullptr);
  } else {
    mErrorString = "DirectDrawCreate: not available";
    return RESULT_DD_CREATE_FAIL;
  }

  // OnNew3DVerdict runs only when the test reports a verdict, and that happens before the window
  // and sizes below are stored.
  if (Run3DTest(window)) mApp->OnNew3DVerdict();

  mWindow = window;
  mWidth = mApp->width;
  mHeight = mApp->height;
  // The draw, desktop and display sizes start equal to the application's request. The branches
  // below change the display values, and sometimes the draw values, when the aspect is corrected.
  mDrawAspect.Set(mWidth, mHeight);
  mDesktopWidth = platform::GetSystemMetrics(platform::SM_CXSCREEN);
  mDesktopHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
  mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
  mDisplayWidth = mWidth;
  mDisplayHeight = mHeight;
  mDisplayAspect = mDrawAspect;
  mPresentationRect = Rect(0, 0, mWidth, mHeight);
  mColorDepth = mApp->colorDepth;
  mWindowed = windowed;
  mAspectCorrected = false;

  trace(L"Application requests %4d x %4d [%2d:%2d]\n", mWidth, mHeight, mDrawAspect.numerator,
        mDrawAspect.denominator);

  // Checks the plain DirectDrawCreate result deferred from above. The Ex path has already returned
  // on its own failures.
  if (!mCreateEx && CheckResult(createResult, "DirectDrawCreate")) return RESULT_DD_CREATE_FAIL;

  platform::SurfaceDesc desc;
  if (windowed) {
    trace(L"Hack aspect is                   [%2d:%2d]\n", mApp->hackAspect.numerator,
          mApp->hackAspect.denominator, 0, 0);
    const Aspect drawAspect{mDrawAspect.numerator, mDrawAspect.denominator};
    const Aspect hack{mApp->hackAspect.numerator, mApp->hackAspect.denominator};
    // Widens only when the hack is on and the draw aspect is narrower than the hack aspect.
    // Example: 640x480 (4:3) against 16:9 gives 4 × 9 / 3 = 12 < 16, so it widens.
    if (mApp->aspectHack && AspectNarrower(drawAspect, hack) && hack.den != 0) {
      mAspectCorrected = true;
      // Example: 480 × 16 / 9 = 853, so the window becomes 853x480.
      mDisplayWidth = mHeight * hack.num / hack.den;
      mDisplayHeight = mHeight;
      mDisplayAspect = mApp->hackAspect;
      platform::Point origin{0, 0};
      platform::ClientToScreen(window, &origin);
      platform::Rect r;
      // The client area grows equally on both sides. Example: the left edge moves by (853 − 640) /
      // 2 = 106 pixels. Negative screen positions are clamped to 0 in MoveWindow.
      r.left = origin.x - (mDisplayWidth - mWidth) / 2;
      r.top = origin.y - (mDisplayHeight - mHeight) / 2;
      r.right = r.left + mDisplayWidth;
      r.bottom = r.top + mDisplayHeight;
      platform::AdjustWindowRectEx(&r, platform::GetWindowStyle(window), false, platform::GetWindowExStyle(window));
      platform::MoveWindow(window, r.left < 0 ? 0 : r.left, r.top < 0 ? 0 : r.top, r.right - r.left,
                           r.bottom - r.top, false);
      // Widening makes the draw buffer itself 853x480 to fill the window. Otherwise the 640-wide
      // buffer is centred in it, starting at x = 106.
      if (mApp->widenDrawBuffer) {
        mWidth = mDisplayWidth;
        mHeight = mDisplayHeight;
        mDrawAspect = mDisplayAspect;
        mPresentationRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
      } else {
        mPresentationRect = Rect((mDisplayWidth - mWidth) / 2, 0, mWidth, mHeight);
      }
    }
    trace(L"Window is            %4d x %4d [%2d:%2d]\n", mDisplayWidth, mDisplayHeight,
          mDisplayAspect.numerator, mDisplayAspect.denominator);
    // A windowed display shares the screen, so it uses the normal level, and the call's result is
    // not checked.
    mDirectDraw->SetCooperativeLevel(window, platform::DDSCL_NORMAL);

    desc = platform::SurfaceDesc();
    desc.flags = platform::DDSD_CAPS;
    desc.caps.caps = platform::DDSCAPS_PRIMARYSURFACE | (mIs3D ? platform::DDSCAPS_3DDEVICE : 0);
    const platform::HResult primary = CreateSurface(desc, &mPrimary);
    // CreateSurface's pixel-format rejection maps to RESULT_INVALID_COLORDEPTH. That path does not
    // pass through CheckResult, so mErrorString keeps its earlier text.
    if (primary == platform::DDERR_INVALIDPIXELFORMAT) return RESULT_INVALID_COLORDEPTH;
    if (CheckResult(primary, "CreateSurface Windowed Primary")) return RESULT_SURFACE_FAIL;
  } else {
    trace(L"Desktop is           %4d x %4d [%2d:%2d]\n", mDesktopWidth, mDesktopHeight,
          mDesktopAspect.numerator, mDesktopAspect.denominator);
    // Only the draw width can change here; mHeight stays as requested. The display mode becomes
    // the desktop size when LayoutFullScreen corrects the aspect.
    const FullScreenLayout layout =
        LayoutFullScreen(mWidth, mHeight, mDesktopWidth, mDesktopHeight, mIs3D, mApp->widenDrawBuffer);
    mAspectCorrected = layout.aspectCorrected;
    if (mAspectCorrected) {
      mDisplayWidth = layout.displayWidth;
      mDisplayHeight = layout.displayHeight;
      mDisplayAspect = mDesktopAspect;
      if (mApp->widenDrawBuffer) {
        mDrawAspect = mDesktopAspect;
        mWidth = layout.drawWidth;
      }
      mPresentationRect = layout.presentation;
    }
    trace(L"Display is           %4d x %4d [%2d:%2d]\n", mDisplayWidth, mDisplayHeight,
          mDisplayAspect.numerator, mDisplayAspect.denominator);
    // Exclusive mode must be held before SetDisplayMode can change the mode. Refresh rate and
    // flags are passed as 0.
    if (CheckResult(mDirectDraw->SetCooperativeLevel(window, platform::DDSCL_EXCLUSIVE | platform::DDSCL_FULLSCREEN),
                    "SetCooperativeLevel FullScreen"))
      return RESULT_EXCLUSIVE_FAIL;
    if (CheckResult(mDirectDraw->SetDisplayMode(static_cast<std::uint32_t>(mDisplayWidth),
                                                static_cast<std::uint32_t>(mDisplayHeight),
                                                static_cast<std::uint32_t>(mColorDepth), 0, 0),
                    "SetDisplayMode FullScreen"))
      return RESULT_DISPCHANGE_FAIL;

    // The primary is made as a flip chain with one attached back buffer. The GetAttachedSurface
    // call fetches that buffer into mSecondBuffer.
    desc = platform::SurfaceDesc();
    desc.flags = platform::DDSD_CAPS | platform::DDSD_BACKBUFFERCOUNT;
    desc.backBufferCount = 1;
    desc.caps.caps = platform::DDSCAPS_PRIMARYSURFACE | platform::DDSCAPS_FLIP | platform::DDSCAPS_COMPLEX |
                     (mIs3D ? platform::DDSCAPS_3DDEVICE : 0);
    // Here any CreateSurface failure, pixel format included, returns RESULT_SURFACE_FAIL.
    if (CheckResult(CreateSurface(desc, &mPrimary), "CreateSurface FullScreen Primary")) return RESULT_SURFACE_FAIL;
    platform::SurfaceCaps backCaps;
    backCaps.caps = platform::DDSCAPS_BACKBUFFER;
    if (CheckResult(mPrimary->GetAttachedSurface(&backCaps, &mSecondBuffer), "GetAttachedSurface"))
      return RESULT_SURFACE_FAIL;
    // When corrected, the display is larger than the presentation rectangle. Both buffers are
    // zeroed so the bars beside it start blank.
    if (mAspectCorrected) {
      ClearSurface(mPrimary);
      ClearSurface(mSecondBuffer);
    }
  }

  desc = platform::SurfaceDesc();
  desc.flags = platform::DDSD_CAPS | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
  desc.width = static_cast<std::uint32_t>(mWidth);
  desc.height = static_cast<std::uint32_t>(mHeight);
  // The draw surface has the possibly widened mWidth x mHeight. It lives in video memory for 3D
  // and in system memory otherwise.
  desc.caps.caps = mIs3D ? platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_VIDEOMEMORY | platform::DDSCAPS_3DDEVICE
                         : platform::DDSCAPS_OFFSCREENPLAIN | platform::DDSCAPS_SYSTEMMEMORY;
  if (CheckResult(CreateSurface(desc, &mDrawSurface),
                  windowed ? "CreateSurface Windowed DrawSurface" : "CreateSurface FullScreen DrawSurface"))
    return RESULT_SURFACE_FAIL;

  platform::IDirectDrawClipper* clipper = nullptr;
  if (CheckResult(mDirectDraw->CreateClipper(0, &clipper, nullptr),
                  windowed ? "CreateClipper Windowed" : "CreateClipper FullScreen"))
    return RESULT_FAIL;
  // The clipper is bound to the window and attached to the primary only if binding succeeds.
  // Either way the local reference is released next.
  if (platform::SUCCEEDED(clipper->SetHWnd(0, window))) mPrimary->SetClipper(clipper);
  clipper->Release();

  // When page flipping is not allowed, the GDI surface is made visible.
  if (!windowed && !mApp->pageFlipAllowed) mDirectDraw->FlipToGDISurface();

  trace(L"Draw buffer is       %4d x %4d [%2d:%2d]\n", mWidth, mHeight, mDrawAspect.numerator,
        mDrawAspect.denominator);

  std::uint32_t hz = 0;
  const bool rateRead = platform::SUCCEEDED(mDirectDraw->GetMonitorFrequency(&hz));
  // Example: a reported 75 Hz is kept, giving 1000 / 75 = 13 ms frames. An unreadable rate or 0 Hz
  // becomes 60 Hz and turns vsync off in the application.
  const RefreshChoice refresh = ChooseRefreshRate(rateRead, static_cast<int>(hz));
  if (refresh.pacingOff) mApp->vsyncDisabled = true;
  mRefreshRate = refresh.rate;
  mFrameTime = refresh.frameTimeMs;

  platform::SurfaceDesc primaryDesc;
  primaryDesc.flags = platform::DDSD_PIXELFORMAT | platform::DDSD_WIDTH | platform::DDSD_HEIGHT;
  mPrimary->GetSurfaceDesc(&primaryDesc);
  const platform::PixelFormat& pf = primaryDesc.pixelFormat;
  // The primary's format is read again here to take its masks. Any depth other than 16 or 32 ends
  // Init with the surfaces already built.
  if (pf.rgbBitCount != 16 && pf.rgbBitCount != 32) return RESULT_INVALID_COLORDEPTH;
  mRGBBits = pf.rgbBitCount;
  mRedMask = pf.rBitMask;
  mGreenMask = pf.gBitMask;
  mBlueMask = pf.bBitMask;
  // Example with 5-6-5: red shift 11 and 5 bits, green shift 5 and 6 bits, blue shift 0 and 5
  // bits.
  const ChannelLayout red = DescribeChannelMask(mRedMask);
  const ChannelLayout green = DescribeChannelMask(mGreenMask);
  const ChannelLayout blue = DescribeChannelMask(mBlueMask);
  mRedShift = red.shift;
  mGreenShift = green.shift;
  mBlueShift = blue.shift;
  mRedBits = red.bits;
  mGreenBits = green.bits;
  mBlueBits = blue.bits;
  // For the 5-bit red channel the table has 63 entries, clamping any sum of two values to 31.
  mRedAddTable = MakeChannelSumTable(mRedBits);
  mGreenAddTable = MakeChannelSumTable(mGreenBits);
  mBlueAddTable = MakeChannelSumTable(mBlueBits);

  // Rebuilds the screen image over the new surfaces, keeping the video-only choice made before
  // Init.
  SetVideoOnlyDraw(mVideoOnlyDraw);

  // With 3D requested, everything above stays built, but Init returns RESULT_3D_FAIL and
  // mInitialized stays false.
  if (mIs3D) {
    mErrorString = "3D init error: Direct3D is not available";
    return RESULT_3D_FAIL;
  }

  mInitialized = true;
  return RESULT_OK;
}

}  // namespace Kavo
