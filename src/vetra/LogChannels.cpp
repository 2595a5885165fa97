/*
 * Defines the program's log channels as namespace-scope constants, several pairs sharing one name
 * across two kinds, plus two unnamed channels bound to private file-less streams.
 */
#include "vetra/LogChannels.h"

namespace vetra {
namespace {

// Never destroyed, like the main log.
LogStream& fileless_stream_a() {
  static LogStream* stream = new LogStream;
  return *stream;
}
LogStream& fileless_stream_b() {
  static LogStream* stream = new LogStream;
  return *stream;
}

}  // namespace

const LogChannel io_info_log("vetra.io", log_info_flag, 0);
const LogChannel io_warning_log("vetra.io", log_warning_flag, 0);
const LogChannel io_error_log("vetra.io", log_error_flag, 0);
const LogChannel exception_log("exception", log_error_flag, 0);
const LogChannel assertion_error_log("assertion", log_error_flag, 0);
const LogChannel assertion_info_log("assertion", log_info_flag, 0);
const LogChannel path_manager_log("OstrelWrapper.PathManager", log_info_flag, 0);
const LogChannel screen_system_log("ScreenSystem", log_info_flag, 0);
const LogChannel message_entry_log("OstrelWrapper.MessageEntry", log_info_flag, 0);
// These streams get no file mode, so their buffers refuse every character, and records on these
// two channels reach neither a file nor the debugger.
const LogChannel hidden_log(fileless_stream_a(), log_info_flag, 0);
const LogChannel stream_trace_log(fileless_stream_b(), log_info_flag, 0);
const LogChannel unnamed_error_log(log_error_flag, 0);
const LogChannel unnamed_info_log(log_info_flag, 0);

}  // namespace vetra
