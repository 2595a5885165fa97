#pragma once
// Stand-in for the widget manager until the widget toolkit lands: it keeps
// the state the application core reads and writes (key-down flags, held
// buttons, last mouse position, the screen image, the display mapping) and
// paints a plain frame with a pointer marker so that a running program shows
// something. The toolkit's own manager replaces this file.
#include <cstdint>
#include <vector>

#include "kavo/graphics/Rect.h"

namespace Kavo {

class KavoAppBase;
class DisplayScreenImage;

class WidgetManager {
public:
  explicit WidgetManager(KavoAppBase* app) : mApp(app) {}
  virtual ~WidgetManager() = default;

  bool UpdateTree();
  void UpdateTreeFraction(float step);
  // Draws onto the screen image when something is dirty; true when it drew.
  bool PaintDirtyWidgets();

  void SetDisplayMapping(const Rect& source, const Rect& destination);
  void MapMouseToLogical(int& x, int& y) const;

  void DispatchMouseMove(int x, int y);
  void DispatchMouseDown(int x, int y, int clickCode);
  void DispatchMouseUp(int x, int y, int clickCode);
  void DispatchMouseExit(int x, int y);
  void DispatchMouseWheel(int delta);
  void DispatchKeyDown(int key);
  void DispatchKeyUp(int key);
  void DispatchKeyChar(std::uint16_t ch);

  void AppGotFocus() { mHasFocus = true; }
  void AppLostFocus();
  void CancelMouseDown() { mHeldButtons = 0; }

  void InvalidateTree() { mDirty = true; }
  void OnSystemColorsChangedTree() { ++mSystemColorChanges; }

  void SetScreenImage(DisplayScreenImage* image) { mScreenImage = image; mDirty = true; }
  DisplayScreenImage* ScreenImage() const { return mScreenImage; }

  KavoAppBase* mApp;
  DisplayScreenImage* mScreenImage = nullptr;
  Rect mMapSource, mMapDestination;
  int mHeldButtons = 0;  // 1 left, 2 right, 4 middle
  int mLastMouseX = 0, mLastMouseY = 0;
  bool mKeyDown[255] = {};
  bool mHasFocus = true;
  bool mDirty = true;

  // What arrived, for the core's tests: one entry per dispatch.
  struct Event {
    enum Kind { MouseMove, MouseDown, MouseUp, MouseExit, Wheel, KeyDown, KeyUp, Char } kind;
    int a, b, c;
  };
  std::vector<Event> mEvents;
  int mUpdates = 0;
  int mPaints = 0;
  int mSystemColorChanges = 0;
  float mLastFraction = 0.0f;
};

}  // namespace Kavo
