#pragma once
// Log channels and level sets. A record of kind k (0 error, 1 warning,
// 2 information) at level L is written only when the global set "!" and the
// channel's own set (or the default set "*") both let it pass: suspend count
// below 1 and the level for k at least L. Sets start fully open; the program
// shuts them at start with set_global_log_level and the settings file
// "<executable>.log.ini" reopens them (see LogSettings.h).
#include <climits>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <unordered_map>

#include "vetra/LogStream.h"

namespace vetra {

enum LogKind { log_error = 0, log_warning = 1, log_info = 2 };

// Kind flags of a channel's constructor and kind masks.
constexpr int log_error_flag = 1;
constexpr int log_warning_flag = 2;
constexpr int log_info_flag = 4;

struct LogLevels {
  int suspend_count = 0;
  int levels[3] = {INT_MAX, INT_MAX, INT_MAX};

  bool admits(int kind, int level) const {
    return suspend_count < 1 && levels[kind] >= level;
  }
};

// The global and default sets and the sets of named channels. Sets are never
// removed, so channels may keep pointers to them.
class LogLevelRegistry {
 public:
  LogLevels& global() { return global_; }
  LogLevels& defaults() { return default_; }
  // "!" is the global set, "*" the default set; any other name gets a set
  // copied from the default set when it has none yet.
  LogLevels& set_for(const std::string& name);
  LogLevels* find(const std::string& name);
  // Every named set takes over the default set's values.
  void spread_defaults();
  // Lowers the kinds of kind_mask to at most value - 1 in the global and the
  // default sets.
  void lower_levels(int kind_mask, int value);
  std::size_t size() const { return named_.size(); }

 private:
  LogLevels global_;
  LogLevels default_;
  std::unordered_map<std::string, std::unique_ptr<LogLevels>> named_;
};

// The process-wide registry and lock, created on first use.
LogLevelRegistry& log_levels();
std::recursive_mutex& log_lock();

// Lowers the levels of the kinds in kind_mask (1 error, 2 warning,
// 4 information) to at most value - 1 in the global and the default sets.
void set_global_log_level(int kind_mask, int value);

// The handle of one record; inert (writes nothing, formats nothing) when off.
class LogRecord {
 public:
  LogRecord() = default;
  LogRecord(LogStream* stream, std::shared_ptr<LogStream::Sentry> sentry)
      : stream_(stream), sentry_(std::move(sentry)) {}

  bool is_on() const { return stream_ != nullptr; }
  LogStream* stream() const { return stream_; }

  template <class T>
  LogRecord& operator<<(const T& value) {
    if (stream_) static_cast<std::ostream&>(*stream_) << value;
    return *this;
  }
  LogRecord& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    if (stream_) manipulator(*stream_);
    return *this;
  }
  LogRecord& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    if (stream_) manipulator(*stream_);
    return *this;
  }

 private:
  LogStream* stream_ = nullptr;
  std::shared_ptr<LogStream::Sentry> sentry_;
};

class LogChannel {
 public:
  using StreamGetter = LogStream* (*)();

  // A named channel on the main log. Kind: error when flag 1 is set, else
  // warning when flag 2 is set, else information.
  LogChannel(const char* name, int kind_flags, int level);
  // A named channel whose stream comes from `getter` (null: no stream).
  LogChannel(const char* name, int kind_flags, int level, StreamGetter getter);
  // An unnamed channel on the main log, with no set of its own.
  LogChannel(int kind_flags, int level);
  // An unnamed channel on a given stream, with no set of its own.
  LogChannel(LogStream& stream, int kind_flags, int level);

  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  // Loads the settings file at the first call in the process, then starts a
  // record when the level sets admit it; an off record otherwise.
  LogRecord record(int level) const;
  // Starts a record without the admission test.
  LogRecord begin_record(int level) const;
  bool admits(int level) const;

  // A record at the channel's own level with the value written into it.
  template <class T>
  LogRecord operator<<(const T& value) const {
    LogRecord r = record(level_);
    r << value;
    return r;
  }

  const std::string& name() const { return name_; }
  int kind() const { return kind_; }
  int level() const { return level_; }
  LogLevels* levels() const { return levels_; }

 private:
  mutable LogStream* stream_ = nullptr;
  StreamGetter getter_ = nullptr;
  std::string name_;
  LogLevels* levels_ = nullptr;
  int kind_ = log_info;
  int level_ = 0;
};

int log_kind_from_flags(int kind_flags);

}  // namespace vetra
