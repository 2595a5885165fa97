/*
 * Holds one process-wide command-line text and the helpers that work on such text. They drop the
 * program path, cut the rest into name/value options, read decimal numbers and find numbered demo
 * files. SetProcessCommandLine stores the text and GetProcessCommandLine hands it back.
 * SplitCommandLineOptions walks an argument text one character at a time and calls the handler
 * once per finished option. NumberedDemoName and ScanNumberedDemos share the baseName<number>.dmo
 * naming.
 */
#include "kavo/app/CommandLine.h"

#include <cctype>
#include <climits>
#include <filesystem>
#include <map>
#include <system_error>

namespace Kavo {
namespace {

// A function-local static is built on first use, so it exists even when called from another
// static's initializer.
std::string& processCommandLine() {
  static std::string text;
  return text;
}

// Only a blank triggers quoting; quote characters already inside arg are left as they are.
std::string quotedIfBlank(const std::string& arg) {
  if (arg.find(' ') == std::string::npos) return arg;
  return "\"" + arg + "\"";
}

}  // namespace

void SetProcessCommandLine(int argc, const char* const* argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (i > 0) text += ' ';
    // A null argv entry becomes an empty argument.
    text += quotedIfBlank(argv[i] ? argv[i] : "");
  }
  processCommandLine() = text;
}

void SetProcessCommandLine(const std::string& commandLine) { processCommandLine() = commandLine; }

const std::string& GetProcessCommandLine() { return processCommandLine(); }

std::string CommandLineArguments(const std::string& commandLine) {
  std::string::size_type rest;
  // Example: "prog -a -b" gives rest 4 and blank 4, so the result is "-a -b". A quoted path such
  // as "my prog" followed by -a gives rest 9 and result "-a".
  if (!commandLine.empty() && commandLine[0] == '"') {
    const auto close = commandLine.find('"', 1);
    if (close == std::string::npos) return std::string();
    rest = close + 1;
  } else {
    rest = commandLine.find(' ');
    if (rest == std::string::npos) return std::string();
  }
  const auto blank = commandLine.find(' ', rest);
  if (blank == std::string::npos) return std::string();
  return commandLine.substr(blank + 1);
}

void SplitCommandLineOptions(
    const std::string& text,
    const std::function<void(const std::string&, const std::string&)>& handler) {
  std::string name;
  std::string value;
  bool inQuotes = false;
  bool equalsSeen = false;

  auto endOption = [&]() {
    if (name.empty()) return;  // the value and the '=' carry on
    handler(name, value);
    name.clear();
    value.clear();
    equalsSeen = false;
  };

  for (std::string::size_type i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Quote characters are not kept in the name or value. For name="a b" the blank inside the
    // quotes joins the value, and the closing quote reports ("name", "a b").
    if (c == '"') {
      inQuotes = !inQuotes;
      if (!inQuotes) endOption();
    } else if (c == ' ' && !inQuotes) {
      endOption();
    } else if (c == '=') {
      equalsSeen = true;
    } else if (equalsSeen) {
      value += c;
    } else {
      name += c;
    }
    // Flushes the last option even when it is still inside an unclosed quote.
    if (i + 1 == text.size()) endOption();
  }
}

bool IsAbsoluteFileName(const std::string& name) {
  if (!name.empty() && name[0] == '/') return true;
  if (name.size() < 2) return false;
  return name[1] == ':' || (name.size() >= 3 && name[2] == '\\');
}

int ReadDecimal(const std::string& text) {
  std::string::size_type i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // A '+' leaves the number positive. A sign without digits gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + (text[i] - '0');
    // Clamping at INT_MAX + 1 keeps the long long from overflowing. It also lets "-2147483648"
    // give INT_MIN exactly, while "2147483648" saturates to INT_MAX.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return static_cast<int>(v);
}

std::string NumberedDemoName(const std::string& baseName, int number) {
  // Example: ("demo", 7) gives "demo7.dmo".
  return baseName + std::to_string(number) + ".dmo";
}

int ScanNumberedDemos(const std::string& folder, const std::string& baseName, int count,
                      bool deleteOldest) {
  namespace fs = std::filesystem;
  // emplace keeps whichever path the listing yields first when two names share a number, such as
  // demo7.dmo and demo07.dmo.
  std::map<int, fs::path> numbers;  // lowest name kept per number
  std::error_code ec;
  std::string local = folder;  // folders may be written with '\\' separators
  for (char& c : local)
    if (c == '\\') c = '/';
  const fs::path dir = local.empty() ? fs::path(".") : fs::path(local);
  // The error_code overloads end the scan on an unreadable folder instead of throwing, and the
  // function then returns 0.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (name.size() <= baseName.size() + 4) continue;
    if (name.compare(0, baseName.size(), baseName) != 0) continue;
    if (name.compare(name.size() - 4, 4, ".dmo") != 0) continue;
    const std::string digits = name.substr(baseName.size(), name.size() - baseName.size() - 4);
    // At most nine digits (999999999) keeps std::stoi within int.
    if (digits.size() > 9) continue;
    bool allDigits = true;
    for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
    if (!allDigits) continue;
    numbers.emplace(std::stoi(digits), it->path());
  }
  if (numbers.empty()) return 0;
  // This means count or more files exist; the long long keeps count - 1 from overflowing. Example:
  // count 3 with numbers 3, 4 and 5 deletes number 3 and returns 5.
  if (deleteOldest && static_cast<long long>(count) - 1 < static_cast<long long>(numbers.size())) {
    fs::remove(numbers.begin()->second, ec);
  }
  // The highest number comes from the scan made before any removal.
  return numbers.rbegin()->first;
}

}  // namespace Kavo
