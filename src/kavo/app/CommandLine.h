#pragma once
// Command-line text handling of the application: splitting the process command
// line into options (name, value) and the numbered demo files that the
// "-recnum" and "-playnum" options choose between.
#include <functional>
#include <string>

namespace Kavo {

// The process command line as one narrow text: the program path (quoted when it
// holds a blank) and each argument, quoted when it holds a blank.
void SetProcessCommandLine(int argc, const char* const* argv);
void SetProcessCommandLine(const std::string& commandLine);
const std::string& GetProcessCommandLine();

// What follows the program path: everything after the first blank behind it.
// A quoted path without its closing quote, or no blank, gives no arguments.
std::string CommandLineArguments(const std::string& commandLine);

// Cuts an argument text into options. A blank outside quotes or a closing quote
// ends an option; '=' switches from the name to the value. An option with an
// empty name is not reported and its value carries on into the next one.
void SplitCommandLineOptions(
    const std::string& text,
    const std::function<void(const std::string& name, const std::string& value)>& handler);

// "C:x" or "xy\..." style names, and names starting with '/' on this system.
bool IsAbsoluteFileName(const std::string& name);

// Leading decimal integer of a text (0 when there is none), saturated to int.
int ReadDecimal(const std::string& text);

std::string NumberedDemoName(const std::string& baseName, int number);

// Scans folder for baseName<number>.dmo. With deleteOldest, when at least
// count recordings exist the lowest-numbered one is deleted (one per call).
// Returns the highest number found, 0 when there is none.
int ScanNumberedDemos(const std::string& folder, const std::string& baseName, int count,
                      bool deleteOldest);

}  // namespace Kavo
