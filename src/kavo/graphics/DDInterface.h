#pragma once
// The display of the main window: the DirectDraw objects and surfaces, the
// screen's pixel format, and the presenting of each finished frame.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kavo/app/CriticalSection.h"
#include "kavo/graphics/NativeDisplay.h"
#include "kavo/graphics/Ratio.h"
#include "kavo/graphics/Rect.h"
#include "platform/DirectDraw.h"

namespace Kavo {

class KavoAppBase;
class DDImage;

class DDInterface : public NativeDisplay {
public:
  enum Result {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7,
  };

  explicit DDInterface(KavoAppBase* app);
  ~DDInterface() override;
  DDInterface(const DDInterface&) = delete;
  DDInterface& operator=(const DDInterface&) = delete;

  int Init(platform::Window* window, bool windowed);
  bool Redraw();
  void Cleanup();
  platform::HResult CreateSurface(const platform::SurfaceDesc& description,
                                  platform::IDirectDrawSurface** surface);
  void ClearSurface(platform::IDirectDrawSurface* surface);
  bool Run3DTest(platform::Window* window);
  void SetVideoOnlyDraw(bool videoOnly);
  DDImage* ScreenImage() const { return mScreenImage.get(); }
  // True (and the last error set) when the result is a failure.
  bool CheckResult(platform::HResult result, const char* what);
  static std::string ResultName(int code);

  // The renderer's error text of the current frame (none here: no Direct3D
  // renderer is built, so 3D fails to start and the display draws without it).
  std::string RendererError() const { return mRendererError; }
  void ClearRendererError() { mRendererError.clear(); }

  KavoAppBase* mApp;
  bool mIs3D = false;
  CriticalSection mLock;
  std::atomic<bool> mInRedraw{false};
  platform::IDirectDraw* mDirectDraw = nullptr;
  platform::IDirectDraw7* mDirectDraw7 = nullptr;
  platform::IDirectDrawSurface* mPrimary = nullptr;
  platform::IDirectDrawSurface* mSecondBuffer = nullptr;
  platform::IDirectDrawSurface* mDrawSurface = nullptr;
  int mWidth = 0, mHeight = 0;
  Ratio mDrawAspect;
  int mDesktopWidth = 0, mDesktopHeight = 0;
  Ratio mDesktopAspect;
  bool mAspectCorrected = false;
  int mDisplayWidth = 0, mDisplayHeight = 0;
  Ratio mDisplayAspect;
  Rect mPresentationRect;
  int mColorDepth = 16;
  int mRefreshRate = 60;
  int mFrameTime = 16;
  int mVBlankFailures = 0;
  std::vector<int> mRedAddTable, mGreenAddTable, mBlueAddTable;
  bool mInitialized = false;
  platform::Window* mWindow = nullptr;
  bool mWindowed = true;
  std::unique_ptr<DDImage> mScreenImage;
  bool mVideoOnlyDraw = false;
  std::string mErrorString;
  std::string mRendererError;

  // Process-wide: the primary's channels run blue < green < red.
  static std::atomic<bool> sIsRGB;

private:
  platform::DirectDrawCreateFn mCreate = nullptr;
  platform::DirectDrawCreateExFn mCreateEx = nullptr;

  bool splitBlit(const platform::Rect& dst, const platform::Rect& src, const platform::BltFx& fx,
                 platform::HResult* lastBlt);
};

}  // namespace Kavo
