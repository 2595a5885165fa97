/*
 * Answers two questions about the running process: where its executable lives and whether a tracer
 * is attached. Both are read from /proc, and each has a scripted override that tests set. The path
 * override sits under a mutex. The debugger override is a lock-free atomic where -1 means "ask the
 * system".
 */
#include "platform/Process.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace platform {
namespace {

std::mutex g_lock;
std::string g_executable_override;
std::atomic<int> g_debugger_override{-1};

}  // namespace

std::string executable_path() {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_executable_override.empty()) return g_executable_override;
  }
  char buffer[4096];
  // readlink does not add a terminator, so the string is built from the returned length. One byte
  // of the buffer is kept in reserve.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<std::size_t>(n));
}

bool debugger_attached() {
  const int forced = g_debugger_override;
  if (forced >= 0) return forced != 0;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 10, "TracerPid:") == 0) {
      const std::string pid = line.substr(10);
      // Any character other than blanks or '0' means a nonzero tracer pid. "TracerPid:\t0" gives
      // false and "TracerPid:\t4711" gives true.
      return pid.find_first_not_of(" \t0") != std::string::npos;
    }
  }
  return false;
}

namespace scripted {

void set_executable_path(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_executable_override = path;
}

void set_debugger_attached(bool attached) { g_debugger_override = attached ? 1 : 0; }
void reset_debugger_attached() { g_debugger_override = -1; }

}  // namespace scripted
}  // namespace platform
