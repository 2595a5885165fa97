#pragma once
// Helpers for the foundation's tests: a scratch folder, whole-file reads and
// writes, and running a test body in a fresh process so that once-per-process
// state (the log settings, the main log) starts anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Process.h"
#include "vetra/Path.h"

namespace foundation_test {

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/vetra-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made ? made : "";
  }
  ~ScratchFolder() {
    if (!path_.empty()) {
      ::chmod(path_.c_str(), 0755);
      std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
      if (std::system(command.c_str()) != 0) {}
    }
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Sets an environment variable for the scope of the object.
class EnvOverride {
 public:
  EnvOverride(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvOverride() {
    if (had_) ::setenv(name_, old_.c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace foundation_test

// Runs the statements in a fresh run of this test binary (only this test), so
// the log's once-per-process state starts anew. The body's expectations decide
// the child's exit code.
#define IN_FRESH_PROCESS(...)                                                  \
  do {                                                                         \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                            \
    EXPECT_EXIT(                                                               \
        {                                                                      \
          __VA_ARGS__;                                                         \
          std::fflush(nullptr);                                                \
          std::_Exit(::testing::Test::HasFailure() ? 1 : 0);                   \
        },                                                                     \
        ::testing::ExitedWithCode(0), "");                                     \
  } while (0)
