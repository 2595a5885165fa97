#pragma once
// Where log records go: a text stream over a buffer that puts the record's
// prefix ("[channel] error: ") in front of its text, indents continuation
// lines to the prefix's width, and writes to the log file (opened lazily at
// the first write-out, through open_writable_file) and, for errors and
// warnings, to an attached debugger.
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "vetra/File.h"

namespace vetra {

class LogFileBuf : public std::streambuf {
 public:
  LogFileBuf();
  ~LogFileBuf() override;

  // A non-empty name is kept with the mode; empty or null clears both.
  void set_file(const char* name, int mode);
  const std::string& file_name() const { return file_name_; }
  int mode() const { return mode_; }
  bool file_is_open() const { return file_.is_open(); }

  // Begins a record; text of another channel or kind still buffered is
  // written out first under its own prefix.
  void start_record(const char* channel_name, int kind, int level);
  const std::string& prefix() const { return prefix_; }

  // Test hook: while a sink is set, every write-out is appended to it as well
  // (and counts as written).
  void set_capture(std::string* sink) { capture_ = sink; }

  void lock() { lock_.lock(); }
  void unlock() { lock_.unlock(); }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool write_out(int_type c);

  std::recursive_mutex lock_;
  bool debugger_attached_;
  File file_;
  int mode_ = 0;
  std::string file_name_;
  std::unique_ptr<char[]> buffer_;
  const char* channel_name_ = nullptr;
  int kind_ = 2;
  int level_ = 0;
  std::string prefix_;
  bool prefix_pending_ = true;
  bool indent_pending_ = false;
  std::string* capture_ = nullptr;
};

class LogStream : public std::ostream {
 public:
  // Holds the buffer's lock while a record lives.
  class Sentry {
   public:
    explicit Sentry(LogFileBuf& buffer) : buffer_(buffer) { buffer_.lock(); }
    ~Sentry() { buffer_.unlock(); }
    Sentry(const Sentry&) = delete;
    Sentry& operator=(const Sentry&) = delete;

   private:
    LogFileBuf& buffer_;
  };

  // The buffer writes to `file_name` with `mode` plus the output bit.
  LogStream(LogFileBuf& buffer, const char* file_name, int mode);
  // A stream whose buffer has no file.
  explicit LogStream(LogFileBuf& buffer);
  // A stream over a file-less buffer of its own.
  LogStream();

  LogFileBuf& buffer() const { return *buffer_; }

 private:
  std::unique_ptr<LogFileBuf> own_;
  LogFileBuf* buffer_;
};

// The process-wide main log: "<executable base name>.log", created on first
// use and kept until the process ends.
LogStream& main_log();

}  // namespace vetra
