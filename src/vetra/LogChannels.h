#pragma once
// The system's named log channels, built before main so that the settings
// file finds them by name, and the two unnamed channels of the main log.
#include "vetra/Log.h"

namespace vetra {

// "vetra.io": the file layer, the object streams, registries and factories.
extern const LogChannel io_info_log;
extern const LogChannel io_warning_log;
extern const LogChannel io_error_log;
// "exception": the report written for every thrown exception.
extern const LogChannel exception_log;
// "assertion": exists under its name; nothing writes to it.
extern const LogChannel assertion_error_log;
extern const LogChannel assertion_info_log;
// The shell's path set-up.
extern const LogChannel path_manager_log;
// Exist under their names; nothing writes to them.
extern const LogChannel screen_system_log;
extern const LogChannel message_entry_log;
// Unnamed information channels over file-less streams of their own; the
// object-stream trace writes to the second, so it is never seen.
extern const LogChannel hidden_log;
extern const LogChannel stream_trace_log;
// The unnamed channels of the main log, both at level 0.
extern const LogChannel unnamed_error_log;
extern const LogChannel unnamed_info_log;

}  // namespace vetra
