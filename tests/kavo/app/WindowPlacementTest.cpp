#include "kavo/app/WindowModes.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowPlacement, FirstWindowSitsAtTheGoldenSection) {
  struct Case {
    int w, h;
    Kavo::Rect work;
    int x, y;
  };
  const Case cases[] = {
      {800, 600, Kavo::Rect(0, 0, 1024, 768), 112, 64},      // 168 spare rows: 64 above
      {800, 600, Kavo::Rect(0, 40, 1920, 1040), 560, 208},   // work area below a top panel
      {808, 627, Kavo::Rect(0, 0, 1280, 1024), 236, 151},
  };
  for (const Case& c : cases) {
    const Kavo::WindowSpot s = Kavo::GoldenSectionPosition(c.w, c.h, c.work);
    EXPECT_EQ(s.x, c.x) << c.w << "x" << c.h;
    EXPECT_EQ(s.y, c.y) << c.w << "x" << c.h;
  }
}

TEST(WindowPlacement, RememberedPositionStaysFourPixelsInside) {
  const Kavo::Rect work(0, 0, 1024, 768);
  struct Case {
    int px, py, x, y;
  };
  const Case cases[] = {
      {-1, -1, 64, 64},     // none remembered: placed, then centred
      {100, 50, 100, 50},   // inside: kept
      {-50, 2, 4, 4},       // above and left of the area
      {900, 5000, 220, 164}, // beyond the right and bottom edges
  };
  for (const Case& c : cases) {
    const Kavo::WindowSpot s = Kavo::PlaceWindowInWorkArea(c.px, c.py, 800, 600, work);
    EXPECT_EQ(s.x, c.x) << c.px << "," << c.py;
    EXPECT_EQ(s.y, c.y) << c.px << "," << c.py;
  }
}

}  // namespace
