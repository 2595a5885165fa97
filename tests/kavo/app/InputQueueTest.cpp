/*
 * Tests how window messages reach the application's queue and how they are later dispatched.
 * ShouldQueueMessage decides from the pending deque whether a message joins it,
 * HandleWindowMessage feeds messages in, and DispatchQueuedMessages delivers the queued input to
 * widgets, mouse capture, focus and mute state. The fixture starts each test inside the main loop
 * with an empty queue, so the queue sizes checked come only from that test.
 */
#include "kavo/app/InputQueue.h"

#include "AppTestSupport.h"
#include "platform/Messages.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

namespace {

using kavo_test::initApp;
using kavo_test::ScriptedPlatformTest;
using kavo_test::TestApp;
using namespace platform;

// Builds a pending queue in which only the message field of each entry is set.
std::deque<Kavo::QueuedMessage> queueOf(std::initializer_list<std::uint32_t> messages) {
  std::deque<Kavo::QueuedMessage> q;
  for (std::uint32_t m : messages) {
    Kavo::QueuedMessage qm;
    qm.message = m;
    q.push_back(qm);
  }
  return q;
}

// A WM_TIMER is dropped only right after another; a display or colour change is dropped while
// either is pending anywhere in the queue; nothing joins once a WM_CLOSE is pending; mouse moves
// repeat freely. Middle-button up is a queued kind, a double-click and WM_SETCURSOR are not.
TEST(InputQueueRules, WhatJoinsTheQueue) {
  struct Case {
    std::deque<Kavo::QueuedMessage> queue;
    std::uint32_t message;
    bool queued;
  };
  const Case cases[] = {
      {queueOf({}), WM_TIMER, true},
      {queueOf({WM_TIMER}), WM_TIMER, false},
      {queueOf({WM_TIMER, WM_KEYDOWN}), WM_TIMER, true},
      {queueOf({WM_SYSCOLORCHANGE, WM_KEYDOWN}), WM_DISPLAYCHANGE, false},
      {queueOf({WM_DISPLAYCHANGE}), WM_SYSCOLORCHANGE, false},
      {queueOf({WM_KEYDOWN}), WM_DISPLAYCHANGE, true},
      {queueOf({WM_KEYDOWN, WM_CLOSE}), WM_KEYDOWN, false},
      {queueOf({WM_CLOSE}), WM_CLOSE, false},
      {queueOf({WM_MOUSEMOVE}), WM_MOUSEMOVE, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Kavo::ShouldQueueMessage(c.queue, c.message), c.queued) << c.message;
  EXPECT_TRUE(Kavo::IsQueuedMessageKind(WM_MBUTTONUP));
  EXPECT_FALSE(Kavo::IsQueuedMessageKind(WM_MBUTTONDBLCLK));
  EXPECT_FALSE(Kavo::IsQueuedMessageKind(WM_SETCURSOR));
}

class InputQueue : public ScriptedPlatformTest {
protected:
  TestApp app;
  void SetUp() override {
    ScriptedPlatformTest::SetUp();
    initApp(app);
    app.inMainLoop = true;
    app.messageQueue.clear();
  }
  // Calls the window procedure directly for the main window and returns its result.
  LResult send(std::uint32_t message, WParam w = 0, LParam l = 0) {
    return app.HandleWindowMessage(app.mainWindow, message, w, l);
  }
};

// Alt+X returns 0 and is queued; Alt+F4 adds the key and then a WM_CLOSE, and after that no key is
// queued. Dispatching the close sets shutdownDone and closedByUser.
TEST_F(InputQueue, AltKeysAreSwallowedExceptAltF4) {
  EXPECT_EQ(send(WM_SYSKEYDOWN, 'X'), 0);
  ASSERT_EQ(app.messageQueue.size(), 1u);
  send(WM_SYSKEYDOWN, VK_F4);
  // The system's handling of Alt+F4 asks the window to close.
  ASSERT_EQ(app.messageQueue.size(), 3u);
  EXPECT_EQ(app.messageQueue.back().message, WM_CLOSE);
  send(WM_KEYDOWN, 'A');
  EXPECT_EQ(app.messageQueue.size(), 3u) << "nothing is queued after a close";
  app.DispatchQueuedMessages(false);
  EXPECT_TRUE(app.shutdownDone);
  EXPECT_TRUE(app.closedByUser);
}

// While inSystemPopup is set neither keys nor clicks are queued.
TEST_F(InputQueue, NothingIsQueuedDuringASystemPopup) {
  app.inSystemPopup = true;
  send(WM_KEYDOWN, 'A');
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_TRUE(app.messageQueue.empty());
  app.inSystemPopup = false;
  send(WM_KEYDOWN, 'A');
  EXPECT_EQ(app.messageQueue.size(), 1u);
}

// Capture is kept while either button is held and released only when the last one goes up, even at
// (-5, 700) outside the window. The recorded events carry the position and a button code, 1 for
// left and -1 for right.
TEST_F(InputQueue, MouseButtonsKeepTheCaptureWhileAnyIsHeld) {
  send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 200));
  send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(100, 200));
  send(WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(100, 200));
  app.DispatchQueuedMessages(false);
  EXPECT_EQ(GetCapture(), app.mainWindow);
  send(WM_RBUTTONUP, 0, MAKELPARAM(-5, 700));
  app.DispatchQueuedMessages(false);
  EXPECT_EQ(GetCapture(), nullptr);

  using Ev = kavo_test::RecordingWidget::Event;
  std::vector<Ev> clicks;
  for (const Ev& e : app.recorder->events)
    if (e.kind == Ev::MouseDown || e.kind == Ev::MouseUp) clicks.push_back(e);
  const std::vector<Ev> expected = {
      {Ev::MouseDown, 100, 200, 1}, {Ev::MouseDown, 100, 200, -1}, {Ev::MouseUp, 100, 200, 1}, {Ev::MouseUp, -5, 700, -1}};
  EXPECT_EQ(clicks, expected);
}

// The wheel delta is counted in notches of 120 with its sign: 120 gives 1, −120 gives −1, 360
// gives 3.
TEST_F(InputQueue, WheelNotchesBecomeSignedSteps) {
  send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
  send(WM_MOUSEWHEEL, MAKEWPARAM(0, -120));
  send(WM_MOUSEWHEEL, MAKEWPARAM(0, 360));
  app.DispatchQueuedMessages(false);
  std::vector<int> wheel;
  for (const auto& e : app.recorder->of(kavo_test::RecordingWidget::Event::Wheel)) wheel.push_back(e.a);
  EXPECT_EQ(wheel, (std::vector<int>{1, -1, 3}));
}

// Deactivation clears active at send time, while focus loss is applied on dispatch: focus off, one
// automatic mute, the held Q released. Reactivation restores focus and leaves muteCount at 0.
TEST_F(InputQueue, FocusLossMutesAndReleasesHeldKeys) {
  app.active = true;
  app.hasFocus = true;
  app.widgetManager->DispatchKeyDown('Q');
  ASSERT_TRUE(app.widgetManager->mKeyDown['Q']);
  send(WM_ACTIVATEAPP, 0);
  EXPECT_FALSE(app.active);
  app.DispatchQueuedMessages(false);
  EXPECT_FALSE(app.hasFocus);
  EXPECT_EQ(app.autoMuteCount, 1);
  EXPECT_FALSE(app.widgetManager->mKeyDown['Q']);
  send(WM_ACTIVATEAPP, 1);
  app.DispatchQueuedMessages(false);
  EXPECT_TRUE(app.hasFocus);
  EXPECT_EQ(app.muteCount, 0);
}

// Carriage return (13) and 'r' in either case are swallowed system characters, and WM_SYSCHAR 'r'
// returns 0.
TEST_F(InputQueue, SwallowedSystemCharacters) {
  EXPECT_TRUE(app.IsSwallowedSysChar(13));
  EXPECT_TRUE(app.IsSwallowedSysChar('r'));
  EXPECT_TRUE(app.IsSwallowedSysChar('R'));
  EXPECT_FALSE(app.IsSwallowedSysChar('x'));
  EXPECT_EQ(send(WM_SYSCHAR, 'r'), 0);
}

}  // namespace
