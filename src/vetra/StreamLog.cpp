#include "vetra/StreamLog.h"

namespace vetra::io::streamlog {

namespace {
Sink& sink() {
    static Sink s;
    return s;
}

void to_sink(const char* channel, Kind kind, const std::string& text) {
    if (sink()) sink()(channel, kind, text);
}
}  // namespace

void io(Kind kind, const std::string& text) { to_sink("vetra.io", kind, text); }

void main_error(const std::string& text) { to_sink("", Kind::Error, text); }

void trace(const std::string& text) { to_sink("trace", Kind::Information, text); }

void set_sink(Sink s) { sink() = std::move(s); }

}  // namespace vetra::io::streamlog
