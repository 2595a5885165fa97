/*
 * Keeps log level sets in a registry keyed by channel name, where "!" names the global set every
 * record must pass and "*" the defaults that new named sets copy. Channels find their set at
 * construction; for each record they check both sets, then open the record on their stream under
 * the recursive log lock.
 */
#include "vetra/Log.h"

#include <cstdint>

#include "vetra/LogSettings.h"

namespace vetra {

// A named set is copied from the defaults when first asked for; later changes to the defaults
// reach it only through spread_defaults.
LogLevels& LogLevelRegistry::set_for(const std::string& name) {
  if (name == "!") return global_;
  if (name == "*") return default_;
  auto& slot = named_[name];
  if (!slot) slot.reset(new LogLevels(default_));
  return *slot;
}

LogLevels* LogLevelRegistry::find(const std::string& name) {
  if (name == "!") return &global_;
  if (name == "*") return &default_;
  auto it = named_.find(name);
  return it == named_.end() ? nullptr : it->second.get();
}

void LogLevelRegistry::spread_defaults() {
  for (auto& entry : named_) *entry.second = default_;
}

LogLevelRegistry& log_levels() {
  // Never destroyed: channels of other units may log while statics are torn down.
  static LogLevelRegistry* registry = new LogLevelRegistry;
  return *registry;
}

std::recursive_mutex& log_lock() {
  // Never destroyed either, for the same reason as the registry.
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

// Bits 0 to 2 of kind_mask choose kinds; each chosen level of the global and default sets is
// capped at value - 1 and never raised: value 3 caps at 2, and INT_MIN is clamped rather than
// wrapped.
void LogLevelRegistry::lower_levels(int kind_mask, int value) {
  const std::int64_t wanted = static_cast<std::int64_t>(value) - 1;
  const int limit = wanted < INT_MIN ? INT_MIN : static_cast<int>(wanted);
  for (int kind = 0; kind < 3; ++kind) {
    if ((kind_mask & (1 << kind)) == 0) continue;
    for (LogLevels* set : {&global_, &default_})
      if (set->levels[kind] > limit) set->levels[kind] = limit;
  }
}

void set_global_log_level(int kind_mask, int value) {
  std::lock_guard<std::recursive_mutex> guard(log_lock());
  log_levels().lower_levels(kind_mask, value);
}

// The error flag wins over the warning flag; neither gives info.
int log_kind_from_flags(int kind_flags) {
  if (kind_flags & log_error_flag) return log_error;
  if (kind_flags & log_warning_flag) return log_warning;
  return log_info;
}

namespace {
LogStream* main_log_stream() { return &main_log(); }
}  // namespace

LogChannel::LogChannel(const char* name, int kind_flags, int level)
    : LogChannel(name, kind_flags, level, &main_log_stream) {}

LogChannel::LogChannel(const char* name, int kind_flags, int level, StreamGetter getter)
    : getter_(getter), name_(name ? name : ""), kind_(log_kind_from_flags(kind_flags)),
      level_(level) {
  levels_ = &log_levels().set_for(name_);
}

// Without a name levels_ stays null, so admits checks the defaults.
LogChannel::LogChannel(int kind_flags, int level)
    : getter_(&main_log_stream), kind_(log_kind_from_flags(kind_flags)), level_(level) {}

LogChannel::LogChannel(LogStream& stream, int kind_flags, int level)
    : stream_(&stream), kind_(log_kind_from_flags(kind_flags)), level_(level) {}

bool LogChannel::admits(int level) const {
  LogLevelRegistry& registry = log_levels();
  const LogLevels& own = levels_ ? *levels_ : registry.defaults();
  return registry.global().admits(kind_, level) && own.admits(kind_, level);
}

LogRecord LogChannel::record(int level) const {
  load_log_settings_once();
  if (!admits(level)) return LogRecord();
  return begin_record(level);
}

LogRecord LogChannel::begin_record(int level) const {
  std::lock_guard<std::recursive_mutex> guard(log_lock());
  // The stream is fetched on the first record, not at construction.
  if (!stream_ && getter_) stream_ = getter_();
  if (!stream_) return LogRecord();
  auto sentry = std::make_shared<LogStream::Sentry>(stream_->buffer());
  stream_->buffer().start_record(name_.c_str(), kind_, level);
  return LogRecord(stream_, std::move(sentry));
}

}  // namespace vetra
