#pragma once
// An application object for tests: runs on the scripted platform and its
// virtual clock, counts presents instead of (or besides) showing them, and
// turns the process exits of fatal paths into exceptions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "kavo/app/CommandLine.h"
#include "kavo/app/KavoAppBase.h"
#include "kavo/graphics/Graphics.h"
#include "kavo/graphics/MemoryImage.h"
#include "kavo/widgets/Widget.h"
#include "kavo/widgets/WidgetManager.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

namespace kavo_test {

struct ProcessExit {
  int code;
};

// A full-screen widget with the focus that records what reaches it.
class RecordingWidget : public Kavo::Widget {
public:
  struct Event {
    enum Kind { MouseDown, MouseUp, Wheel, KeyDown, Char } kind;
    int a, b, c;
    bool operator==(const Event& o) const { return kind == o.kind && a == o.a && b == o.b && c == o.c; }
  };
  std::vector<Event> events;
  float lastFraction = 0.0f;

  RecordingWidget() { mWantsFocus = true; }
  void Draw(Kavo::Graphics* g) override {
    g->SetColor(Kavo::Color(0x20, 0x30, 0x48));
    g->FillRect(0, 0, mWidth, mHeight);
  }
  void OnMouseDownCode(int x, int y, int code) override { events.push_back({Event::MouseDown, x, y, code}); }
  void OnMouseUpCode(int x, int y, int code) override { events.push_back({Event::MouseUp, x, y, code}); }
  void OnMouseWheel(int delta) override { events.push_back({Event::Wheel, delta, 0, 0}); }
  void OnKeyDown(int key) override { events.push_back({Event::KeyDown, key, 0, 0}); }
  void OnKeyChar(std::uint16_t ch) override { events.push_back({Event::Char, ch, 0, 0}); }
  void UpdateFraction(float fraction) override { lastFraction = fraction; }
  std::vector<Event> of(Event::Kind kind) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
};

class TestApp : public Kavo::KavoAppBase {
public:
  std::unique_ptr<RecordingWidget> recorder = std::make_unique<RecordingWidget>();
  std::unique_ptr<Kavo::MemoryImage> memoryScreen;

  TestApp() {
    recorder->Resize(0, 0, 800, 600);
    widgetManager->AttachChild(recorder.get());
    widgetManager->SetFocus(recorder.get());
    // Until a display gives its screen image, the widgets paint into memory.
    memoryScreen = std::make_unique<Kavo::MemoryImage>(this);
    memoryScreen->SetSize(800, 600);
    widgetManager->mScreenImage = memoryScreen.get();
  }
  ~TestApp() override {
    Shutdown();
    widgetManager->DetachChild(recorder.get());
    widgetManager->mScreenImage = nullptr;
  }
  // Marks the widgets for painting, as any change of the picture does.
  void dirty() { recorder->Invalidate(); }

  int presents = 0;
  bool presentResult = true;
  std::uint32_t presentCostMs = 0;
  bool useRealDisplay = false;
  bool usePump = false;
  bool keepDirty = false;  // every update dirties the widgets, as a running game does

  bool RedrawDisplay() override {
    ++presents;
    if (presentCostMs) platform::scripted::advance_ms(presentCostMs);
    if (useRealDisplay) return KavoAppBase::RedrawDisplay();
    return presentResult;
  }
  void PumpWindowMessages() override {
    if (usePump) KavoAppBase::PumpWindowMessages();
  }
  void UpdateTick() override {
    KavoAppBase::UpdateTick();
    if (keepDirty) dirty();
  }
  [[noreturn]] void ExitProcess(int code) override { throw ProcessExit{code}; }
  bool SkipChangeToExeDir(const std::string&) override { return true; }
};

// Activates the scripted platform with the clock at 1000 ms for the whole
// life of the fixture: an application held as a fixture member is made after
// it (its frame timing starts on the scripted clock) and gone before it (its
// shutdown never reaches the real platform).
class ScriptedPlatformTest : public ::testing::Test {
protected:
  ScriptedPlatformTest() {
    platform::scripted::activate(1000);
    Kavo::KavoAppBase::displayLost = false;
    Kavo::KavoAppBase::screensaverIdle = false;
  }
  ~ScriptedPlatformTest() override {
    Kavo::KavoAppBase::displayLost = false;
    Kavo::KavoAppBase::screensaverIdle = false;
    platform::scripted::deactivate();
  }
  void SetUp() override {}
  void TearDown() override {}
};

// Runs Init as the game does, with a fresh product name per test so that the
// single-instance lock of one test never meets another's.
inline void initApp(TestApp& app, const std::string& commandLine = "lumaris") {
  static int serial = 0;
  app.width = 800;
  app.height = 600;
  app.companyName = "KavoTests";
  app.productName = "AppTest" + std::to_string(::getpid()) + "_" +
                    std::to_string(++serial);
  if (app.registryKey.empty()) app.registryKey = app.companyName + "\\" + app.productName;
  Kavo::SetProcessCommandLine(commandLine);
  app.Init();
}

}  // namespace kavo_test
