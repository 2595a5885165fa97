// The display over the scripted DirectDraw surfaces.
#include "AppTestSupport.h"
#include "kavo/graphics/DDImage.h"
#include "kavo/graphics/DDInterface.h"
#include "platform/DirectDraw.h"

namespace {

using kavo_test::initApp;
using kavo_test::ScriptedPlatformTest;
using kavo_test::TestApp;
using platform::scripted::DisplayCall;

// Fixture whose TestApp drives the real display interface over the scripted platform;
// useRealDisplay is set before initApp, and SetUp stops the test if no display was created.
class Display : public ScriptedPlatformTest {
protected:
  TestApp app;
  void SetUp() override {
    ScriptedPlatformTest::SetUp();
    app.useRealDisplay = true;
    initApp(app);
    ASSERT_NE(app.display, nullptr);
  }
  // Dereferences app.display without a check, relying on the ASSERT in SetUp having passed.
  Kavo::DDInterface& dd() { return *app.display; }
};

// The expected add-table sizes follow 2^(bits+1) − 1 for each channel: 5 bits give 63, 6 bits give
// 127, 8 bits give 511.
TEST_F(Display, PixelFormatGivesShiftsBitsAndSumTables) {
  struct Case {
    int bpp;
    bool blueHigh;
    std::uint32_t shifts[3], bits[3];
    std::size_t tables[3];
    bool rgb;
  };
  // Each case re-runs Init on the same interface; the third case puts blue in the high byte, which
  // swaps the red and blue shifts (0 and 16) and makes sIsRGB false.
  const Case cases[] = {
      {16, false, {11, 5, 0}, {5, 6, 5}, {63, 127, 63}, true},
      {32, false, {16, 8, 0}, {8, 8, 8}, {511, 511, 511}, true},
      {32, true, {0, 8, 16}, {8, 8, 8}, {511, 511, 511}, false},
  };
  for (const Case& c : cases) {
    platform::scripted::set_desktop(1024, 768, c.bpp, 60, c.blueHigh);
    ASSERT_EQ(dd().Init(app.mainWindow, true), Kavo::DDInterface::RESULT_OK) << dd().mErrorString;
    EXPECT_EQ(dd().mRGBBits, static_cast<std::uint32_t>(c.bpp));
    EXPECT_EQ(dd().mRedShift, c.shifts[0]);
    EXPECT_EQ(dd().mGreenShift, c.shifts[1]);
    EXPECT_EQ(dd().mBlueShift, c.shifts[2]);
    EXPECT_EQ(dd().mRedBits, c.bits[0]);
    EXPECT_EQ(dd().mGreenBits, c.bits[1]);
    EXPECT_EQ(dd().mBlueBits, c.bits[2]);
    EXPECT_EQ(dd().mRedAddTable.size(), c.tables[0]);
    EXPECT_EQ(dd().mGreenAddTable.size(), c.tables[1]);
    EXPECT_EQ(dd().mBlueAddTable.size(), c.tables[2]);
    // sIsRGB is read through the class, so it is shared by all instances and shows the format of
    // the latest Init.
    EXPECT_EQ(Kavo::DDInterface::sIsRGB.load(), c.rgb);
  }
}

// 0 and 50 Hz are treated as 60 Hz with a 16 ms frame (1000/60 truncated), 120 Hz is capped at 100
// Hz with a 10 ms frame, and all three turn pacing off; 75 Hz is kept, giving 13 ms (1000/75 =
// 13.3 truncated) with pacing left on.
TEST_F(Display, RefreshRateOutsideSixtyToHundredTurnsPacingOff) {
  struct Case {
    int hz, rate, frame;
    bool off;
  };
  for (const Case c : {Case{0, 60, 16, true}, Case{50, 60, 16, true}, Case{120, 100, 10, true},
                       Case{75, 75, 13, false}}) {
    // Reset on every pass so each case's expectation does not inherit the previous case's value.
    app.vsyncDisabled = false;
    platform::scripted::set_desktop(1024, 768, 32, c.hz);
    ASSERT_EQ(dd().Init(app.mainWindow, true), Kavo::DDInterface::RESULT_OK);
    EXPECT_EQ(dd().mRefreshRate, c.rate) << c.hz;
    EXPECT_EQ(dd().mFrameTime, c.frame) << c.hz;
    EXPECT_EQ(app.vsyncDisabled, c.off) << c.hz;
  }
}

// A 24-bit desktop makes Init return RESULT_INVALID_COLORDEPTH without writing an error text, and
// Redraw then returns false.
TEST_F(Display, TwentyFourBitDesktopRefusesAWindowWithoutAnError) {
  platform::scripted::set_desktop(1024, 768, 24, 60);
  // Cleared first so the empty-string check sees only what this Init writes.
  dd().mErrorString.clear();
  EXPECT_EQ(dd().Init(app.mainWindow, true), Kavo::DDInterface::RESULT_INVALID_COLORDEPTH);
  EXPECT_EQ(dd().mErrorString, "");
  EXPECT_FALSE(dd().Redraw()) << "a failed Init presents nothing";
}

// The full-screen 3D attempt keeps the 1920×1080 desktop size and corrects the aspect: a 4:3 area
// 1080 high is 1440 wide, centred at (1920 − 1440) / 2 = 240.
TEST_F(Display, FullScreenThreeDFitsTheWideDesktopThenFallsBackToTwoD) {
  platform::scripted::set_desktop(1920, 1080, 32, 60);
  dd().mIs3D = true;
  EXPECT_EQ(dd().Init(app.mainWindow, false), Kavo::DDInterface::RESULT_3D_FAIL);
  EXPECT_TRUE(dd().mAspectCorrected);
  EXPECT_EQ(dd().mDisplayWidth, 1920);
  EXPECT_EQ(dd().mDisplayHeight, 1080);
  EXPECT_EQ(dd().mPresentationRect, Kavo::Rect(240, 0, 1440, 1080));
  // A result code with no name, here 7, maps to "RESULT_UNKNOWN".
  EXPECT_EQ(Kavo::DDInterface::ResultName(7), "RESULT_UNKNOWN");
  EXPECT_NE(dd().mErrorString.find("3D init error: "), std::string::npos);

  // The application switches Direct3D off and the display starts without it.
  app.ChangeScreenMode(false, true, true);
  // After the mode change the display is initialised again without 3D at width 800, with no aspect
  // correction, and switched3DThisRun records the switch.
  EXPECT_FALSE(app.Uses3D());
  EXPECT_TRUE(app.switched3DThisRun);
  EXPECT_TRUE(dd().mInitialized);
  EXPECT_EQ(dd().mDisplayWidth, 800) << "without 3D the mode is the logical size";
  EXPECT_FALSE(dd().mAspectCorrected);
}

// Each failed GetScanLine still lets Redraw present through a fallback while mVBlankFailures
// counts 1, 2, 3; after the third failure no split blit is tried, so one more scripted failure
// leaves the count at 3, and at least four frames are presented.
TEST_F(Display, ThreeFailedSplitBlitsFallBackForGood) {
  // Vsync waiting is turned on without the sleeping variant, the setting under which the scripted
  // GetScanLine failures are counted here.
  app.waitForVSync = true;
  app.vsyncBySleep = false;
  platform::scripted::fail_display_call(DisplayCall::GetScanLine, platform::DDERR_GENERIC, 3);
  const int shown = platform::scripted::presented_frames();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(dd().Redraw()) << "the fallback still shows frame " << i;
    EXPECT_EQ(dd().mVBlankFailures, i);
  }
  // The last argument sets how many coming GetScanLine calls fail: three above, one here.
  platform::scripted::fail_display_call(DisplayCall::GetScanLine, platform::DDERR_GENERIC, 1);
  EXPECT_TRUE(dd().Redraw());
  EXPECT_EQ(dd().mVBlankFailures, 3) << "no split blit is tried any more";
  EXPECT_GE(platform::scripted::presented_frames(), shown + 4);
}

// Losing every surface makes Present set the static displayLost and build the display anew,
// pointing the widget manager at the new screen image; the next Present, with working surfaces,
// clears the flag.
TEST_F(Display, ALostDisplayIsRestoredOnALaterPresent) {
  app.active = true;
  EXPECT_TRUE(dd().Redraw());
  platform::scripted::lose_all_surfaces();
  app.Present(nullptr);
  EXPECT_TRUE(Kavo::KavoAppBase::displayLost);
  EXPECT_TRUE(dd().mInitialized) << "the display was made anew";
  EXPECT_EQ(app.widgetManager->mScreenImage, static_cast<Kavo::Image*>(dd().ScreenImage()));
  app.Present(nullptr);
  EXPECT_FALSE(Kavo::KavoAppBase::displayLost);
}

// A display interface that was never initialised refuses to present.
TEST_F(Display, RedrawBeforeInitShowsNothing) {
  Kavo::DDInterface fresh(&app);
  EXPECT_FALSE(fresh.Redraw());
}

// A stored Is3D value replaces autoTest3D; when Direct3D cannot start, the app switches it off and
// writes false back, which a later TestApp sharing only the registry key reads. The inner scope
// ends the first app before the second reads.
TEST(DisplayChoice, AStored3DChoiceThatCannotStartIsTurnedOffForTheNextRun) {
  // This plain TEST has no scripted-platform fixture, so it activates the platform itself and
  // deactivates it at the end.
  platform::scripted::activate(1000);
  std::string registryKey;
  {
    TestApp app;
    app.useRealDisplay = true;
    app.companyName = "KavoTests";
    app.registryKey = "KavoTests\\Is3DCheck";
    app.WriteRegistryFlag("Is3D", true);
    app.autoTest3D = true;
    initApp(app);
    registryKey = app.registryKey;
    EXPECT_FALSE(app.autoTest3D) << "a stored choice replaces the automatic one";
    EXPECT_TRUE(app.run3DTest);
    EXPECT_FALSE(app.Uses3D()) << "Direct3D failed to start and was switched off";
    EXPECT_TRUE(app.switched3DThisRun);
    EXPECT_TRUE(app.display->mInitialized);
  }
  TestApp next;
  next.registryKey = registryKey;
  bool is3D = true;
  EXPECT_TRUE(next.ReadRegistryFlag("Is3D", &is3D));
  EXPECT_FALSE(is3D);
  platform::scripted::deactivate();
}

}  // namespace
