#pragma once
// Facts about the running process.
#include <string>

namespace platform {

// The executable's full path (from /proc/self/exe); empty when unknown.
std::string executable_path();
// Whether a debugger (tracer) is attached now.
bool debugger_attached();

namespace scripted {
// Tests place the "executable" in a folder of their own; an empty path
// restores the real one.
void set_executable_path(const std::string& path);
// Forces the debugger answer; reset_debugger_attached() asks the system again.
void set_debugger_attached(bool attached);
void reset_debugger_attached();
}  // namespace scripted

}  // namespace platform
