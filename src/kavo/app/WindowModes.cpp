// The main window, its display and the switching between a window and full
// screen.
#include "kavo/app/WindowModes.h"

#include "kavo/app/CommonUtils.h"
#include "kavo/app/KavoAppBase.h"
#include "kavo/graphics/DDImage.h"
#include "kavo/graphics/DDInterface.h"
#include "kavo/sound/SoundStandIn.h"
#include "kavo/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/SystemInfo.h"
#include "platform/Timers.h"
#include "platform/Window.h"

namespace Kavo {

// Clamps the remembered position to the work area with a 4-pixel margin. Example: area 1920x1040
// at (0,0), window 816x639 at (1500,20): 1500+816 reaches 1916, so x becomes 1920-816-4 = 1100,
// and y stays 20.
WindowSpot PlaceWindowInWorkArea(int preferredX, int preferredY, int outerWidth, int outerHeight,
                                 const Rect& workArea) {
  // Only x is checked for the "no position" value.
  if (preferredX == -1) return WindowSpot{64, 64};
  const int left = workArea.x, top = workArea.y;
  const int right = workArea.x + workArea.width, bottom = workArea.y + workArea.height;
  WindowSpot spot{preferredX, preferredY};
  if (spot.x < left + 4) spot.x = left + 4;
  if (spot.y < top + 4) spot.y = top + 4;
  // The right and bottom checks run last, so a window larger than the area ends up aligned to
  // those edges.
  if (spot.x + outerWidth >= right - 4) spot.x = right - outerWidth - 4;
  if (spot.y + outerHeight >= bottom - 4) spot.y = bottom - outerHeight - 4;
  return spot;
}

// Example: area 1920x1040 at (0,0), window 816x639: x = 1104/2 = 552 and y = 401*0.382 truncated =
// 153.
WindowSpot GoldenSectionPosition(int outerWidth, int outerHeight, const Rect& workArea) {
  WindowSpot spot;
  spot.x = (workArea.width - outerWidth) / 2 + workArea.x;
  spot.y = static_cast<int>((workArea.height - outerHeight) * 0.382) + workArea.y;
  return spot;
}

namespace {

// The windowed frame has a caption, system menu and minimise box but no sizing border.
constexpr std::uint32_t kWindowedStyle = platform::WS_POPUP | platform::WS_CLIPCHILDREN | platform::WS_CAPTION |
                                         platform::WS_SYSMENU | platform::WS_MINIMIZEBOX;
constexpr std::uint32_t kFullScreenStyle = platform::WS_POPUP | platform::WS_VISIBLE;
// The same id is used for the update timer set in CreateMainWindow.
constexpr std::uintptr_t kTimerId = 100;

}  // namespace

// Shows the error, then during start-up calls RestoreDisplayAndExit(1).
void KavoAppBase::failDisplay(const std::wstring& message) {
  ShowFatalErrorW(message);
  if (!inMainLoop) RestoreDisplayAndExit(1);
  // After start-up the run ends through the normal shutdown, settings and all.
  Shutdown();
}

// Creates or re-creates the main window for the current mode and initialises the display on it,
// falling back between modes and between 3D and 2D when initialisation fails.
void KavoAppBase::CreateMainWindow() {
  if (mainWindow) {
    // The old window loses its application pointer before it is destroyed, so messages sent during
    // destruction do not reach the application.
    platform::SetWindowUserData(mainWindow, 0);
    platform::Window* old = mainWindow;
    mainWindow = nullptr;
    platform::DestroyWindow(old);
    if (widgetManager) widgetManager->mScreenImage = nullptr;
  }

  // Demo playback always uses the windowed layout, whatever the windowed flag says.
  if (playingDemo || windowed) {
    platform::Rect outer;
    outer.right = width;
    outer.bottom = height;
    // Grows the client size by the frame: the outer size is what is placed and created.
    platform::AdjustWindowRectEx(&outer, kWindowedStyle, false, 0);
    const int outerWidth = outer.right - outer.left;
    const int outerHeight = outer.bottom - outer.top;
    const platform::Rect work = platform::GetWorkArea();
    const Rect workArea(work.left, work.top, work.right - work.left, work.bottom - work.top);
    const WindowSpot spot = PlaceWindowInWorkArea(preferredX, preferredY, outerWidth, outerHeight, workArea);
    mainWindow = platform::CreateWindowEx(0, "MainWindow", title, kWindowedStyle, spot.x, spot.y, outerWidth,
                                          outerHeight, nullptr);
    // Without a remembered position the window is created at (64,64) and then moved to the
    // golden-section spot.
    if (mainWindow && preferredX == -1) {
      const WindowSpot centred = GoldenSectionPosition(outerWidth, outerHeight, workArea);
      platform::MoveWindow(mainWindow, centred.x, centred.y, outerWidth, outerHeight, false);
    }
    windowIsWindowed = true;
  } else {
    mainWindow = platform::CreateWindowEx(platform::WS_EX_TOPMOST, "MainWindow", title, kFullScreenStyle, 0, 0,
                                          width, height, nullptr);
    windowIsWindowed = false;
  }
  if (mainWindow == nullptr) {
    failDisplay(LookUpString("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
                L"the main window could not be created");
    return;
  }
  platform::SetWindowUserData(mainWindow, reinterpret_cast<std::intptr_t>(this));

  // The display object is made only once; the stored Is3D flag is applied only when the store has
  // one.
  if (!display) {
    display = std::make_unique<DDInterface>(this);
    bool is3D = false;
    if (ReadRegistryFlag("Is3D", &is3D)) {
      if (autoTest3D) {
        autoTest3D = false;
        run3DTest = true;
      }
      if (is3D) run3DTest = true;
      display->mIs3D = is3D;
    }
  }

  const int result = InitDisplay();

  // A bad colour depth in a window means switching to full screen, unless full screen has already
  // failed, in which case it is fatal.
  if (result == DDInterface::RESULT_INVALID_COLORDEPTH && windowed) {
    if (forcedWindowed) {
      failDisplay(LookUpString("PLEASE_SET_COLOR_DEPTH", L"Please set your desktop color depth to 16 bit."));
      return;
    }
    forcedFullScreen = true;
    // The nested call re-creates the window and runs the whole sequence again; this call then
    // stops.
    ChangeScreenMode(false);
    return;
  }
  // When full screen fails, a window is used. There is no return here, so the completion below
  // runs again for the new window.
  if (!windowed && (result == DDInterface::RESULT_EXCLUSIVE_FAIL || result == DDInterface::RESULT_DISPCHANGE_FAIL)) {
    forcedWindowed = true;
    ChangeScreenMode(true);
  } else if (result == DDInterface::RESULT_3D_FAIL) {
    SetHardwareAcceleration(false, true);
    return;
  } else if (result != DDInterface::RESULT_OK) {
    // Any other failure under 3D falls back to 2D before it is treated as fatal.
    if (Uses3D()) {
      SetHardwareAcceleration(false, true);
      return;
    }
    failDisplay(LookUpString("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
                WidenString(DDInterface::ResultName(result)) + L" " + WidenString(display->mErrorString));
    return;
  }

  // Completion.
  if (!mainWindow) return;
  const bool wasActive = active;
  // Focus state is updated when leaving the minimised state and again when the active flag
  // changed.
  active = platform::GetActiveWindow() == mainWindow;
  sizeMinimized = false;
  if (minimized) {
    Unmute(true);
    minimized = false;
    UpdateFocusState();
  }
  if (active != wasActive) UpdateFocusState();
  // Images are rebuilt for the new display before the widgets get its screen image and repaint
  // everything.
  RebuildAllImages();
  if (widgetManager) {
    widgetManager->mScreenImage = display->ScreenImage();
    widgetManager->InvalidateTree();
  }
  // The update timer is set on each new window.
  platform::SetTimer(mainWindow, kTimerId, static_cast<std::uint32_t>(updatePeriodMs));
}

// Re-initialises the display on the current main window and, on success, maps the logical size
// onto it.
int KavoAppBase::InitDisplay() {
  OnBeforeDisplayInit();
  // Native image data tied to the old display is dropped before Init.
  DropAllNativeImageData();
  // The display makes its screen image anew (or none when it fails): the
  // widgets must not keep painting into the old one.
  if (widgetManager) widgetManager->mScreenImage = nullptr;
  const int result = display->Init(mainWindow, windowIsWindowed);
  // The refresh rate is copied even when Init fails.
  refreshRate = display->mRefreshRate;
  if (result != DDInterface::RESULT_OK) return result;

  // Centres the display in the logical area: width 800 with a 640 display gives x = 80.
  displayMapping = Rect((width - display->mDisplayWidth) / 2, (height - display->mDisplayHeight) / 2,
                        display->mDisplayWidth, display->mDisplayHeight);
  if (widgetManager) widgetManager->SetDisplayMapping(displayMapping, display->mPresentationRect);
  OnAfterDisplayInit();
  return DDInterface::RESULT_OK;
}

bool KavoAppBase::Uses3D() const { return display && display->mIs3D; }

// Changes the 3D flag. Without reinitialise only the flag changes, and the caller's
// CreateMainWindow does the display work.
void KavoAppBase::SetHardwareAcceleration(bool is3D, bool reinitialise) {
  if (!display || is3D == display->mIs3D) return;
  switched3DThisRun = true;
  display->mIs3D = is3D;
  if (!reinitialise) return;
  const int result = InitDisplay();
  if (result != DDInterface::RESULT_OK) {
    if (is3D) {
      // A failed 3D attempt retries once as 2D, and a 2D failure is fatal, so this recursion goes
      // at most one level deep.
      SetHardwareAcceleration(false, true);
      return;
    }
    failDisplay(LookUpString("FAILED_INIT_DIRECTDRAW", L"Failed to initialize DirectDraw: ") +
                WidenString(DDInterface::ResultName(result)) + L" " + WidenString(display->mErrorString));
    return;
  }
  RebuildAllImages();
  if (widgetManager) {
    widgetManager->mScreenImage = display->ScreenImage();
    widgetManager->InvalidateTree();
  }
}

// A forced full screen overrides any request for a window.
void KavoAppBase::ChangeScreenMode(bool wantWindowed, bool is3D, bool force) {
  if (forcedFullScreen) wantWindowed = false;
  // In the same mode, only the acceleration changes, and that reinitialises the display on the
  // existing window.
  if (wantWindowed == windowed && !force) {
    SetHardwareAcceleration(is3D, true);
    return;
  }
  // Reinitialisation is left to CreateMainWindow, which builds the display for the new window.
  SetHardwareAcceleration(is3D, false);
  windowed = wantWindowed;
  CreateMainWindow();
  if (mainWindow) {
    // While urlPending is set, the window is shown without taking activation.
    if (urlPending) {
      platform::ShowWindow(mainWindow, platform::SW_SHOWNOACTIVATE);
    } else {
      platform::ShowWindow(mainWindow, platform::SW_SHOW);
      platform::SetForegroundWindow(mainWindow);
    }
  }
  // The sound manager is moved to the new window and told the new mode.
  if (soundManager) soundManager->SetCooperativeWindow(mainWindow, windowed);
  lastFullRedrawTime = platform::timeGetTime();
}

void KavoAppBase::ChangeScreenMode(bool wantWindowed) { ChangeScreenMode(wantWindowed, Uses3D(), false); }

// force re-creates the window even though the mode is unchanged.
void KavoAppBase::ReapplyScreenMode() { ChangeScreenMode(windowed, Uses3D(), true); }

// The screen image may change with the buffer choice, so the widgets take it again and repaint.
void KavoAppBase::SetVideoMemoryDrawBuffer(bool videoMemory) {
  if (videoMemory == videoMemoryDrawBuffer) return;
  videoMemoryDrawBuffer = videoMemory;
  if (!display) return;
  display->SetVideoOnlyDraw(videoMemory);
  if (widgetManager) {
    widgetManager->mScreenImage = display->ScreenImage();
    widgetManager->InvalidateTree();
  }
}

// --- presenting -----------------------------------------------------------------

bool KavoAppBase::RedrawDisplay() { return display && display->Redraw(); }

// Drains every queued message; after shutdown the loop stops.
void KavoAppBase::PumpWindowMessages() {
  platform::Message msg;
  while (platform::PeekMessage(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
    if (shutdownDone) break;  // the message just removed is dropped
    platform::TranslateMessage(msg);
    platform::DispatchMessage(msg);
  }
}

// Presents the frame; when that fails it marks the display lost and tries to rebuild it, at most
// once a second unless the app is active.
void KavoAppBase::Present(const Rect* /*rect*/) {
  // Nothing is drawn during a paint, after shutdown or while the screensaver is idle.
  if (inPaint || shutdownDone || screensaverIdle) return;
  if (RedrawDisplay()) {
    if (displayLost) {
      displayLost = false;
      mLastRecoveryTick = 0;
    }
    return;
  }
  // The renderer error is cleared so the next attempt starts fresh.
  if (display) display->ClearRendererError();
  displayLost = true;

  const std::uint32_t now = platform::GetTickCount();
  const bool shownMinimized = mainWindow && platform::IsIconic(mainWindow);
  // Recovery needs the app active, or a window more than 1000 ms after the last try (unsigned math
  // handles tick wraparound); never while minimised.
  if (!(active || (now - mLastRecoveryTick > 1000 && windowIsWindowed)) || shownMinimized || minimized) return;
  if (!display) return;

  mLastRecoveryTick = now;
  // The widgets stop painting into the lost screen image until it is rebuilt.
  if (widgetManager) widgetManager->mScreenImage = nullptr;

  // A window that no longer fits the screen goes to full screen, or is fatal when full screen has
  // already failed.
  if (windowed && (width >= screenWidth() || height >= screenHeight())) {
    if (forcedWindowed) {
      ShowFatalErrorW(LookUpString("PLEASE_SET_COLOR_DEPTH", L"Please set your desktop color depth to 16 bit."));
      Shutdown();
    } else {
      forcedFullScreen = true;
      ChangeScreenMode(false);
    }
    return;
  }

  const int result = InitDisplay();
  if (result == DDInterface::RESULT_INVALID_COLORDEPTH && windowed) {
    // Switching to full screen is tried only while active; otherwise the display stays lost until
    // a later present.
    if (active) {
      forcedFullScreen = true;
      ChangeScreenMode(false);
    }
    return;
  }
  if (result == DDInterface::RESULT_3D_FAIL) {
    SetHardwareAcceleration(false, true);
    return;
  }
  if (result != DDInterface::RESULT_OK) return;  // still lost; tried again later

  RebuildAllImages();
  if (widgetManager) {
    widgetManager->mScreenImage = display->ScreenImage();
    widgetManager->InvalidateTree();
  }
  // The successful rebuild counts as a full redraw.
  lastFullRedrawTime = now;
}

}  // namespace Kavo
