#pragma once
// An application object for tests: runs on the scripted platform and its
// virtual clock, counts presents instead of (or besides) showing them, and
// turns the process exits of fatal paths into exceptions.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "kavo/app/CommandLine.h"
#include "kavo/app/KavoAppBase.h"
#include "kavo/widgets/WidgetManagerStandIn.h"
#include "platform/Clock.h"
#include "platform/Platform.h"

namespace kavo_test {

struct ProcessExit {
  int code;
};

class TestApp : public Kavo::KavoAppBase {
public:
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
    if (keepDirty) widgetManager->InvalidateTree();
  }
  [[noreturn]] void ExitProcess(int code) override { throw ProcessExit{code}; }
  bool SkipChangeToExeDir(const std::string&) override { return true; }
};

// Activates the scripted platform with the clock at 1000 ms.
class ScriptedPlatformTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::scripted::activate(1000);
    Kavo::KavoAppBase::displayLost = false;
    Kavo::KavoAppBase::screensaverIdle = false;
  }
  void TearDown() override {
    Kavo::KavoAppBase::displayLost = false;
    platform::scripted::deactivate();
  }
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
