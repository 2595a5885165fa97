// Showing the finished frame: the draw surface reaches the screen by one Blt,
// by a flip of the full-screen chain, or, in a window that waits for the
// vertical blank, by two Blts that follow the display's beam.
#include "kavo/app/KavoAppBase.h"
#include "kavo/graphics/DDInterface.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "platform/Window.h"

namespace Kavo {
namespace {

// Builds a platform rectangle from its four edges; right and bottom are edges, not a width and
// height as in Kavo::Rect.
platform::Rect edges(int left, int top, int right, int bottom) {
  platform::Rect r;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  return r;
}

// Bounds every beam poll: a scripted clock may never move on its own.
constexpr int kMaxPolls = 1000000;
// Each beam wait gives up after this many milliseconds; the unsigned difference of tick counts
// stays right across a wrap of the counter.
constexpr std::uint32_t kPollLimitMs = 200;

}  // namespace

bool DDInterface::splitBlit(const platform::Rect& dst, const platform::Rect& src, const platform::BltFx& fx,
                            platform::HResult* lastBlt) {
  const std::uint32_t flags = platform::DDBLT_WAIT;
  // After three failed waits in a row the beam is not polled at all and the blocking
  // vertical-blank path below is taken instead.
  bool waitFailed = mVBlankFailures >= 3;
  const int screenHeight = platform::GetSystemMetrics(platform::SM_CYSCREEN);
  // The split is at half the application height, e.g. height 600 puts source rows 0..299 above it,
  // copied to destination rows dst.top..dst.top+299.
  const int half = mApp->height / 2;
  const int splitLine = dst.top + half;
  const int endLine = dst.top + mHeight;

  if (!waitFailed) {
    std::int64_t scanLine = 2147483647;
    bool seen = false;
    const std::uint32_t start = platform::GetTickCount();
    for (int polls = 0;; ++polls) {
      std::uint32_t line = 0;
      const platform::HResult r = mDirectDraw->GetScanLine(&line);
      if (platform::SUCCEEDED(r)) {
        scanLine = line;
        // The beam counts as seen while it is on screen and above the split line; once it has been
        // seen and is then at or below the split, the upper half can be copied behind it.
        if (splitLine - scanLine > 0 && scanLine < screenHeight)
          seen = true;
        else if (seen)
          break;  // the beam passed the split line
      } else if (r == platform::DDERR_VERTICALBLANKINPROGRESS) {
        // A vertical blank after the beam was seen above the split also counts as having passed
        // it.
        if (seen) break;
      } else {
        // Any other scan-line error ends the wait as a failure.
        waitFailed = true;
        break;
      }
      // A clock that never moves is caught by the poll count instead of the time limit.
      if (platform::GetTickCount() - start >= kPollLimitMs || polls >= kMaxPolls) {
        waitFailed = true;
        break;
      }
    }
    if (!waitFailed) {
      mVBlankFailures = 0;
      platform::Rect upperDst = edges(dst.left, dst.top, dst.right, splitLine);
      platform::Rect upperSrc = edges(src.left, src.top, src.right, half);
      mPrimary->Blt(&upperDst, mDrawSurface, &upperSrc, flags, &fx);
      const std::int64_t remembered = scanLine;
      const std::uint32_t lowerStart = platform::GetTickCount();
      // Second wait: until the beam wraps to a line above where it was, or reaches endLine; its
      // timeout does not count as a failure.
      for (int polls = 0; polls < kMaxPolls; ++polls) {
        std::uint32_t line = 0;
        if (platform::SUCCEEDED(mDirectDraw->GetScanLine(&line))) {
          if (line < remembered || endLine - static_cast<std::int64_t>(line) <= 0) break;
        }
        if (platform::GetTickCount() - lowerStart >= kPollLimitMs) break;
      }
      platform::Rect lowerDst = edges(dst.left, splitLine, dst.right, dst.bottom);
      platform::Rect lowerSrc = edges(src.left, half, src.right, src.bottom);
      *lastBlt = mPrimary->Blt(&lowerDst, mDrawSurface, &lowerSrc, flags, &fx);
      return true;
    }
    ++mVBlankFailures;
  }
  // Fallback: block until the vertical blank begins and copy the whole frame in one Blt.
  mDirectDraw->WaitForVerticalBlank(platform::DDWAITVB_BLOCKBEGIN, nullptr);
  *lastBlt = mPrimary->Blt(&dst, mDrawSurface, &src, flags, &fx);
  return false;
}

bool DDInterface::Redraw() {
  AutoCrit lock(mLock);
  if (!mInitialized) return false;

  platform::BltFx fx;
  // Every return below this point clears mInRedraw first.
  mInRedraw = true;

  if (mIs3D) {
    if (!mRendererError.empty()) {
      mInRedraw = false;
      mIs3D = false;
      return false;
    }
  }

  const platform::Rect src = edges(0, 0, mWidth, mHeight);
  platform::Point origin{0, 0};
  platform::ClientToScreen(mWindow, &origin);
  // The destination is the presentation rectangle moved from client to screen coordinates, in
  // which the windowed primary surface is addressed.
  const platform::Rect dst =
      edges(mPresentationRect.x + origin.x, mPresentationRect.y + origin.y,
            mPresentationRect.x + mPresentationRect.width + origin.x,
            mPresentationRect.y + mPresentationRect.height + origin.y);
  if (mAspectCorrected) fx.ddfx = platform::DDBLTFX_ARITHSTRETCHY;

  platform::SurfaceDesc flush;
  // The read-only lock waits until the draw surface can be locked; nothing is read and a failed
  // lock is ignored.
  if (platform::SUCCEEDED(mDrawSurface->Lock(nullptr, &flush, platform::DDLOCK_WAIT | platform::DDLOCK_READONLY, nullptr)))
    mDrawSurface->Unlock(nullptr);

  const bool vsyncWait = mApp->waitForVSync && !mApp->vsyncBySleep;
  if (mWindowed) {
    platform::HResult last = platform::DD_OK;
    if (!mVideoOnlyDraw) {
      if (vsyncWait) {
        platform::Rect d = dst;
        platform::Rect s = src;
        splitBlit(d, s, fx, &last);
      } else {
        platform::Rect d = dst;
        platform::Rect s = src;
        last = mPrimary->Blt(&d, mDrawSurface, &s, platform::DDBLT_WAIT, &fx);
      }
    } else {
      if (vsyncWait) mDirectDraw->WaitForVerticalBlank(platform::DDWAITVB_BLOCKBEGIN, nullptr);
      platform::Rect d = dst;
      last = mPrimary->Blt(&d, mSecondBuffer, nullptr, platform::DDBLT_WAIT, &fx);
    }
    mInRedraw = false;
    return !CheckResult(last, "Redraw Windowed");
  }

  // Full-screen flipping copies the frame into the back buffer without the client offset and then
  // flips; video-only drawing already has the frame there.
  if (mApp->pageFlipAllowed && !mApp->inSystemPopup) {
    if (!mVideoOnlyDraw) {
      platform::Rect d = edges(mPresentationRect.x, mPresentationRect.y,
                               mPresentationRect.x + mPresentationRect.width,
                               mPresentationRect.y + mPresentationRect.height);
      platform::Rect s = src;
      mSecondBuffer->Blt(&d, mDrawSurface, &s, platform::DDBLT_WAIT, &fx);
    }
    const platform::HResult flip = mPrimary->Flip(nullptr, platform::DDFLIP_WAIT);
    mInRedraw = false;
    return !CheckResult(flip, "Redraw FullScreen Flip");
  }

  platform::Rect d = dst;
  platform::Rect s = src;
  const platform::HResult blt = mPrimary->Blt(&d, mDrawSurface, &s, platform::DDBLT_WAIT, &fx);
  mInRedraw = false;
  return !CheckResult(blt, "Redraw FullScreen Blt");
}

}  // namespace Kavo
