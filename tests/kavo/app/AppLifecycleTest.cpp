// The application object on the scripted platform: start-up, the window and
// its display, presenting, screen-mode switching and an orderly end.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kavo/app/CommonUtils.h"

#include "AppTestSupport.h"
#include "kavo/graphics/DDInterface.h"
#include "platform/DirectDraw.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

namespace {

using kavo_test::initApp;
using kavo_test::ProcessExit;
using kavo_test::ScriptedPlatformTest;
using kavo_test::TestApp;

// Adds nothing to ScriptedPlatformTest. Each test builds its own TestApp and drives it through the
// scripted platform's helpers.
class AppLifecycle : public ScriptedPlatformTest {};

TEST_F(AppLifecycle, StartsAnEightHundredBySixHundredWindowAndPresentsFrames) {
  TestApp app;
  // Both switches are set because this test reads presented pixels and counts timed updates.
  app.useRealDisplay = true;
  app.usePump = true;
  initApp(app);
  ASSERT_NE(app.mainWindow, nullptr);
  ASSERT_NE(app.display, nullptr);
  EXPECT_TRUE(app.initDone);
  EXPECT_TRUE(app.windowIsWindowed);
  platform::Rect client;
  ASSERT_TRUE(platform::GetClientRect(app.mainWindow, &client));
  EXPECT_EQ(client.width(), 800);
  EXPECT_EQ(client.height(), 600);
  EXPECT_EQ(platform::GetWindowText(app.mainWindow), app.title);

  app.loadingDone = true;
  const int framesBefore = platform::scripted::presented_frames();
  // Stops when the scripted clock reaches 1100 or after 200 steps, whichever comes first. The cap
  // keeps a clock that never advances from looping forever.
  for (int i = 0; i < 200 && platform::timeGetTime() < 1100; ++i) app.StepUntilUpdated();
  // The bounds of 9 and 11 allow one update of slack on either side of ten.
  EXPECT_GE(app.updateCount, 9);
  EXPECT_LE(app.updateCount, 11) << "one update per 10 ms";
  // Comparing with the count taken before the loop shows that these steps presented frames, not
  // start-up.
  EXPECT_GT(platform::scripted::presented_frames(), framesBefore);
  int w = 0, h = 0;
  const std::vector<std::uint32_t> frame = platform::scripted::last_presented_frame(&w, &h);
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  // The frame is row-major. Pixel x 400, y 300, the centre of the 800 by 600 window, sits at index
  // 300 * 800 + 400.
  ASSERT_EQ(frame.size(), 800u * 600u);
  // The widget fills 0x203048 into the 32-bit screen surface, whose opaque
  // fill scales each channel by 255/256: 0x20 0x30 0x48 arrive one lower.
  EXPECT_EQ(frame[300 * 800 + 400], 0x1F2F47u) << "what the widgets paint reaches the screen";
}

TEST_F(AppLifecycle, AltEnterSwitchesToFullScreenAndBack) {
  TestApp app;
  app.useRealDisplay = true;
  initApp(app);
  ASSERT_TRUE(app.windowIsWindowed);
  // Pass 0 goes to full screen and pass 1 comes back, so windowed is expected only on the second
  // pass. After each switch the display must be initialised again, still without 3D.
  for (int pass = 0; pass < 2; ++pass) {
    // Alt+Enter is fed as a system key-down of Return, and the queue is dispatched before
    // checking.
    app.HandleWindowMessage(app.mainWindow, platform::WM_SYSKEYDOWN, platform::VK_RETURN, 0);
    app.DispatchQueuedMessages(false);
    EXPECT_EQ(app.windowed, pass == 1);
    EXPECT_EQ(app.windowIsWindowed, pass == 1);
    ASSERT_NE(app.display, nullptr);
    EXPECT_TRUE(app.display->mInitialized);
    EXPECT_TRUE(app.Uses3D() == false);
  }
  app.forcedWindowed = true;  // full screen was refused: the key goes on as a key
  app.HandleWindowMessage(app.mainWindow, platform::WM_SYSKEYDOWN, platform::VK_RETURN, 0);
  app.DispatchQueuedMessages(false);
  EXPECT_TRUE(app.windowed);
  // With full screen forced off, the key reaches the widgets. The recorder holds exactly one
  // KeyDown, so the two switching presses were not delivered as keys.
  const auto keys = app.recorder->of(kavo_test::RecordingWidget::Event::KeyDown);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.back().a, static_cast<int>(platform::VK_RETURN));
}

TEST_F(AppLifecycle, ClosingShutsDownInOrderAndWritesTheSettings) {
  TestApp app;
  app.useRealDisplay = true;
  app.usePump = true;
  initApp(app);
  // A non-default volume means that reading 0.5 back proves the settings were written at shutdown.
  app.musicVolume = 0.5;
  // The close is queued before Start, so the main loop finds it waiting.
  platform::scripted::request_close();
  app.Start();  // returns once the scripted close has been handled
  EXPECT_TRUE(app.shutdownDone);
  EXPECT_TRUE(app.closedByUser);
  EXPECT_FALSE(app.inMainLoop);

  TestApp again;  // the next run reads what the first one wrote
  again.companyName = app.companyName;
  again.productName = app.productName;
  again.registryKey = app.registryKey;
  // Copying companyName, productName and registryKey points the second app at the settings the
  // first one stored.
  again.ReadSettings();
  EXPECT_DOUBLE_EQ(again.musicVolume, 0.5);
  std::int32_t inProgress = -1;
  EXPECT_TRUE(again.ReadRegistryNumber("InProgress", &inProgress));
  EXPECT_EQ(inProgress, 1) << "the new run marks itself in progress";
}

// Each block uses its own TestApp, so options from one command line cannot carry into the next.
TEST_F(AppLifecycle, CommandLineOptionsAreAppliedOrRejected) {
  {
    TestApp app;
    // Quoted arguments keep their spaces. Both the program path and the demo file contain one, and
    // the demo name is stored without its quotes.
    initApp(app, "\"/opt/my games/lumaris\" -record -demofile=\"/tmp/my demo.dmo\"");
    EXPECT_TRUE(app.recordingDemo);
    EXPECT_EQ(app.demoFileName, "/tmp/my demo.dmo");
  }
  {
    TestApp app;
    platform::scripted::clear_message_boxes();
    try {
      // An unknown option shows a message box and ends the process with code 0, which surfaces
      // here as ProcessExit.
      initApp(app, "lumaris -PLAY");
      FAIL() << "an unknown option must end the program";
    } catch (const ProcessExit& e) {
      EXPECT_EQ(e.code, 0);
    }
    const auto boxes = platform::scripted::shown_message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Invalid command line parameter: -PLAY");
    // The rejected option must leave playingDemo unset.
    EXPECT_FALSE(app.playingDemo);
  }
}

TEST_F(AppLifecycle, ASecondCopySignalsTheFirstAndLeaves) {
  TestApp first;
  first.usePump = true;
  initApp(first);
  platform::ShowWindow(first.mainWindow, platform::SW_SHOW);
  // The first copy is minimised so that its coming forward shows as IsIconic turning false.
  platform::scripted::minimize();
  first.Step(nullptr);
  ASSERT_TRUE(platform::IsIconic(first.mainWindow));

  TestApp second;
  second.companyName = first.companyName;
  second.productName = first.productName;
  second.registryKey = first.registryKey;
  // Init reads the process command line, so a plain one with no options is set first.
  Kavo::SetProcessCommandLine("lumaris");
  try {
    // The second copy shares the first's names and key while the first is still running, and is
    // expected to end with code 0.
    second.Init();
    FAIL() << "the second copy must end";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  first.Step(nullptr);  // pumps the notice
  EXPECT_FALSE(platform::IsIconic(first.mainWindow)) << "the first copy came forward";
}

TEST_F(AppLifecycle, DisplayFailuresSwitchModesOrEndTheRunSafely) {
  // Exclusive full screen refused: back to a window for good.
  {
    TestApp app;
    app.useRealDisplay = true;
    initApp(app);
    platform::scripted::fail_display_call(platform::scripted::DisplayCall::SetCooperativeLevel,
                                          platform::DDERR_NOEXCLUSIVEMODE, 1,
                                          1 /* the release of the old display comes first */);
    // The refused call makes the switch fall back to a window and mark it as forced, with the
    // display still initialised.
    app.ChangeScreenMode(false);
    EXPECT_TRUE(app.forcedWindowed);
    EXPECT_TRUE(app.windowed);
    EXPECT_TRUE(app.display->mInitialized);
  }
  // Before the main loop a display that cannot start ends the program.
  {
    TestApp app;
    platform::scripted::fail_display_call(platform::scripted::DisplayCall::CreateSurface,
                                          platform::DDERR_OUTOFMEMORY, 1000);
    platform::scripted::clear_message_boxes();
    // The failure comes before the main loop, so start-up ends the process. rfind at position 0
    // checks only the prefix of the message and leaves its trailing detail unchecked.
    EXPECT_THROW(initApp(app), ProcessExit);
    const auto boxes = platform::scripted::shown_message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text.rfind("Failed to initialize DirectDraw: RESULT_SURFACE_FAIL CreateSurface Windowed Primary: ", 0), 0u)
        << boxes.back().text;
    // Failures are cleared so that the later blocks start with a working display.
    platform::scripted::clear_display_failures();
  }
  // Once it runs, the same failure shows the message and shuts down in order.
  {
    TestApp app;
    app.useRealDisplay = true;
    initApp(app);
    // Marking the app as inside its main loop makes the same failure take the orderly shutdown
    // path instead of ending the process.
    app.inMainLoop = true;
    platform::scripted::fail_display_call(platform::scripted::DisplayCall::CreateSurface,
                                          platform::DDERR_OUTOFMEMORY, 1000);
    EXPECT_NO_THROW(app.ChangeScreenMode(false));
    EXPECT_TRUE(app.shutdownDone);
    platform::scripted::clear_display_failures();
    std::int32_t inProgress = -1;
    EXPECT_TRUE(app.ReadRegistryNumber("InProgress", &inProgress));
    EXPECT_EQ(inProgress, 0) << "the settings were written";
  }
  // A failed switch of Direct3D leaves the widgets no screen image of the old
  // display to paint into.
  {
    TestApp app;
    app.useRealDisplay = true;
    initApp(app);
    app.inMainLoop = true;
    ASSERT_NE(app.widgetManager->mScreenImage, nullptr);
    platform::scripted::fail_display_call(platform::scripted::DisplayCall::CreateSurface,
                                          platform::DDERR_OUTOFMEMORY, 1000);
    // Turning on hardware acceleration rebuilds the display, and the scripted CreateSurface
    // failure makes that rebuild fail.
    app.SetHardwareAcceleration(true, true);
    platform::scripted::clear_display_failures();
    EXPECT_TRUE(app.shutdownDone);
    EXPECT_EQ(app.widgetManager->mScreenImage, nullptr);
    // Widgets are marked dirty, yet painting must report false because there is no screen image to
    // paint into.
    app.dirty();
    EXPECT_FALSE(app.widgetManager->PaintDirtyWidgets());
  }
}

TEST_F(AppLifecycle, NumberedRecordingsLiveInTheDataFolder) {
  namespace fs = std::filesystem;
  // A folder named after the process id keeps concurrent runs of this test apart.
  const fs::path dir = fs::temp_directory_path() / ("kavo_recnum_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Existing recordings numbered 3, 4 and 9 make 9 the highest, so the next recording takes 10.
  for (const char* n : {"kavoapp3.dmo", "kavoapp4.dmo", "kavoapp9.dmo"}) std::ofstream(dir / n) << "x";
  const std::string before = Kavo::GetAppDataFolder();
  Kavo::SetAppDataFolder(dir.string());  // stored with a '\\' at its end
  // Read back so the expected paths use the stored form of the folder, trailing separator
  // included.
  const std::string folder = Kavo::GetAppDataFolder();

  TestApp app;
  // With -recnum 3, the recordings 3, 4 and 9 plus the new 10 exceed the limit of three, so the
  // lowest, 3, is removed.
  app.HandleCommandLineOption("-recnum", "3");
  EXPECT_TRUE(app.recordingDemo);
  EXPECT_EQ(app.demoFileName, folder + "kavoapp10.dmo");
  EXPECT_FALSE(fs::exists(dir / "kavoapp3.dmo")) << "three kept at most: the oldest goes";
  app.HandleCommandLineOption("-recnum", "0");  // keeps five: nothing more goes
  EXPECT_TRUE(fs::exists(dir / "kavoapp4.dmo"));
  // -playnum 2 counts back from the highest recording on disk, 9, to give 8.
  app.HandleCommandLineOption("-playnum", "2");
  EXPECT_TRUE(app.playingDemo);
  // Choosing playback clears recording.
  EXPECT_FALSE(app.recordingDemo);
  EXPECT_EQ(app.demoFileName, folder + "kavoapp8.dmo") << "the second newest, present or not";
  // A bare file name is placed inside the data folder.
  app.HandleCommandLineOption("-demofile", "mine.dmo");
  EXPECT_EQ(app.demoFileName, folder + "mine.dmo");

  // Restores the data folder and deletes the temporary files so that later tests see the original
  // setting.
  Kavo::SetAppDataFolder(before);
  fs::remove_all(dir);
}

}  // namespace
