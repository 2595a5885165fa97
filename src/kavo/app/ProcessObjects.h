#pragma once
// Process-wide texts of the framework core that exist before main starts.
#include <string>

namespace Kavo {

// Labels of the standard dialog buttons (yes/no and ok/cancel modes).
extern const std::wstring DialogYesString;
extern const std::wstring DialogNoString;
extern const std::wstring DialogOkString;
extern const std::wstring DialogCancelString;

// Heading of the crash window.
extern const std::wstring CrashWindowHeading;

}  // namespace Kavo
