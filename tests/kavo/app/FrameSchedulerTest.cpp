/*
 * Checks the application's fixed-step loop. Step runs updates against an accumulator of elapsed
 * scripted time, presents frames and sleeps when it is ahead, while DrawFrame decides whether a
 * frame is presented at all. prepare must run before any timing is measured: it resets frame
 * timing, marks the step state ready, lets one TryUpdate handle the end of loading, then zeroes
 * updateCount and dirties the screen. Time moves only through the scripted clock (advance_ms,
 * advance_ns, sleeps and presentCostMs), so each expected count follows from the milliseconds
 * given. Deferred deletion by nesting level and the shared displayLost flag are covered last.
 */
#include <cmath>

#include "AppTestSupport.h"

namespace {

using kavo_test::ScriptedPlatformTest;
using kavo_test::TestApp;

class FrameScheduler : public ScriptedPlatformTest {
protected:
  // A running application at normal speed with loading finished.
  void prepare(TestApp& app) {
    app.loadingDone = true;
    app.ResetFrameTiming();
    app.stepState = Kavo::STEP_READY;
    app.TryUpdate();  // handles the end of loading
    // Zeroed after that TryUpdate so the counts checked below include only updates run by Step.
    app.updateCount = 0;
    app.dirty();
  }
  // Steps until the first present; returns the updates run before it.
  int updatesUntilPresent(TestApp& app, int maxSteps = 1000) {
    // Counts against the presents made before the call, so earlier frames do not end the loop;
    // maxSteps bounds a run that never presents.
    const int before = app.presents;
    for (int i = 0; i < maxSteps && app.presents == before; ++i) app.Step(nullptr);
    EXPECT_GT(app.presents, before) << "no frame was presented";
    return app.updateCount;
  }
};

// At a 10 ms period, 25 ms owes two updates (20 ms) and leaves about 5 ms in updateAccumulator,
// with no sleep while updates are owed. One 5 ms sleep comes before the third update, so the clock
// reads 1030 from the 1000 ms start this implies.
TEST_F(FrameScheduler, TwentyFiveMillisecondsGiveTwoUpdatesAndKeepTheRest) {
  TestApp app;
  prepare(app);
  platform::scripted::advance_ms(25);
  EXPECT_EQ(updatesUntilPresent(app), 2);
  EXPECT_NEAR(app.updateAccumulator, 5.0, 0.5);
  EXPECT_EQ(app.sleepCount, 0);
  // The next passes sleep out the rest of the period before the third update.
  for (int i = 0; i < 1000 && app.updateCount < 3; ++i) app.Step(nullptr);
  EXPECT_EQ(app.sleepCount, 1);
  EXPECT_EQ(platform::timeGetTime(), 1030u);
}

// Of the 300 ms stall only 200 ms is owed, 20 updates at 10 ms, run in bursts of nine per frame (9
// + 9 + 2), so there are three presents before the first sleep. keepDirty makes every frame worth
// presenting.
TEST_F(FrameScheduler, AStallIsOwedAsTwoHundredMillisecondsInRunsOfNine) {
  TestApp app;
  app.keepDirty = true;
  prepare(app);
  platform::scripted::advance_ms(300);
  EXPECT_EQ(updatesUntilPresent(app), 9) << "catch-up stops for a frame after nine updates";
  for (int i = 0; i < 10000 && app.sleepCount == 0; ++i) app.Step(nullptr);
  EXPECT_EQ(app.updateCount, 20) << "only 200 ms of the 300 are owed";
  EXPECT_EQ(app.presents, 3);
}

// speedFactor 0.25 stretches the 10 ms period to 40 ms, so 200 ms owes five updates, and only two
// run before the first present.
TEST_F(FrameScheduler, SlowMotionStretchesThePeriodAndShortensCatchUp) {
  TestApp app;
  app.speedFactor = 0.25;
  prepare(app);
  platform::scripted::advance_ms(200);
  EXPECT_EQ(updatesUntilPresent(app), 2);
  for (int i = 0; i < 10000 && app.sleepCount == 0; ++i) app.Step(nullptr);
  EXPECT_EQ(app.updateCount, 5) << "200 ms at a 40 ms period";
}

// Full screen with refresh pacing at 60 Hz pairs each present (16 ms of scripted time) with 1000 /
// 600 ≈ 1.67 updates on average, the fraction the recorder saw last; pacing stays on. The loop
// stops at 3000 ms or 100000 passes.
TEST_F(FrameScheduler, FullScreenRefreshPacingRunsAFractionOfUpdatesPerFrame) {
  TestApp app;
  app.vsyncUpdates = true;
  app.refreshRate = 60;
  app.windowIsWindowed = false;
  app.keepDirty = true;
  app.presentCostMs = 16;  // the flip waits for the display
  prepare(app);
  for (int i = 0; i < 100000 && platform::timeGetTime() < 3000; ++i) app.Step(nullptr);
  EXPECT_FALSE(app.vsyncDisabled);
  ASSERT_GT(app.presents, 100);
  const double perFrame = static_cast<double>(app.updateCount) / app.presents;
  EXPECT_NEAR(perFrame, 1000.0 / (10 * 60), 0.05);
  EXPECT_FLOAT_EQ(app.recorder->lastFraction, 1000.0f / 600.0f);
}

// In a window the update rate stays at 100 a second whatever vsyncUpdates, refresh rate, present
// cost or dirtiness are: 1000 to 11000 ms should give 1000 ± 20 updates. Each case calls
// activate(1000) again before building its app.
TEST_F(FrameScheduler, AWindowKeepsOneHundredUpdatesASecondWhateverItDraws) {
  struct Case {
    bool vsyncUpdates;
    int refresh;
    std::uint32_t presentCost;
    bool dirty;
  };
  for (const Case c : {Case{true, 60, 3, true}, Case{true, 60, 0, false}, Case{false, 100, 7, true},
                       Case{true, 75, 25, true}}) {
    platform::scripted::activate(1000);
    TestApp app;
    app.vsyncUpdates = c.vsyncUpdates;
    app.refreshRate = c.refresh;
    app.keepDirty = c.dirty;
    app.presentCostMs = c.presentCost;
    prepare(app);
    for (int pass = 0; pass < 1000000 && platform::timeGetTime() < 11000; ++pass) {
      const std::uint32_t before = platform::timeGetTime();
      app.Step(nullptr);
      // A pass that neither slept nor presented still costs a little time.
      if (platform::timeGetTime() == before) platform::scripted::advance_ns(200000);
    }
    EXPECT_NEAR(app.updateCount, 1000, 20) << c.refresh << " Hz, present " << c.presentCost << " ms";
  }
}

// At 100 Hz full screen, presents that cost nothing make pacing turn itself off, while a 16 ms
// present cost keeps it on; the loop stops at 450 updates, 4.5 s at 10 ms.
TEST_F(FrameScheduler, RefreshPacingGivesUpAfterThreeFastSeconds) {
  struct Case {
    std::uint32_t presentCost;
    bool expectDisabled;
  };
  for (const Case c : {Case{0, true}, Case{16, false}}) {
    platform::scripted::activate(1000);
    TestApp app;
    app.vsyncUpdates = true;
    app.refreshRate = 100;
    app.windowIsWindowed = false;
    app.keepDirty = true;
    app.presentCostMs = c.presentCost;
    prepare(app);
    for (int i = 0; i < 20000 && app.updateCount < 450; ++i) app.Step(nullptr);
    EXPECT_EQ(app.vsyncDisabled, c.expectDisabled) << "present cost " << c.presentCost;
  }
}

// With nothing dirty, DrawFrame skips and sets frameSkipped until a full second has passed since
// lastPresentTime: 999 ms still skips, 1000 ms presents, and forceRedraw presents at once, for two
// presents in all.
TEST_F(FrameScheduler, NothingDirtyPresentsOnlyOncePerSecond) {
  TestApp app;
  app.widgetManager->PaintDirtyWidgets();  // nothing left to paint
  // Set to now so the one-second wait is counted from here.
  app.lastPresentTime = platform::timeGetTime();
  EXPECT_FALSE(app.DrawFrame());
  EXPECT_TRUE(app.frameSkipped);
  platform::scripted::advance_ms(999);
  EXPECT_FALSE(app.DrawFrame());
  platform::scripted::advance_ms(1);
  EXPECT_TRUE(app.DrawFrame());
  app.forceRedraw = true;
  EXPECT_TRUE(app.DrawFrame());
  EXPECT_EQ(app.presents, 2);
}

// While loading has started but not finished, dirty frames are presented at least 50 ms apart: at
// 49 ms DrawFrame declines, at 50 ms it presents. Once loadingDone is set, two dirty frames in a
// row both present with no time between them.
TEST_F(FrameScheduler, WhileLoadingPresentsAreFiftyMillisecondsApart) {
  TestApp app;
  app.loadingStarted = true;
  app.keepDirty = true;
  app.dirty();
  EXPECT_TRUE(app.DrawFrame());
  app.dirty();
  platform::scripted::advance_ms(49);
  EXPECT_FALSE(app.DrawFrame());
  app.dirty();
  platform::scripted::advance_ms(1);
  EXPECT_TRUE(app.DrawFrame());

  app.loadingDone = true;  // afterwards every dirty frame may go
  platform::scripted::advance_ms(50);
  app.dirty();
  EXPECT_TRUE(app.DrawFrame());
  app.dirty();
  EXPECT_TRUE(app.DrawFrame());
}

// Raises the counter it is given when destroyed, so a test can see exactly when a deferred delete
// ran; the counter must outlive the object.
struct Tracked : Kavo::DeferredObject {
  explicit Tracked(int* counter) : deleted(counter) {}
  ~Tracked() override { ++*deleted; }
  int* deleted;
};

class DeletingApp : public TestApp {
public:
  int deleted = 0;
  bool queueOnUpdate = false;
  // When queueOnUpdate is set, each update queues one Tracked from inside the Step pass.
  void UpdateTick() override {
    TestApp::UpdateTick();
    if (queueOnUpdate) QueueDeferredDelete(new Tracked(&deleted));
  }
};

// An object queued during an update is deleted within that same Step; one queued outside any pass
// survives later Steps and goes only when ProcessDeferredDeletes runs at the outer level. Each 10
// ms advance makes one update due.
TEST_F(FrameScheduler, DeferredDeletesWaitForTheirNestingLevel) {
  DeletingApp app;
  app.loadingDone = true;
  app.ResetFrameTiming();
  app.stepState = Kavo::STEP_READY;
  platform::scripted::advance_ms(10);
  app.queueOnUpdate = true;
  bool updated = false;
  app.Step(&updated);
  ASSERT_TRUE(updated);
  EXPECT_EQ(app.deleted, 1) << "queued and processed at the same level";

  app.queueOnUpdate = false;
  app.QueueDeferredDelete(new Tracked(&app.deleted));  // queued outside any pass
  platform::scripted::advance_ms(10);
  app.Step(nullptr);
  app.Step(nullptr);
  EXPECT_EQ(app.deleted, 1) << "an outer level's object outlives the inner pass";
  app.ProcessDeferredDeletes();
  EXPECT_EQ(app.deleted, 2);
}

// A failed present sets the static displayLost and the next successful one clears it; both
// DrawFrame calls count as presents.
TEST_F(FrameScheduler, AFailedPresentMarksTheDisplayLostUntilOneSucceeds) {
  TestApp app;
  app.presentResult = false;
  app.minimized = true;  // no recovery is tried in a minimised window
  app.dirty();
  app.DrawFrame();
  EXPECT_TRUE(Kavo::KavoAppBase::displayLost);
  app.presentResult = true;
  app.DrawFrame();
  EXPECT_FALSE(Kavo::KavoAppBase::displayLost);
  EXPECT_EQ(app.presents, 2);
}

}  // namespace
