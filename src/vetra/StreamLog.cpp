/*
 * Each diagnostic line is written twice: once as a record on a log channel, then to an optional
 * process-wide sink. The public functions choose the channel and the name the sink receives. The
 * sink is empty until set_sink stores a callable.
 */
#include "vetra/StreamLog.h"

#include <ostream>

#include "vetra/LogChannels.h"

namespace vetra::io::streamlog {

namespace {
Sink& sink() {
    // This is a function-local static, so it is built on first use and shared by every caller.
    static Sink s;
    return s;
}

void to_sink(const char* channel, Kind kind, const std::string& text) {
    // An empty std::function tests false, so with no sink only the channel write happens.
    if (sink()) sink()(channel, kind, text);
}

void write(const LogChannel& channel, const std::string& text) {
    channel.record(channel.level()) << text << std::endl;
}
}  // namespace

void io(Kind kind, const std::string& text) {
    switch (kind) {
    case Kind::Error: write(io_error_log, text); break;
    case Kind::Warning: write(io_warning_log, text); break;
    case Kind::Information: write(io_info_log, text); break;
    }
    to_sink("vetra.io", kind, text);
}

void main_error(const std::string& text) {
    write(unnamed_error_log, text);
    to_sink("", Kind::Error, text);
}

void trace(const std::string& text) {
    write(stream_trace_log, text);
    to_sink("trace", Kind::Information, text);
}

void set_sink(Sink s) { sink() = std::move(s); }

}  // namespace vetra::io::streamlog
