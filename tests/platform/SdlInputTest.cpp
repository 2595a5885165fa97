// The SDL implementation turns SDL's events into the same window messages as
// the scripted one: events are pushed into SDL's queue under the dummy video
// driver and read back through the window procedure.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ScriptedWindow.h"
#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"
#include "platform/detail/Backend.h"

using namespace platform;
using platform_test::Seen;

namespace {

class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    had_driver_ = before != nullptr;
    if (before) saved_driver_ = before;
    // The dummy driver lets SDL video start without a display; the scripted platform is turned off
    // so the SDL backend handles the calls, and the test is skipped when video cannot start.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    scripted::deactivate();
    if (!SdlVideoAvailable()) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    WindowClass wc;
    wc.name = "InputWindow";
    wc.style = CS_DBLCLKS;
    wc.proc = &platform_test::RecordingProc;
    RegisterClass(wc);
    window_ = CreateWindowEx(0, "InputWindow", L"input", WS_POPUP | WS_CAPTION, 0, 0, 800, 600, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
    Drain();
  }
  // The platform is shut down before SDL_VIDEODRIVER is put back, and a variable that was not set
  // before is removed again.
  void TearDown() override {
    ShutdownPlatform();
    if (had_driver_) setenv("SDL_VIDEODRIVER", saved_driver_.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
  }

  // SDL events carry this native window id, which routes them to window_.
  std::uint32_t Id() const { return window_->native_id; }

  // Unlike the scripted fixture, this loop never calls TranslateMessage, so any WM_CHAR seen here
  // comes straight from the SDL backend.
  std::vector<Seen> Drain() {
    platform_test::seen().clear();
    Message m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(m);
    return platform_test::seen();
  }

  static std::vector<Seen> Only(const std::vector<Seen>& all, std::uint32_t kind) {
    std::vector<Seen> out;
    for (const Seen& s : all)
      if (s.message == kind) out.push_back(s);
    return out;
  }

  void Button(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = Id();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    // Pushed events wait in SDL's queue until the next PeekMessage in Drain reads them.
    SDL_PushEvent(&e);
  }

  void Key(bool down, SDL_Keycode sym, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = Id();
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
  }

  void WindowEvent(std::uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = Id();
    e.window.event = event;
    SDL_PushEvent(&e);
  }

  platform::Window* window_ = nullptr;
  bool had_driver_ = false;
  std::string saved_driver_;
};

}  // namespace

TEST_F(SdlInput, ClicksAndDoubleClicksArriveWithTheirPosition) {
  Button(true, 10, 20);
  Button(false, 10, 20);
  // Two presses with no wait on the real clock are expected to form a double click, so the second
  // press is not counted as WM_LBUTTONDOWN.
  Button(true, 10, 20);
  const auto got = Drain();
  const auto down = Only(got, WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].lParam, 0x0014000A);
  ASSERT_EQ(Only(got, WM_LBUTTONUP).size(), 1u);
  EXPECT_EQ(Only(got, WM_LBUTTONDBLCLK).size(), 1u);  // the real clock: well within 500 ms
}

TEST_F(SdlInput, WheelFollowsTheScrollDirection) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = Id();
  e.wheel.y = 1;
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&e);
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;  // "natural" scrolling reports the finger's way
  SDL_PushEvent(&e);
  const auto wheel = Only(Drain(), WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 2u);
  // One notch up gives +120 with the normal direction; the flipped direction inverts the sign to
  // -120.
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), 120);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[1].wParam), -120);
}

TEST_F(SdlInput, AltF4IsASystemKeyThatCloses) {
  Key(true, SDLK_LALT, SDL_SCANCODE_LALT);
  Key(true, SDLK_F4, SDL_SCANCODE_F4);
  const auto sys = Only(Drain(), WM_SYSKEYDOWN);
  ASSERT_EQ(sys.size(), 2u);
  EXPECT_EQ(sys[0].wParam, VK_MENU);
  EXPECT_EQ(sys[1].wParam, VK_F4);
  // The backend maps left Alt to VK_MENU and F4 to VK_F4, and Alt+F4 closes the window through the
  // default procedure, as in the scripted case.
  EXPECT_FALSE(IsWindow(window_));  // the default procedure closed it
}

TEST_F(SdlInput, TextAndControlCharacters) {
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  t.text.windowID = Id();
  std::strcpy(t.text.text, "\xC3\xA9");  // é
  SDL_PushEvent(&t);
  // Ctrl and the key at the C position of a Cyrillic layout.
  Key(true, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
  // The keycode differs from SDLK_c but the scancode is the C position, and with Ctrl held the
  // backend is expected to give control character 3, so the control character follows the
  // scancode.
  Key(true, static_cast<SDL_Keycode>(0x441), SDL_SCANCODE_C);
  Key(false, static_cast<SDL_Keycode>(0x441), SDL_SCANCODE_C);
  Key(false, SDLK_LCTRL, SDL_SCANCODE_LCTRL);
  const auto chars = Only(Drain(), WM_CHAR);
  ASSERT_EQ(chars.size(), 2u);
  // The text event arrives as WM_CHAR 0xE9, ahead of the Ctrl character.
  EXPECT_EQ(chars[0].wParam, 0xE9u);
  EXPECT_EQ(chars[1].wParam, 3u);
}

TEST_F(SdlInput, FocusMinimiseAndCloseRequests) {
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  auto got = Drain();
  const auto act = Only(got, WM_ACTIVATEAPP);
  // Focus loss and gain give WM_ACTIVATEAPP 0 and 1, while minimise and restore give
  // SIZE_MINIMIZED and SIZE_RESTORED.
  ASSERT_EQ(act.size(), 2u);
  EXPECT_EQ(act[0].wParam, 0u);
  EXPECT_EQ(act[1].wParam, 1u);
  const auto size = Only(got, WM_SIZE);
  ASSERT_EQ(size.size(), 2u);
  EXPECT_EQ(size[0].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(size[1].wParam, SIZE_RESTORED);
  SDL_Event q{};
  q.type = SDL_QUIT;
  SDL_PushEvent(&q);
  // SDL_QUIT reaches the window as one WM_CLOSE.
  EXPECT_EQ(Only(Drain(), WM_CLOSE).size(), 1u);
}
