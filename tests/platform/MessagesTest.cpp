/*
 * Drives the scripted platform through the ScriptedWindow fixture and checks the messages the
 * window procedure records. It covers mouse position packing, cursor queries, double-click rules,
 * wheel deltas, key flags, character translation, focus and activation, show states, hover
 * tracking, procedure chaining, stale handles, registered messages and capture. Each test injects
 * input with the scripted helpers, then calls Drain to pump and dispatch the queue and Only to
 * keep the kinds under test, because one input often yields several messages. Time moves only
 * through advance_ms, so every timing limit can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include "ScriptedWindow.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/DirectDraw.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/SystemInfo.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

namespace ps = platform::scripted;
using namespace platform;
using platform_test::ScriptedWindow;
using platform_test::Seen;

namespace {

// Reduces records to message numbers, so a whole sequence is compared in one expectation.
std::vector<std::uint32_t> Kinds(const std::vector<Seen>& s) {
  std::vector<std::uint32_t> out;
  for (const Seen& x : s) out.push_back(x.message);
  return out;
}

// Holds the presses, releases and double clicks of all three buttons, so a click's pair is counted
// whichever kind the platform picked.
const std::vector<std::uint32_t> kButtons = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
                                             WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK,
                                             WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};

}  // namespace

TEST_F(ScriptedWindow, LeftClickPacksClientPositionIntoLParam) {
  ps::click(1, 10, 20);
  const auto got = Only(Drain(), kButtons);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
  // The low word is x = 10 (0x000A) and the high word is y = 20 (0x0014).
  EXPECT_EQ(got[0].lParam, 0x0014000A);
  EXPECT_EQ(got[0].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(got[1].message, WM_LBUTTONUP);
  EXPECT_EQ(got[1].lParam, 0x0014000A);
  // wParam gives the button state after the event: set on the press, cleared on the release.
  EXPECT_EQ(got[1].wParam & MK_LBUTTON, 0u);
}

TEST_F(ScriptedWindow, PointerOverTheWindowAsksForTheCursorFirst) {
  ps::mouse_move(3, 4);
  const auto got = Only(Drain(), {WM_SETCURSOR, WM_MOUSEMOVE});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_SETCURSOR);
  // WM_SETCURSOR carries the window in wParam, and in lParam the hit-test code (low word) and the
  // mouse message that caused it (high word).
  EXPECT_EQ(got[0].wParam, reinterpret_cast<WParam>(window));
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(got[0].lParam)), HTCLIENT);
  EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(got[0].lParam)), WM_MOUSEMOVE);
  // While the window holds the capture, no cursor query is sent.
  SetCapture(window);
  ps::mouse_move(5, 6);
  EXPECT_TRUE(Only(Drain(), {WM_SETCURSOR}).empty());
}

TEST_F(ScriptedWindow, NegativeCoordinatesSurviveThePacking) {
  SetCapture(window);
  // Capture keeps the off-window move on this window; GET_X_LPARAM and GET_Y_LPARAM sign-extend
  // the 16-bit fields, so -5 and -300 come back negative.
  ps::mouse_move(-5, -300);
  const auto got = Only(Drain(), {WM_MOUSEMOVE});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(got[0].lParam), -5);
  EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), -300);
}

TEST_F(ScriptedWindow, DoubleClicksFollowTimeDistanceAndButton) {
  struct Case {
    const char* name;
    int second_button;
    int dx;
    std::uint32_t wait_ms;
    std::uint32_t expected;
  } cases[] = {
      {"quick second press", 1, 0, 200, WM_LBUTTONDBLCLK},
      {"at the limit", 1, 2, 500, WM_LBUTTONDBLCLK},
      {"too slow", 1, 0, 501, WM_LBUTTONDOWN},
      {"moved too far", 1, 3, 100, WM_LBUTTONDOWN},
      {"other button", 2, 0, 100, WM_RBUTTONDOWN},
  };
  // The limits shown are 500 ms and 2 pixels: 500 ms with dx 2 still pairs, while 501 ms or dx 3
  // gives a plain press, and so does the other button.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ps::advance_ms(2000);  // forget earlier clicks
    ps::click(1, 100, 100);
    Drain();
    // The wait starts after the first click's messages are drained, so only the scripted clock
    // decides the case.
    ps::advance_ms(c.wait_ms);
    ps::click(c.second_button, 100 + c.dx, 100);
    const auto got = Only(Drain(), kButtons);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, c.expected);
  }
}

// Once a pair is complete, a third quick press starts over as a plain WM_LBUTTONDOWN.
TEST_F(ScriptedWindow, ThirdQuickClickStartsANewPair) {
  ps::click(1, 5, 5);
  ps::click(1, 5, 5);
  ps::click(1, 5, 5);
  const auto got = Only(Drain(), {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  EXPECT_EQ(Kinds(got), (std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

// Without CS_DBLCLKS in the class style, two quick presses at one point stay two plain presses.
TEST_F(ScriptedWindow, ClassWithoutDoubleClickStyleGetsPlainPresses) {
  WindowClass wc;
  wc.name = "Plain";
  wc.proc = &platform_test::RecordingProc;
  ASSERT_TRUE(RegisterClass(wc));
  Window* plain = CreateWindowEx(0, "Plain", L"p", WS_POPUP, 0, 0, 100, 100, nullptr);
  ShowWindow(plain, SW_SHOW);
  Drain();
  ps::click(1, 5, 5);
  ps::click(1, 5, 5);
  const auto got = Only(Drain(), {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  EXPECT_EQ(Kinds(got), (std::vector<std::uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
}

TEST_F(ScriptedWindow, WheelNotchesCarry120PerNotchInTheHighWord) {
  ps::wheel(1);
  ps::wheel(-2);
  const auto got = Only(Drain(), {WM_MOUSEWHEEL});
  ASSERT_EQ(got.size(), 2u);
  // Each notch is worth 120, so -2 notches give -240; GET_WHEEL_DELTA_WPARAM reads the high word
  // as signed, while HIWORD reads it unsigned.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].wParam), 120);
  EXPECT_EQ(HIWORD(got[0].wParam), 120);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[1].wParam), -240);
}

TEST_F(ScriptedWindow, AltF4IsASystemKeyAndClosesThroughTheDefaultProcedure) {
  ps::key(VK_MENU, true);
  ps::key(VK_F4, true);
  const auto got = Drain();
  const auto keys = Only(got, {WM_KEYDOWN, WM_SYSKEYDOWN});
  ASSERT_EQ(keys.size(), 2u);
  // With Alt held, both presses come as WM_SYSKEYDOWN, and the F4 press has the Alt bit set in
  // lParam.
  EXPECT_EQ(keys[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(keys[0].wParam, VK_MENU);
  EXPECT_EQ(keys[1].message, WM_SYSKEYDOWN);
  EXPECT_EQ(keys[1].wParam, VK_F4);
  EXPECT_NE(static_cast<std::uint32_t>(keys[1].lParam) & KF_ALTDOWN_BIT, 0u);
  // The recording procedure passed it to DefWindowProc: SC_CLOSE, WM_CLOSE, destroyed.
  const auto closing = Only(got, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY});
  // The default procedure turns Alt+F4 into WM_SYSCOMMAND, then WM_CLOSE, then WM_DESTROY, in that
  // order.
  EXPECT_EQ(Kinds(closing), (std::vector<std::uint32_t>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(ScriptedWindow, KeyMessagesCarryRepeatAndReleaseBits) {
  ps::key('A', true);
  // The third argument marks the press as a repeat of a key already down.
  ps::key('A', true, true);
  ps::key('A', false);
  const auto got = Only(Drain(), {WM_KEYDOWN, WM_KEYUP});
  ASSERT_EQ(got.size(), 3u);
  const auto bits = [](const Seen& s) { return static_cast<std::uint32_t>(s.lParam); };
  EXPECT_EQ(bits(got[0]) & (KF_REPEAT_BIT | KF_UP_BIT), 0u);
  // The low 16 bits of lParam hold the repeat count, 1 for a single press.
  EXPECT_EQ(bits(got[0]) & 0xFFFFu, 1u);
  EXPECT_EQ(bits(got[1]) & KF_REPEAT_BIT, KF_REPEAT_BIT);
  EXPECT_EQ(got[2].message, WM_KEYUP);
  // A release sets both the repeat bit (previous state down) and the release bit.
  EXPECT_EQ(bits(got[2]) & (KF_REPEAT_BIT | KF_UP_BIT), KF_REPEAT_BIT | KF_UP_BIT);
}

TEST_F(ScriptedWindow, TypedTextArrivesAsUtf16Units) {
  ps::type_text("\xC3\xA9");          // é
  ps::type_text("\xF0\x9F\x98\x80");  // U+1F600, a surrogate pair
  const auto got = Only(Drain(), {WM_CHAR});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].wParam, 0xE9u);
  // U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give 0xD800 + 0x3D = 0xD83D, and its
  // low ten bits, 0x200, give 0xDC00 + 0x200 = 0xDE00.
  EXPECT_EQ(got[1].wParam, 0xD83Du);
  EXPECT_EQ(got[2].wParam, 0xDE00u);
}

TEST_F(ScriptedWindow, ControlCharactersAreSynthesised) {
  struct Case {
    std::uint32_t modifier;  // 0 for none
    std::uint32_t key;
    std::uint32_t expected;
  } cases[] = {
      {VK_CONTROL, 'C', 3},  {VK_CONTROL, 'X', 24}, {VK_CONTROL, 'V', 22}, {VK_CONTROL, 'Z', 26},
      {0, VK_BACK, 8},       {0, VK_TAB, 9},        {0, VK_RETURN, 13},    {0, VK_ESCAPE, 27},
  };
  // Ctrl with a letter gives the letter's alphabet position (C 3, X 24, V 22, Z 26), and the four
  // keys give their control codes; TranslateMessage in Drain produces each WM_CHAR.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    if (c.modifier) ps::key(c.modifier, true);
    ps::key_press(c.key);
    if (c.modifier) ps::key(c.modifier, false);
    const auto chars = Only(Drain(), {WM_CHAR, WM_SYSCHAR});
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].message, WM_CHAR);
    EXPECT_EQ(chars[0].wParam, c.expected);
  }
}

TEST_F(ScriptedWindow, AltLetterGivesSystemCharacterNotCharacter) {
  ps::key(VK_MENU, true);
  ps::key_press('R');
  ps::key(VK_MENU, false);
  const auto got = Drain();
  const auto chars = Only(got, {WM_CHAR, WM_SYSCHAR});
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].message, WM_SYSCHAR);
  // Alt+R yields WM_SYSCHAR with the lowercase letter, and both releases come as system key-ups.
  EXPECT_EQ(chars[0].wParam, static_cast<WParam>('r'));
  EXPECT_EQ(Only(got, {WM_SYSKEYUP}).size(), 2u);  // R and Alt
}

TEST_F(ScriptedWindow, KeyStateFollowsPressesAndToggles) {
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  ps::key(VK_SHIFT, true);
  ps::mouse_button(2, true, 1, 1);
  Drain();
  // A held key gives a negative state because the high bit is set; the low bit flips on each
  // press.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT) & 1, 1);
  // The mouse button press is tracked in the same key state as VK_RBUTTON.
  EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
  ps::key(VK_SHIFT, false);
  Drain();
  EXPECT_EQ(GetKeyState(VK_SHIFT), 1);  // up, toggled once
}

TEST_F(ScriptedWindow, FocusChangesGiveActivateApp) {
  ps::focus(false);
  ps::focus(false);  // no change, no second message
  ps::focus(true);
  // Only real changes count: the repeated loss is dropped, leaving wParam 0 for the loss and 1 for
  // the gain.
  const auto got = Only(Drain(), {WM_ACTIVATEAPP});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(got[1].wParam, 1u);
}

TEST_F(ScriptedWindow, KeysHeldWhenFocusGoesAwayAreNotLeftDown) {
  ps::key(VK_MENU, true);  // Alt+Tab: the release goes to another program
  ps::focus(false);
  ps::focus(true);
  ps::key_press('A');
  const auto got = Drain();
  // Focus loss forgets the held Alt, so the later A is a plain WM_KEYDOWN and VK_MENU reads as up.
  EXPECT_EQ(Only(got, {WM_KEYDOWN}).size(), 1u);
  EXPECT_EQ(Only(got, {WM_SYSKEYDOWN, WM_SYSCHAR}).size(), 1u);  // only the Alt press itself
  EXPECT_EQ(GetKeyState(VK_MENU) & 0x8000, 0);
}

TEST_F(ScriptedWindow, ReplacingTheActiveWindowDeactivatesThenActivatesTheNewOne) {
  WindowClass wc;
  wc.name = "InvisWindow";
  wc.proc = &platform_test::RecordingProc;
  RegisterClass(wc);
  // A window with no style and zero size is created but never shown, and it still receives
  // WM_ACTIVATEAPP below.
  Window* invisible = CreateWindowEx(0, "InvisWindow", L"", 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(invisible, nullptr);
  EXPECT_EQ(GetActiveWindow(), window);
  // Destroying the active window leaves no active window, and a new window only becomes active
  // once shown.
  DestroyWindow(window);
  EXPECT_EQ(GetActiveWindow(), nullptr);
  Window* next = CreateWindowEx(0, "MainWindow", L"Test", WS_POPUP, 0, 0, 800, 600, nullptr);
  EXPECT_EQ(GetActiveWindow(), nullptr);  // not before it is shown
  ShowWindow(next, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), next);
  const auto got = Only(Drain(), {WM_ACTIVATEAPP});
  ASSERT_EQ(got.size(), 3u);  // 0 to the invisible window, then 1 to both
  EXPECT_EQ(got[0].wParam, 0u);
  EXPECT_EQ(got[1].wParam, 1u);
  EXPECT_EQ(got[2].wParam, 1u);
  ShowWindow(next, SW_MINIMIZE);
  // Minimising the active window first sends the deactivation, and only then the size change.
  const auto minimised = Only(Drain(), {WM_ACTIVATEAPP, WM_SIZE});
  ASSERT_EQ(minimised.size(), 3u);
  EXPECT_EQ(minimised[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(minimised[0].wParam, 0u);
}

TEST_F(ScriptedWindow, MinimiseRestoreMoveAndCloseRequests) {
  ShowWindow(window, SW_MINIMIZE);
  auto got = Only(Drain(), {WM_SIZE});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, SIZE_MINIMIZED);
  EXPECT_TRUE(IsIconic(window));
  WindowPlacement wp;
  ASSERT_TRUE(GetWindowPlacement(window, &wp));
  // The placement reports the minimised state as SW_SHOWMINIMIZED.
  EXPECT_EQ(wp.showCmd, SW_SHOWMINIMIZED);

  ps::restore();
  ps::maximize();
  ps::move_window(30, 40);
  ps::request_close();
  // The scripted requests are queued and arrive in request order: restore, maximise, move, close.
  got = Only(Drain(), {WM_SIZE, WM_MOVE, WM_CLOSE});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].wParam, SIZE_RESTORED);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(800, 600));
  EXPECT_EQ(got[1].wParam, SIZE_MAXIMIZED);
  // The fixture's client size, 800 by 600, goes into lParam as width in the low word and height in
  // the high word.
  EXPECT_EQ(got[1].lParam, MAKELPARAM(800, 600));  // the client size stays
  EXPECT_EQ(got[2].message, WM_MOVE);
  EXPECT_EQ(got[2].lParam, MAKELPARAM(30, 40));
  EXPECT_EQ(got[3].message, WM_CLOSE);
  // RecordingProc passes WM_CLOSE to DefWindowProc, which destroys the window.
  EXPECT_FALSE(IsWindow(window));  // the default procedure destroyed it
}

TEST_F(ScriptedWindow, PlacementReadsMaximisedUntilRestored) {
  WindowPlacement wp;
  ps::maximize();
  Drain();
  ASSERT_TRUE(GetWindowPlacement(window, &wp));
  EXPECT_EQ(wp.showCmd, SW_SHOWMAXIMIZED);
  // Maximising sets WS_MAXIMIZE in the style, and restoring clears it again.
  EXPECT_NE(GetWindowStyle(window) & WS_MAXIMIZE, 0u);
  ps::restore();
  Drain();
  ASSERT_TRUE(GetWindowPlacement(window, &wp));
  EXPECT_EQ(wp.showCmd, SW_SHOWNORMAL);
  EXPECT_EQ(GetWindowStyle(window) & WS_MAXIMIZE, 0u);
}

TEST_F(ScriptedWindow, DisplayChangeCarriesDepthAndSize) {
  ps::set_desktop(1280, 720, 16, 60);
  ps::display_changed();
  const auto got = Only(Drain(), {WM_DISPLAYCHANGE});
  ASSERT_EQ(got.size(), 1u);
  // set_desktop's third value, 16, arrives in wParam and the size in lParam; the fourth value is
  // not part of the message.
  EXPECT_EQ(got[0].wParam, 16u);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(1280, 720));
}

TEST_F(ScriptedWindow, AProgramCloseRequestReachesAShownWindowWhenNoneIsActive) {
  ps::focus(false);
  ShowWindow(window, SW_HIDE);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  // The window is shown again without activation, so no window is active when the close request
  // comes.
  ASSERT_EQ(GetActiveWindow(), nullptr);
  ps::request_close();
  const auto got = Only(Drain(), {WM_CLOSE});
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(ScriptedWindow, HoverAfterRestingAndLeave) {
  ps::mouse_move(50, 60);
  Drain();
  // The default hover wait is 400 ms: nothing at 399, one WM_MOUSEHOVER at 400, carrying the
  // resting point.
  ps::advance_ms(399);
  EXPECT_TRUE(Only(Drain(), {WM_MOUSEHOVER}).empty());
  ps::advance_ms(1);
  auto got = Only(Drain(), {WM_MOUSEHOVER});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].lParam, MAKELPARAM(50, 60));
  ps::advance_ms(1000);
  // Hover fires once per rest, not again while the pointer stays still.
  EXPECT_TRUE(Only(Drain(), {WM_MOUSEHOVER}).empty());  // once per rest
  ps::mouse_leave();
  EXPECT_EQ(Only(Drain(), {WM_MOUSELEAVE}).size(), 1u);
}

TEST_F(ScriptedWindow, TrackMouseEventSetsTheHoverTime) {
  TrackMouseEventInfo t;
  t.flags = TME_HOVER;
  t.window = window;
  // hoverTime 1000 moves the threshold to 1000 ms, checked at 999 and 1000.
  t.hoverTime = 1000;
  ASSERT_TRUE(TrackMouseEvent(t));
  ps::mouse_move(5, 5);
  Drain();
  ps::advance_ms(999);
  EXPECT_TRUE(Only(Drain(), {WM_MOUSEHOVER}).empty());
  ps::advance_ms(1);
  EXPECT_EQ(Only(Drain(), {WM_MOUSEHOVER}).size(), 1u);
  // Back to the default; the request starts the wait again.
  t.hoverTime = HOVER_DEFAULT;
  ASSERT_TRUE(TrackMouseEvent(t));
  ps::advance_ms(399);
  EXPECT_TRUE(Only(Drain(), {WM_MOUSEHOVER}).empty());
  ps::advance_ms(1);
  EXPECT_EQ(Only(Drain(), {WM_MOUSEHOVER}).size(), 1u);
  // Any pointer that is not a live window, here the address of t, is refused.
  t.window = reinterpret_cast<Window*>(&t);
  EXPECT_FALSE(TrackMouseEvent(t));
}

TEST_F(ScriptedWindow, WindowProcedureChainPassesMessagesOn) {
  static std::vector<std::uint32_t> front_seen;
  front_seen.clear();
  struct Front {
    // Proc is a plain function with no captures, so the previous procedure is kept in a
    // function-local static.
    static WindowProc& previous() {
      static WindowProc p = nullptr;
      return p;
    }
    static LResult Proc(Window* w, std::uint32_t m, WParam wp, LParam lp) {
      front_seen.push_back(m);
      // Returning without calling on hides this press from RecordingProc, so only W is recorded.
      if (m == WM_KEYDOWN && wp == 'Q') return 7;  // swallowed here
      return CallWindowProc(previous(), w, m, wp, lp);
    }
  };
  Front::previous() = SetWindowProc(window, &Front::Proc);
  ASSERT_EQ(Front::previous(), &platform_test::RecordingProc);
  ps::key('Q', true);
  ps::key('W', true);
  const auto got = Only(Drain(), {WM_KEYDOWN});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, static_cast<WParam>('W'));
  // SendMessage runs the chain at once and returns Front's 7.
  EXPECT_EQ(SendMessage(window, WM_KEYDOWN, 'Q', 0), 7);
  EXPECT_GE(front_seen.size(), 2u);
}

TEST_F(ScriptedWindow, UserDataPlacementAndStaleHandles) {
  // Setting user data returns the previous value, 0 for a fresh window.
  EXPECT_EQ(SetWindowUserData(window, 1234), 0);
  EXPECT_EQ(GetWindowUserData(window), 1234);
  Point p{5, 6};
  ASSERT_TRUE(ClientToScreen(window, &p));
  // The window sits at 64,64 with no offset for the caption, so client 5,6 maps to screen 69,70.
  EXPECT_EQ(p.x, 69);
  EXPECT_EQ(p.y, 70);
  EXPECT_EQ(WindowFromPoint(Point{64, 64}), window);
  EXPECT_EQ(WindowFromPoint(Point{63, 64}), nullptr);
  // The right edge is exclusive: 64 + 800 = 864 falls outside, as does x 63 on the left.
  EXPECT_EQ(WindowFromPoint(Point{864, 100}), nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  EXPECT_FALSE(IsWindow(window));
  // A destroyed handle reads user data as 0, and posting to it or showing it fails.
  EXPECT_EQ(GetWindowUserData(window), 0);
  EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
  EXPECT_FALSE(ShowWindow(window, SW_SHOW));
  // New windows never take an old handle's place.
  for (int i = 0; i < 8; ++i) {
    Window* next = CreateWindowEx(0, "MainWindow", L"n", WS_POPUP, 0, 0, 10, 10, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, window);
    EXPECT_FALSE(IsWindow(window));
    DestroyWindow(next);
  }
}

TEST_F(ScriptedWindow, PostedMessagesKeepOrderAndRegisteredNumbersAreStable) {
  const std::uint32_t notify = RegisterWindowMessage("NotifyProduct");
  // Registered numbers fall in 0xC000 to 0xFFFF; one name always gets one number and different
  // names get different numbers.
  EXPECT_GE(notify, 0xC000u);
  EXPECT_LE(notify, 0xFFFFu);
  EXPECT_EQ(notify, RegisterWindowMessage("NotifyProduct"));
  EXPECT_NE(notify, RegisterWindowMessage("NotifyOther"));
  PostMessage(window, WM_USER + 1, 1, 2);
  // The broadcast also reaches the window, and after the direct post, so queue order is kept.
  PostMessage(HWND_BROADCAST, notify, 0, 0);
  const auto got = Only(Drain(), {WM_USER + 1, notify});
  EXPECT_EQ(Kinds(got), (std::vector<std::uint32_t>{WM_USER + 1, notify}));
}

TEST_F(ScriptedWindow, CaptureKeepsMouseMessagesOnTheCapturingWindow) {
  // SetCapture returns the previous capturing window, none here.
  EXPECT_EQ(SetCapture(window), nullptr);
  EXPECT_EQ(GetCapture(), window);
  ps::mouse_move(900, 700);  // outside the 800 x 600 client area
  const auto moves = Only(Drain(), {WM_MOUSEMOVE});
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].lParam, MAKELPARAM(900, 700));
  platform_test::seen().clear();
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  // No Drain is needed: WM_CAPTURECHANGED reaches the procedure during ReleaseCapture itself,
  // after seen was cleared.
  EXPECT_EQ(Only(platform_test::seen(), {WM_CAPTURECHANGED}).size(), 1u);
}
