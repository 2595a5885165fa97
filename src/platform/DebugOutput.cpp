/*
 * Sends debug text to standard error or, while a test has set a capture string, appends it there;
 * one mutex serialises writers and guards the sink pointer.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex g_lock;
std::string* g_sink = nullptr;

}  // namespace

void debug_output(const char* text) {
  if (!text) return;
  std::lock_guard<std::mutex> guard(g_lock);
  if (g_sink) {
    *g_sink += text;
    return;
  }
  std::fputs(text, stderr);
  std::fflush(stderr);
}

namespace scripted {

void capture_debug_output(std::string* sink) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_sink = sink;
}

}  // namespace scripted
}  // namespace platform
