/*
 * Gives the message tests a fixture with scripted input and a shown window. SetUp registers a
 * double-click class using RecordingProc, creates an 800 by 600 window at 64,64, drains start-up
 * messages and clears the record. seen is one static vector shared by the procedure and the
 * fixture; Drain clears it before pumping, so each call returns one pump's messages. TearDown
 * turns scripted mode off.
 */
#pragma once
// A scripted platform with one shown window whose procedure records every
// message it gets.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Messages.h"
#include "platform/Platform.h"
#include "platform/Window.h"

namespace platform_test {

struct Seen {
  std::uint32_t message;
  platform::WParam wParam;
  platform::LParam lParam;
};

inline std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}

inline platform::LResult RecordingProc(platform::Window* w, std::uint32_t m, platform::WParam wp,
                                       platform::LParam lp) {
  seen().push_back(Seen{m, wp, lp});
  // Recording comes before the default handling, so messages the default procedure sends in turn
  // are recorded after the one that caused them.
  return platform::DefWindowProc(w, m, wp, lp);
}

class ScriptedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::scripted::activate(1000);
    seen().clear();
    platform::WindowClass wc;
    wc.name = "MainWindow";
    wc.style = platform::CS_DBLCLKS;
    wc.proc = &RecordingProc;
    ASSERT_TRUE(platform::RegisterClass(wc));
    window = platform::CreateWindowEx(0, "MainWindow", L"Test",
                                      platform::WS_POPUP | platform::WS_CAPTION, 64, 64, 800, 600,
                                      nullptr);
    ASSERT_NE(window, nullptr);
    platform::ShowWindow(window, platform::SW_SHOW);
    Drain();
    seen().clear();
  }
  void TearDown() override { platform::scripted::deactivate(); }

  // Pumps and dispatches everything waiting; returns what the procedure saw.
  std::vector<Seen> Drain() {
    seen().clear();
    platform::Message m;
    while (platform::PeekMessage(&m, nullptr, 0, 0, platform::PM_REMOVE)) {
      // Translating before dispatch queues WM_CHAR or WM_SYSCHAR for key presses, and the same
      // loop then delivers them.
      platform::TranslateMessage(m);
      platform::DispatchMessage(m);
    }
    return seen();
  }

  // The messages of the given kinds only.
  static std::vector<Seen> Only(const std::vector<Seen>& all, std::vector<std::uint32_t> kinds) {
    std::vector<Seen> out;
    // The outer loop walks the records, so their order is kept whatever the order of kinds.
    for (const Seen& s : all)
      for (std::uint32_t k : kinds)
        if (s.message == k) out.push_back(s);
    return out;
  }

  platform::Window* window = nullptr;
};

}  // namespace platform_test
