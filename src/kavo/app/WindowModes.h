#pragma once
// Where the main window goes in windowed mode.
#include "kavo/graphics/Rect.h"

namespace Kavo {

struct WindowSpot {
  int x = 0;
  int y = 0;
};

// A remembered position kept 4 pixels inside the work area; (64, 64) when
// there is none (preferredX -1), before the window is centred.
WindowSpot PlaceWindowInWorkArea(int preferredX, int preferredY, int outerWidth, int outerHeight,
                                 const Rect& workArea);

// Centred horizontally, with 38.2 % of the spare height above the window.
WindowSpot GoldenSectionPosition(int outerWidth, int outerHeight, const Rect& workArea);

}  // namespace Kavo
