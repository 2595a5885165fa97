/*
 * Implements the buffer behind every log stream, and the main log. Characters collect in a put
 * area allocated at the first write. A full area, a flush, or a record of another channel or kind
 * triggers write_out. write_out adds the prefix or indentation, opens the file at first use, and
 * sends the text to the file, the debugger and any capture string.
 */
#include "vetra/LogStream.h"

#include <cstring>

#include "platform/DebugOutput.h"
#include "platform/Process.h"
#include "vetra/Log.h"
#include "vetra/Path.h"

namespace vetra {
namespace {

// Room after the put area: the overflowing character and a terminator.
constexpr int put_area_size = file_buffer_size - 2;

bool same_name(const char* a, const char* b) {
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

}  // namespace

LogFileBuf::LogFileBuf() : debugger_attached_(platform::debugger_attached()) {}

LogFileBuf::~LogFileBuf() = default;

void LogFileBuf::set_file(const char* name, int mode) {
  if (name && *name) {
    file_name_ = name;
    mode_ = mode;
  } else {
    file_name_.clear();
    mode_ = 0;
  }
}

void LogFileBuf::start_record(const char* channel_name, int kind, int level) {
  // Buffered text of the same channel and kind is kept and goes out later under the same prefix;
  // only a change flushes it first, under its old prefix.
  if (pbase() && pptr() != pbase() && (kind != kind_ || !same_name(channel_name, channel_name_)))
    write_out(traits_type::eof());
  channel_name_ = channel_name;
  kind_ = kind;
  level_ = level;
  prefix_ = "[";
  prefix_ += channel_name ? channel_name : "";
  prefix_ += "] ";
  if (kind == log_error) prefix_ += "error: ";
  else if (kind == log_warning) prefix_ += "warning: ";
  prefix_pending_ = true;
  indent_pending_ = false;
}

LogFileBuf::int_type LogFileBuf::overflow(int_type c) {
  // A buffer without the output bit, such as that of a file-less stream, refuses every character,
  // which leaves the stream in a failed state.
  if ((mode_ & open_mode::out) == 0) return traits_type::eof();
  if (!buffer_) {
    buffer_.reset(new char[file_buffer_size]);
    setp(buffer_.get(), buffer_.get() + put_area_size);
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  return write_out(c) ? traits_type::not_eof(c) : traits_type::eof();
}

int LogFileBuf::sync() { return write_out(traits_type::eof()) ? 0 : -1; }

bool LogFileBuf::write_out(int_type c) {
  if (!buffer_) return true;
  char* text = pbase();
  char* end = pptr();
  if (!traits_type::eq_int_type(c, traits_type::eof())) *end++ = traits_type::to_char_type(c);
  if (end == text) return true;
  *end = '\0';

  // The file layer's own records must not re-enter this buffer meanwhile.
  LogLevels& global = log_levels().global();
  // A failed open clears the name, so later write-outs do not retry it.
  if (!file_.is_open() && !file_name_.empty()) {
    ++global.suspend_count;
    const bool opened = open_writable_file(file_, file_name_.c_str(), mode_);
    --global.suspend_count;
    if (!opened) file_name_.clear();
  }

  const std::string blanks(prefix_.size(), ' ');
  std::string output;
  output.reserve(static_cast<std::size_t>(end - text) + prefix_.size() + 16);
  if (prefix_pending_) {
    output += prefix_;
    prefix_pending_ = false;
  } else if (indent_pending_) {
    output += blanks;
    indent_pending_ = false;
  }
  for (const char* p = text; p != end; ++p) {
    output += *p;
    // Each inner newline is followed by blanks as wide as the prefix: with prefix "[vetra.io]
    // warning: " (20 characters), "a\nb\n" becomes the prefix, then a, then b indented by 20
    // spaces.
    if (*p == '\n' && p + 1 != end) output += blanks;
  }
  // A trailing newline defers the indent to the next write-out, so a continuation that starts in a
  // later chunk is indented too.
  if (end[-1] == '\n') indent_pending_ = true;

  if (debugger_attached_ && (kind_ == log_error || kind_ == log_warning))
    platform::debug_output(output.c_str());
  bool written = false;
  if (file_.is_open()) {
    const int size = static_cast<int>(output.size());
    ++global.suspend_count;
    written = file_.write(output.data(), size) == size;
    --global.suspend_count;
  }
  if (capture_) {
    *capture_ += output;
    written = true;
  }
  setp(buffer_.get(), buffer_.get() + put_area_size);
  // Counts as success when a debugger is attached or the file or capture took the text; otherwise
  // sync returns -1 and overflow returns eof.
  return debugger_attached_ || written;
}

LogStream::LogStream(LogFileBuf& buffer, const char* file_name, int mode)
    : std::ostream(&buffer), buffer_(&buffer) {
  buffer.set_file(file_name, mode | open_mode::out);
}

LogStream::LogStream(LogFileBuf& buffer) : std::ostream(&buffer), buffer_(&buffer) {}

LogStream::LogStream() : std::ostream(nullptr), own_(new LogFileBuf), buffer_(own_.get()) {
  // The base is built before own_ exists, so the buffer is attached afterwards.
  rdbuf(buffer_);
}

LogStream& main_log() {
  std::lock_guard<std::recursive_mutex> guard(log_lock());
  // Never destroyed: records made while other objects are torn down at exit
  // still find their stream.
  static LogStream* stream = [] {
    auto* buffer = new LogFileBuf;
    const std::string name = module_base_name() + ".log";
    // set_file adds the output bit; with truncation each run starts a fresh log, and try_place
    // first moves an existing log to its ".prev" name.
    return new LogStream(*buffer, name.c_str(), open_mode::out | open_mode::trunc);
  }();
  return *stream;
}

}  // namespace vetra
