/*
 * Keeps the input state the application core reads and writes, and records each dispatch in
 * mEvents without routing it anywhere. Mouse moves and button changes mark the frame dirty.
 * PaintDirtyWidgets then fills the screen image and draws a 9 by 9 marker centred on the last
 * mouse position, coloured by whether any button is held. Updates and paints are only counted.
 */
#include "kavo/widgets/WidgetManagerStandIn.h"

#include "kavo/graphics/DisplayScreenImage.h"

namespace Kavo {

bool WidgetManager::UpdateTree() {
  ++mUpdates;
  return mDirty;
}

void WidgetManager::UpdateTreeFraction(float step) { mLastFraction = step; }

// The dirty flag is cleared before the screen check, so without a screen image it reports true
// once, then false until something dirties it again.
bool WidgetManager::PaintDirtyWidgets() {
  if (!mDirty) return false;
  mDirty = false;
  ++mPaints;
  if (mScreenImage == nullptr) return true;
  // A calm background and a marker under the pointer.
  mScreenImage->Fill(Rect(0, 0, mScreenImage->Width(), mScreenImage->Height()), 0xFF203048u);
  mScreenImage->Fill(Rect(mLastMouseX - 4, mLastMouseY - 4, 9, 9),
                     mHeldButtons ? 0xFFFFC040u : 0xFFE0E0E0u);
  return true;
}

void WidgetManager::SetDisplayMapping(const Rect& source, const Rect& destination) {
  mMapSource = source;
  mMapDestination = destination;
}

// Maps from destination space back into source space. E.g. destination 0,0,800,600 and source
// 0,0,400,300 map (200,100) to (100,50).
void WidgetManager::MapMouseToLogical(int& x, int& y) const {
  if (mMapDestination.width <= 0 || mMapDestination.height <= 0) return;
  x = mMapSource.x + (x - mMapDestination.x) * mMapSource.width / mMapDestination.width;
  y = mMapSource.y + (y - mMapDestination.y) * mMapSource.height / mMapDestination.height;
}

void WidgetManager::DispatchMouseMove(int x, int y) {
  mLastMouseX = x;
  mLastMouseY = y;
  mDirty = true;
  mEvents.push_back({Event::MouseMove, x, y, 0});
}

namespace {
// Any code other than 1, 2, -1 and -2 counts as bit 4.
int buttonBit(int clickCode) {
  if (clickCode == 1 || clickCode == 2) return 1;
  if (clickCode == -1 || clickCode == -2) return 2;
  return 4;
}
}  // namespace

void WidgetManager::DispatchMouseDown(int x, int y, int clickCode) {
  mHeldButtons |= buttonBit(clickCode);
  mDirty = true;
  mEvents.push_back({Event::MouseDown, x, y, clickCode});
}

void WidgetManager::DispatchMouseUp(int x, int y, int clickCode) {
  mHeldButtons &= ~buttonBit(clickCode);
  mDirty = true;
  mEvents.push_back({Event::MouseUp, x, y, clickCode});
}

void WidgetManager::DispatchMouseExit(int x, int y) { mEvents.push_back({Event::MouseExit, x, y, 0}); }

void WidgetManager::DispatchMouseWheel(int delta) { mEvents.push_back({Event::Wheel, delta, 0, 0}); }

void WidgetManager::DispatchKeyDown(int key) {
  if (key >= 0 && key < 255) mKeyDown[key] = true;
  mEvents.push_back({Event::KeyDown, key, 0, 0});
}

void WidgetManager::DispatchKeyUp(int key) {
  if (key >= 0 && key < 255) mKeyDown[key] = false;
  mEvents.push_back({Event::KeyUp, key, 0, 0});
}

void WidgetManager::DispatchKeyChar(std::uint16_t ch) { mEvents.push_back({Event::Char, ch, 0, 0}); }

void WidgetManager::AppLostFocus() {
  for (int k = 0; k < 255; ++k)
    if (mKeyDown[k]) DispatchKeyUp(k);
  mHasFocus = false;
}

}  // namespace Kavo
