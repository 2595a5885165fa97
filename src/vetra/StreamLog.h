#pragma once
// Where the object streams' diagnostics go: the "vetra.io" channels, the main
// log's unnamed error channel and the stream trace (which reaches no file).
// A test sink sees every line as well.
#include <functional>
#include <string>

namespace vetra::io::streamlog {

enum class Kind { Error, Warning, Information };

// One record on the "vetra.io" channel of that kind.
void io(Kind kind, const std::string& text);
// One record on the main log's constant unnamed error channel.
void main_error(const std::string& text);
// One trace line of written objects.
void trace(const std::string& text);

// Receives every line above: channel ("vetra.io", "" or "trace"), kind, text.
using Sink = std::function<void(const std::string& channel, Kind kind, const std::string& text)>;
void set_sink(Sink sink);

}  // namespace vetra::io::streamlog
