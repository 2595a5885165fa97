// The main loop and the fixed-period frame scheduler of the application.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kavo/app/KavoAppBase.h"
#include "kavo/sound/SoundStandIn.h"
#include "kavo/widgets/WidgetManager.h"
#include "platform/Clock.h"

namespace Kavo {
namespace {

// Keeps the nesting count right on every way out of a pass.
struct NestingScope {
  // Raises the step nesting level for the life of one pass. Objects queued for deferred deletion
  // inside a nested Step then carry the deeper level, so the nested pass may delete them while
  // objects queued by the outer pass are kept.
  explicit NestingScope(int& n) : level(n) { ++level; }
  ~NestingScope() { --level; }
  int& level;
};

// Later of two millisecond times on a wrapping clock.
std::uint32_t laterTime(std::uint32_t a, std::uint32_t b) {
  // Casting the difference to signed keeps the answer right across the 32-bit wrap: a = 5, b =
  // 0xFFFFFFF0 gives a - b = 21, which is not negative, so a is the later time.
  return static_cast<std::int32_t>(a - b) >= 0 ? a : b;
}

}  // namespace

// Each round clears exitStep first, so an earlier request to leave Step does not stop the next
// round.
void KavoAppBase::RunMainLoop() {
  while (!shutdownDone) {
    exitStep = false;
    StepUntilUpdated();
  }
}

// Step returns without an update when it only pumped messages, slept or drew, so this keeps
// calling it. It returns false only when Step refuses because exitStep is set.
bool KavoAppBase::StepUntilUpdated() {
  for (;;) {
    bool updated = false;
    if (!Step(&updated)) return false;
    if (updated) return true;
  }
}

// The state cycles STEP_DONE -> STEP_PUMP -> STEP_READY. The pump state dispatches one queued
// message per call and moves on only once the queue is empty. Single-step mode 1 runs one update
// and one draw, then switches to mode 2, which only sleeps and returns to pumping. Only the
// ScheduleFrame branch reports an update, judged by a change of updateCount.
bool KavoAppBase::Step(bool* updated) {
  if (updated) *updated = false;
  if (exitStep) return false;
  if (stepState == STEP_DONE) stepState = STEP_PUMP;
  NestingScope nesting(stepNesting);

  if (stepState == STEP_PUMP) {
    PumpWindowMessages();
    DispatchQueuedMessages(true);
    if (messageQueue.empty()) stepState = STEP_READY;
  } else if (singleStepMode == 2) {
    platform::Sleep(static_cast<std::uint32_t>(updatePeriodMs));
    stepState = STEP_DONE;
  } else if (singleStepMode == 1) {
    singleStepMode = 2;
    TryUpdate();
    UpdateFraction(1.0f);
    DrawFrame();
  } else {
    const int before = updateCount;
    ScheduleFrame(true);
    if (updated) *updated = updateCount != before;
  }
  return true;
}

// Adds the milliseconds since the previous call, capped at 200, so a 5 s stall is owed as only 200
// ms of catch-up. The first call (time 0) only records the time, and the unsigned subtraction
// survives the clock wrap.
void KavoAppBase::AccumulateFrameTime() {
  const std::uint32_t now = platform::timeGetTime();
  if (lastAccumulateTime != 0)
    updateAccumulator = std::min(updateAccumulator + static_cast<double>(now - lastAccumulateTime), 200.0);
  lastAccumulateTime = now;
}

// Drops all owed time after a blocking stretch, so it is not caught up afterwards.
void KavoAppBase::ResetFrameTiming() {
  lastAccumulateTime = platform::timeGetTime();
  updateAccumulator = 0;
}

// The caller has already run one update, so 1 is taken back from the step. With updatePeriodMs 10
// at 60 Hz (step 1.667), the fraction goes 0 -> 0.667 with no extra update, then 0.667 + 0.667 =
// 1.333 -> one extra update, leaving 0.333. With step 1.0 no extra updates run. A refused
// TryUpdate stops the loop and leaves the fraction at 1 or more.
void KavoAppBase::runFractionSteps(double step, bool countCatchUp) {
  updateFraction += step;
  updateFraction -= 1.0;
  ProcessDeferredDeletes();
  while (updateFraction >= 1.0) {
    if (countCatchUp) ++catchUpCount;
    if (!TryUpdate()) break;
    ProcessDeferredDeletes();
    updateFraction -= 1.0;
  }
  UpdateFraction(static_cast<float>(step));
  ProcessDeferredDeletes();
}

bool KavoAppBase::ScheduleFrame(bool allowSleep) {
  // exchange reads and clears the request in one step, so each request shuts down once.
  if (shutdownRequested.exchange(false)) Shutdown();

  // In pacing mode, presents set the rhythm of updates instead of accumulated time. Pacing is off
  // in demos, after a skipped frame, once vsync was found too fast (vsyncDisabled), and when
  // windowed unless vsync is waited for without sleeping.
  const bool pacing = !playingDemo && vsyncUpdates && !frameSkipped && !vsyncDisabled &&
                      (!windowIsWindowed || (waitForVSync && !vsyncBySleep));

  double period;
  double step;
  // At 60 Hz and speed 1 the period is 16.67 ms. With updatePeriodMs 10 the step is 1000 / 600 =
  // 1.667 updates per refresh, rounded through float. Without vsync, updatePeriodMs 10 at speed 2
  // gives a period of 5 ms and a step of 1.
  if (vsyncUpdates && refreshRate > 0) {
    period = 1000.0 / refreshRate / speedFactor;
    step = static_cast<float>(1000.0 / (static_cast<double>(updatePeriodMs) * refreshRate));
  } else {
    period = updatePeriodMs / speedFactor;
    step = 1.0;
  }

  // Demo fast-forward runs updates back to back with the timing reset each time, muted once unless
  // single-stepping. It draws and returns when 1000 ms have passed since fastForwardStart or a
  // single step was asked for. fastForwardStart is a function static, set on the first demo call
  // and shared by all instances. It returns early when an update was refused.
  if (playingDemo) {
    static std::uint32_t fastForwardStart = platform::GetTickCount();
    if (updateCount < demoJumpTarget || demoFastForward) {
      if (!fastForwardMuted && !demoStepOnce) {
        fastForwardMuted = true;
        Mute(true);
      }
      while (updateCount < demoJumpTarget || demoFastForward) {
        ResetFrameTiming();
        const int before = updateCount;
        if (TryUpdate()) runFractionSteps(step, false);
        if (updateCount == before) return true;
        if (platform::GetTickCount() - fastForwardStart >= 1000 || demoStepOnce) {
          demoStepOnce = false;
          fastForwardStart = platform::GetTickCount();
          DrawFrame();
          return true;
        }
      }
    }
  }
  // When fast-forward has ended, the sounds started while muted are stopped before unmuting.
  if (fastForwardMuted) {
    fastForwardMuted = false;
    if (soundManager) soundManager->StopAllChannels();
    Unmute(true);
  }

  // When paused or at zero speed, nothing is updated or drawn; only deferred deletes run.
  if (demoPaused || speedFactor <= 0) {
    ProcessDeferredDeletes();
    return true;
  }

  const std::uint32_t now = platform::timeGetTime();
  std::uint32_t slept = 0;
  // In pacing mode DrawFrame advances the accumulator after each present instead.
  if (!pacing) AccumulateFrameTime();

  bool updated = false;
  if (stepState == STEP_READY) {
    ++catchUpCount;
    // The limit is ceil(10 * speedFactor), for example 10 at speed 1 and 15 at speed 1.5. It is
    // ignored until loading is handled. Reaching it skips the update, so the pass draws and resets
    // the count below.
    const int catchUpLimit = static_cast<int>(std::ceil(10.0 * speedFactor));
    if (catchUpCount < catchUpLimit || !loadingDoneHandled) {
      // When pacing, the first update after a draw is always due; later ones need int(0.75 *
      // 16.67) = 12 ms owed. Otherwise a full period must be owed.
      const bool due = pacing ? (!updatedSinceDraw || static_cast<int>(0.75 * period) <= updateAccumulator)
                              : period <= updateAccumulator;
      if (due) {
        if (!playingDemo && speedFactor == 1.0) {
          ++vsyncCheckUpdates;
          // (updatePeriodMs + 999) / updatePeriodMs is ceil(1000 / updatePeriodMs), for example
          // 100 updates at 10 ms, which should take about one second. Three runs in a row
          // finishing within 800 ms set vsyncDisabled, which ends pacing.
          if (vsyncCheckUpdates >= (updatePeriodMs + 999) / updatePeriodMs) {
            if (now - vsyncCheckTime <= 800) {
              if (++vsyncFastRuns >= 3) vsyncDisabled = true;
            } else {
              vsyncFastRuns = 0;
            }
            vsyncCheckTime = now;
            vsyncCheckUpdates = 0;
          }
        }
        if (TryUpdate()) stepState = STEP_UPDATED;
        updatedSinceDraw = true;
        updated = true;
      }
    }
  } else if (stepState == STEP_UPDATED) {
    // After the update, the fractional steps run and one period is paid off the accumulator. When
    // pacing, 0.2 ms more is taken and the result is clamped at zero.
    stepState = STEP_DONE;
    runFractionSteps(step, true);
    if (pacing)
      updateAccumulator = std::max(updateAccumulator - period - 0.2, 0.0);
    else
      updateAccumulator -= period;
    updated = true;
  }

  if (!updated) {
    stepState = STEP_DONE;
    catchUpCount = 0;
    if (updatedSinceDraw) {
      DrawFrame();
    } else {
      // With a period of 16.67 ms and 10 ms owed, the pass sleeps 6 ms. When sleeping is not
      // allowed, it returns false instead.
      const int wait = static_cast<int>(period - updateAccumulator);
      if (wait > 0) {
        if (!allowSleep) return false;
        ++sleepCount;
        platform::Sleep(static_cast<std::uint32_t>(wait));
        slept += static_cast<std::uint32_t>(wait);
      }
    }
  }

  if (loadingThrottle) {
    const std::int64_t busy = static_cast<std::int64_t>(platform::timeGetTime() - now) - slept;
    // The pass yields twice its busy time minus what it already slept, capped at 250 ms. For
    // example, 10 ms busy and no sleep gives 20 ms, so the pass is busy about a third of the time.
    // A yield of 0 still calls Sleep(0).
    const std::int64_t yield = std::min<std::int64_t>(2 * busy - slept, 250);
    if (yield >= 0) {
      if (!allowSleep) return false;
      platform::Sleep(static_cast<std::uint32_t>(yield));
    }
  }

  ProcessDeferredDeletes();
  return true;
}

bool KavoAppBase::TryUpdate() {
  if (screensaverIdle) return false;
  // On the first update after loading is done, outside demos, OnLoadingThreadDone is called once
  // and the loading throttle ends.
  if (loadingDone && !loadingDoneHandled && !playingDemo) {
    loadingDoneHandled = true;
    loadingThrottle = false;
    OnLoadingThreadDone();
  }
  UpdateTick();
  return true;
}

void KavoAppBase::UpdateTick() {
  ++updateCount;
  // While minimized, updates are still counted and music still updates, but the widgets are not
  // updated.
  if (!minimized && widgetManager) widgetManager->UpdateTree();
  if (musicInterface) musicInterface->Update();
  PurgeReleasedSharedImages();
}

void KavoAppBase::UpdateFraction(float step) {
  if (vsyncUpdates && !minimized && widgetManager) widgetManager->UpdateTreeFraction(step);
}

// A skipped frame sets frameSkipped, which turns pacing off in the next ScheduleFrame.
bool KavoAppBase::DrawFrame() {
  if (displayLost) {
    Present(nullptr);
    updatedSinceDraw = false;
    frameSkipped = true;
    return false;
  }
  const std::uint32_t now = platform::timeGetTime();
  if (screensaverIdle) {
    updatedSinceDraw = false;
    frameSkipped = true;
    return false;
  }

  inPaint = true;
  const bool drawn = widgetManager && widgetManager->PaintDirtyWidgets();
  inPaint = false;

  // Presents only when something was painted, 1000 ms have passed since the last present, or a
  // redraw is forced. Even then it waits until nextPresentTime, compared signed so the clock wrap
  // is handled.
  const bool wanted = drawn || now - lastPresentTime.load() >= 1000 || forceRedraw;
  if (!wanted || static_cast<std::int32_t>(now - nextPresentTime.load()) < 0) {
    updatedSinceDraw = false;
    frameSkipped = true;
    return false;
  }

  frameSkipped = false;
  ++drawCount;
  totalDrawTime += static_cast<int>(platform::timeGetTime() - now);

  if (windowIsWindowed && waitForVSync && vsyncBySleep) {
    // At 60 Hz the frame time is 16 ms; if 10 ms have passed since the last present, it sleeps 6
    // ms. A refresh rate of 0 counts as 1.
    const std::uint32_t frameTime = static_cast<std::uint32_t>(1000 / std::max(refreshRate, 1));
    const std::uint32_t since = platform::timeGetTime() - lastPresentTime.load();
    if (since < frameTime) platform::Sleep(frameTime - since);
  }

  const std::uint32_t presentStart = platform::timeGetTime();
  lastPresentTime = presentStart;
  Present(nullptr);
  AccumulateFrameTime();
  const std::uint32_t after = platform::timeGetTime();
  lastBltTime = static_cast<int>(after - presentStart);

  // While loading, the next present moves past the previous one by this frame's time (at least 15
  // ms) plus 35 ms, but never earlier than now. A 20 ms frame pushes it 55 ms further.
  if (loadingStarted && !loadingDone) {
    const std::uint32_t frameTime = std::max<std::uint32_t>(after - now, 15);
    nextPresentTime = laterTime(nextPresentTime.load() + frameTime + 35, after);
  } else {
    nextPresentTime = after;
  }

  updatedSinceDraw = false;
  forceRedraw = false;
  return true;
}

void KavoAppBase::QueueDeferredDelete(DeferredObject* object) {
  // Null is ignored. The object is tagged with the current nesting level.
  if (object) deferredDeletes.emplace_back(stepNesting, object);
}

// The due objects are collected before any is deleted, so a destructor that queues more objects
// does not disturb the walk; those wait for a later call.
void KavoAppBase::ProcessDeferredDeletes() {
  std::vector<DeferredObject*> due;
  for (auto it = deferredDeletes.begin(); it != deferredDeletes.end();) {
    if (it->first >= stepNesting) {
      due.push_back(it->second);
      it = deferredDeletes.erase(it);
    } else {
      ++it;
    }
  }
  for (DeferredObject* object : due) delete object;
}

}  // namespace Kavo
