/*
 * Tests the platform's desktop services under the scripted backend, which records what would reach
 * the desktop and answers from values the test sets. Most tests use the Services fixture, which
 * switches scripted mode on before each test and off after it. The tests read back what was
 * opened, shown or looked up through the ps accessors. The pointer test uses the ScriptedWindow
 * fixture and drives input through the virtual clock. The single-instance test does its own
 * activation and makes its own window to receive broadcast notices.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ScriptedWindow.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/DirectDraw.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/SingleInstance.h"
#include "platform/SystemInfo.h"
#include "platform/UrlOpener.h"
#include "platform/VirtualKeys.h"

using namespace platform;
namespace ps = platform::scripted;
using platform_test::ScriptedWindow;

namespace {

class Services : public ::testing::Test {
 protected:
  // Scripted mode is on for the whole test, so opened URLs, shown message boxes and desktop facts
  // all go through the scripted backend.
  void SetUp() override { ps::activate(5000); }
  void TearDown() override { ps::deactivate(); }
};

}  // namespace

TEST_F(Services, UrlOpenerAcceptsOnlyPlainWebAddresses) {
  // Each case pairs a URL with whether the check accepts it; accepted URLs are also expected to be
  // opened, and refused ones to return SE_ERR_ACCESSDENIED.
  struct Case {
    const char* url;
    bool accepted;
  } cases[] = {
      {"http://example.com", true},
      {"HTTPS://example.com/path?a=1&b=2#top", true},
      {"https://example.com/;x=$(id)", true},  // handed over as one argument, no shell
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"http://", false},
      {"https:///etc/passwd", false},
      {"http://exa mple.com", false},
      {"http://example.com\n--help", false},
      {"-http://example.com", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsSafeUrl(c.url), c.accepted);
    const int r = OpenUrl(nullptr, c.url);
    // A result above 32 means success, following the ShellExecute convention that the SE_ERR codes
    // belong to.
    if (c.accepted) EXPECT_GT(r, 32);
    else EXPECT_EQ(r, SE_ERR_ACCESSDENIED);
  }
  const auto opened = ps::opened_urls();
  // Three cases are accepted, so exactly three URLs reach the opener; refused URLs are never
  // recorded.
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], "http://example.com");
  // A scripted failure code is handed back to the caller unchanged.
  ps::set_url_open_result(SE_ERR_NOASSOC);
  EXPECT_EQ(OpenUrl(nullptr, "http://example.com"), SE_ERR_NOASSOC);
}

TEST_F(Services, MessageBoxesTakeScriptedAnswersAndAreRecorded) {
  // The queued answer is taken by the next box only; the second box has nothing queued and gets
  // IDOK for its MB_OK type.
  ps::queue_message_box_answer(IDNO);
  EXPECT_EQ(MessageBoxW(nullptr, L"Keep \u00e9?", L"Question", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Failed", "FATAL ERROR", MB_OK | MB_ICONERROR), IDOK);
  const auto boxes = ps::shown_message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // Wide text is recorded converted to UTF-8.
  EXPECT_EQ(boxes[0].text, "Keep \xC3\xA9?");
  EXPECT_EQ(boxes[0].caption, "Question");
  EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_FALSE(boxes[0].had_owner);
  // Masking with 0xF0 keeps only the icon bits of the type, so the narrow variant is shown to
  // record its icon flag.
  EXPECT_EQ(boxes[1].type & 0xF0u, MB_ICONERROR);
}

TEST_F(Services, LibraryLoaderServesItsOwnEntryPointsAndReportsTheRestMissing) {
  // None of these libraries is provided, so each load returns null and none is reported present.
  for (const char* missing : {"bass.dll", "fmod.dll", "j2k-codec.dll", "flash.ocx", "d3d8.dll",
                              "property_wnd", "PASSWORD.CPL", "IMAGEHLP.DLL"}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(LoadLibrary(missing), nullptr);
    EXPECT_FALSE(IsModulePresent(missing));
  }
  // The module name matches regardless of case.
  Module* ddraw = LoadLibrary("DDraw.DLL");
  ASSERT_NE(ddraw, nullptr);
  auto create = reinterpret_cast<DirectDrawCreateExFn>(GetProcAddress(ddraw, "DirectDrawCreateEx"));
  ASSERT_NE(create, nullptr);
  void* dd = nullptr;
  ASSERT_EQ(create(nullptr, &dd, IID_IDirectDraw7, nullptr), DD_OK);
  static_cast<DirectDraw*>(dd)->Release();
  // A served module exports only some entry points: DirectDrawCreate is found,
  // DirectDrawEnumerateA is not.
  EXPECT_NE(GetProcAddress(ddraw, "DirectDrawCreate"), nullptr);
  EXPECT_EQ(GetProcAddress(ddraw, "DirectDrawEnumerateA"), nullptr);
  EXPECT_NE(LoadLibrary("dsound.dll"), nullptr);
  // A module can load and still export nothing that is asked of it.
  Module* version = LoadLibrary("version.dll");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(GetProcAddress(version, "GetFileVersionInfoSizeA"), nullptr);
  EXPECT_NE(GetProcAddress(LoadLibrary("user32.dll"), "GetLastInputInfo"), nullptr);
  EXPECT_TRUE(FreeLibrary(ddraw));
  EXPECT_FALSE(FreeLibrary(ddraw));  // its only reference is gone
  EXPECT_EQ(GetProcAddress(ddraw, "DirectDrawCreate"), nullptr);
}

TEST_F(Services, FolderLookupUsesTheDataHome) {
  // The folder path comes from XDG_DATA_HOME, with its trailing slash dropped; the old value is
  // put back at the end.
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/tmp/data-home/", 1);
  auto fn = reinterpret_cast<SHGetFolderPathAFn>(GetProcAddress(LoadLibrary("shell32.dll"), "SHGetFolderPathA"));
  ASSERT_NE(fn, nullptr);
  char path[260];
  EXPECT_EQ(fn(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), 0);
  EXPECT_STREQ(path, "/tmp/data-home");
  // An unknown folder id gives a negative result.
  EXPECT_LT(fn(nullptr, 0x7F, nullptr, 0, path), 0);
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST_F(Services, ClipboardKeepsTextBeyondLatin1) {
  std::wstring text;
  // Nothing has been set yet in this test, so reading the clipboard fails.
  EXPECT_FALSE(GetClipboardText(&text));
  // The text needs one, two, three and four UTF-8 bytes per character, as the expected UTF-8 below
  // shows.
  ASSERT_TRUE(SetClipboardText(L"A\u00e9\u4e2d\U0001F600"));
  ASSERT_TRUE(GetClipboardText(&text));
  EXPECT_EQ(text, L"A\u00e9\u4e2d\U0001F600");
  std::string utf8;
  ASSERT_TRUE(GetClipboardTextUtf8(&utf8));
  EXPECT_EQ(utf8, "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
  // Damaged UTF-8 is stored as replacement characters, never as raw bytes.
  ASSERT_TRUE(SetClipboardTextUtf8("x\xC3"));
  ASSERT_TRUE(GetClipboardText(&text));
  EXPECT_EQ(text, L"x\uFFFD");
}

TEST_F(Services, CursorsCountersAndValidation) {
  EXPECT_NE(LoadCursor(IDC_ARROW), nullptr);
  EXPECT_EQ(LoadCursor(IDC_ARROW), LoadCursor(IDC_ARROW));
  EXPECT_EQ(LoadCursor(12345), nullptr);
  // 128 bytes per mask is 32 rows of 32 one-bit pixels, the size a 32x32 cursor needs.
  std::uint8_t and_mask[128], xor_mask[128];
  std::fill(and_mask, and_mask + 128, 0xFF);
  std::fill(xor_mask, xor_mask + 128, 0x00);
  // A 16x16 size and a hotspot at x 32 are both refused, while hotspot 11,4 at 32x32 is accepted.
  EXPECT_EQ(CreateCursor(11, 4, 16, 16, and_mask, xor_mask), nullptr);
  EXPECT_EQ(CreateCursor(32, 4, 32, 32, and_mask, xor_mask), nullptr);
  Cursor hand = CreateCursor(11, 4, 32, 32, and_mask, xor_mask);
  ASSERT_NE(hand, nullptr);
  // SetCursor returns the previous cursor, and there is none yet.
  EXPECT_EQ(SetCursor(hand), nullptr);
  EXPECT_EQ(GetCursor(), hand);
  // A stock cursor cannot be destroyed; destroying the current cursor also clears it.
  EXPECT_FALSE(DestroyCursor(LoadCursor(IDC_ARROW)));
  EXPECT_TRUE(DestroyCursor(hand));
  EXPECT_EQ(GetCursor(), nullptr);
  // ShowCursor returns the display counter after the change: it goes from 0 to -1 on hide and back
  // to 0 on show.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_EQ(ShowCursor(true), 0);
}

TEST_F(Services, DesktopFacts) {
  // With this scripted desktop, the work area equals the whole 1280 by 1024 screen, the
  // screensaver reads as inactive and the refresh rate is 75.
  ps::set_desktop(1280, 1024, 32, 75);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_TABLETPC), 0);
  Rect work;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work, (Rect{0, 0, 1280, 1024}));
  int active = 1;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
  EXPECT_EQ(active, 0);
  EXPECT_FALSE(SystemParametersInfo(0x9999, 0, &active, 0));
  EXPECT_EQ(GetDesktopRefreshRate(), 75);
  // Sound files are not played, so the call reports failure.
  EXPECT_FALSE(PlaySoundFile("c:\\windows\\media\\x.wav"));
}

TEST_F(ScriptedWindow, PointerAndLastInputFollowTheScript) {
  std::uint32_t tick = 0;
  // No input has been scripted yet, so there is no last-input time.
  EXPECT_FALSE(GetLastInputInfo(&tick));
  ps::advance_ms(250);
  ps::mouse_move(7, 9);
  Drain();
  Point p;
  ASSERT_TRUE(GetCursorPos(&p));
  // The fixture's window client area starts at 64,64 on screen, so a move to 7,9 is at 71,73 on
  // screen.
  EXPECT_EQ(p, (Point{64 + 7, 64 + 9}));
  ASSERT_TRUE(ScreenToClient(window, &p));
  EXPECT_EQ(p, (Point{7, 9}));
  ASSERT_TRUE(GetLastInputInfo(&tick));
  // The tick is the virtual time of the move: 1250 after advancing 250 ms means the clock started
  // at 1000.
  EXPECT_EQ(tick, 1250u);
}

TEST(SingleInstanceLock, SecondHolderSeesTheFirstAndItsNoticeArrives) {
  ps::activate();
  WindowClass wc;
  wc.name = "MainWindow";
  wc.proc = &platform_test::RecordingProc;
  RegisterClass(wc);
  Window* w = CreateWindowEx(0, "MainWindow", L"x", WS_POPUP, 0, 0, 10, 10, nullptr);
  // The process id makes the lock name unique, so concurrent test runs do not share a lock.
  const std::string name = "PlatformTest" + std::to_string(getpid()) + "Mutex";
  {
    // The first holder owns the lock; a second holder with the same name in the same process sees
    // it already held and does not own it.
    SingleInstance first(name);
    EXPECT_TRUE(first.Owned());
    EXPECT_FALSE(first.AlreadyRunning());
    SingleInstance second(name);
    EXPECT_TRUE(second.AlreadyRunning());
    EXPECT_FALSE(second.Owned());
    const std::uint32_t notify = RegisterWindowMessage("NotifyPlatformTest");
    PostMessage(HWND_BROADCAST, notify, 0, 0);
    // The record is cleared after posting but before dispatching, so only this pump's deliveries
    // are counted.
    platform_test::seen().clear();
    Message m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(m);
    int count = 0;
    for (const auto& s : platform_test::seen())
      if (s.message == notify) ++count;
    EXPECT_EQ(count, 2);  // the local broadcast and the notice through the socket
  }
  // Both holders have left scope, so the lock is free again and a new holder owns it.
  SingleInstance again(name);
  EXPECT_TRUE(again.Owned());
  DestroyWindow(w);
  ps::deactivate();
}
