#pragma once
// Text for an attached debugger; here it goes to standard error.
#include <string>

namespace platform {

void debug_output(const char* text);

namespace scripted {
// While a sink is set, debug output is appended to it instead; null stops.
void capture_debug_output(std::string* sink);
}  // namespace scripted

}  // namespace platform
