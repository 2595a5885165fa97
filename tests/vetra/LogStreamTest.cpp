/*
 * Tests the log's output buffer and its channels. LogFileBuf puts a "[name] kind: " prefix on each
 * record started with start_record, indents continuation lines, sends errors and warnings to an
 * attached debugger, and can copy all text into a captured string. LogStream writes through such a
 * buffer. LogChannel decides by its level set whether a record is on, and those off skip
 * formatting. The last test checks the system's predefined channels.
 */
#include <gtest/gtest.h>

#include <string>

#include "FoundationTestSupport.h"
#include "platform/DebugOutput.h"
#include "vetra/Log.h"
#include "vetra/LogChannels.h"
#include "vetra/LogStream.h"

using foundation_test::ScratchFolder;

namespace {

// A buffer that writes to a file in a scratch folder and captures the text.
struct CapturedLog {
  // With an empty name no file is opened. set_file gives the buffer a name and the out mode,
  // because a buffer without an output mode fails its first write-out.
  explicit CapturedLog(const std::string& file = std::string())
      : stream(buffer, file.c_str(), vetra::open_mode::out | vetra::open_mode::trunc) {
    if (file.empty()) buffer.set_file("capture-only", vetra::open_mode::out);
    buffer.set_capture(&text);
  }
  // buffer is declared before stream, so it is built first; the stream's constructor receives it
  // already constructed.
  vetra::LogFileBuf buffer;
  vetra::LogStream stream;
  std::string text;
};

// Counts how often it is formatted, which shows whether an off record skipped formatting.
struct Counted {
  int* count;
};
std::ostream& operator<<(std::ostream& out, const Counted& c) {
  ++*c.count;
  return out << 'v';
}

}  // namespace

// "[exception] error: " is 19 characters, so the next line gets 19 spaces. Info records have no
// kind word, so "[] " is 3 characters and even the empty line gets 3 spaces.
TEST(LogFile, ContinuationLinesAreIndentedToThePrefix) {
  CapturedLog log;
  log.buffer.start_record("exception", vetra::log_error, 0);
  log.stream << "l1\nl2" << std::endl;
  log.buffer.start_record("vetra.io", vetra::log_warning, 1);
  log.stream << "w" << std::endl;
  log.buffer.start_record("", vetra::log_info, 0);
  log.stream << "i\n\nj" << std::endl;
  EXPECT_EQ(log.text, "[exception] error: l1\n" + std::string(19, ' ') +
                          "l2\n"
                          "[vetra.io] warning: w\n"
                          "[] i\n   \n   j\n");
}

// "one" has no line end, so it is written out under "[a]" just as "[b]" starts, with no newline
// between them.
TEST(LogFile, AnUnflushedRecordIsWrittenUnderItsOwnPrefixWhenAnotherStarts) {
  CapturedLog log;
  log.buffer.start_record("a", vetra::log_info, 0);
  log.stream << "one";
  log.buffer.start_record("b", vetra::log_warning, 0);
  log.stream << "two" << std::endl;
  EXPECT_EQ(log.text, "[a] one[b] warning: two\n");
}

// Each part is longer than the buffer, yet the prefix appears once and the second line is indented
// by the 6 characters of "[big] ".
TEST(LogFile, ARecordLongerThanTheBufferKeepsOnePrefix) {
  CapturedLog log;
  const std::string first(5000, 'x'), second(7000, 'y');
  log.buffer.start_record("big", vetra::log_info, 0);
  log.stream << first << '\n' << second << std::endl;
  EXPECT_EQ(log.text, "[big] " + first + "\n      " + second + "\n");
}

// The file is read after the scope ends and the CapturedLog is destroyed. It holds both records,
// while the debugger received only the warning.
TEST(LogFile, DebuggerGetsErrorsAndWarningsTheFileGetsEverything) {
  ScratchFolder folder;
  std::string debugger;
  platform::scripted::set_debugger_attached(true);
  platform::scripted::capture_debug_output(&debugger);
  {
    CapturedLog log(folder / "dbg.log");
    log.buffer.start_record("c", vetra::log_warning, 0);
    log.stream << "careful" << std::endl;
    log.buffer.start_record("c", vetra::log_info, 0);
    log.stream << "fyi" << std::endl;
    EXPECT_TRUE(log.buffer.file_is_open());
  }
  platform::scripted::capture_debug_output(nullptr);
  platform::scripted::reset_debugger_attached();
  EXPECT_EQ(debugger, "[c] warning: careful\n");
  EXPECT_EQ(foundation_test::read_all(folder / "dbg.log"), "[c] warning: careful\n[c] fyi\n");
}

// A default LogStream, made with no debugger attached, has no file. Its write fails and fail()
// stays set until clear().
TEST(LogFile, AStreamWithoutAFileFailsAndStaysFailed) {
  platform::scripted::set_debugger_attached(false);
  vetra::LogStream fileless;
  platform::scripted::reset_debugger_attached();
  fileless << "lost" << std::endl;
  EXPECT_TRUE(fileless.fail());
  fileless.clear();

  ScratchFolder folder;
  vetra::LogFileBuf buffer;
  vetra::LogStream nowhere(buffer, (folder / "missing/dir/x.log").c_str(), 0);
  // Clearing the file clears the output mode: the first write-out fails.
  buffer.set_file(nullptr, 0);
  nowhere << "x" << std::endl;
  EXPECT_TRUE(nowhere.fail());
}

// The buffer, stream and text are static so that the captureless lambda can return the stream, and
// the stream outlives the channel. A warning|info channel takes the kind warning, and record(n) is
// on while n is at most that kind's level, 3.
TEST(LogChannel, AdmitsByItsOwnSetAndWritesNothingWhenOff) {
  static vetra::LogFileBuf buffer;
  static vetra::LogStream stream(buffer);
  static std::string text;
  buffer.set_file("capture-only", vetra::open_mode::out);
  buffer.set_capture(&text);
  const vetra::LogChannel channel("test.admission", vetra::log_warning_flag | vetra::log_info_flag,
                                  2, [] { return &stream; });
  EXPECT_EQ(channel.kind(), vetra::log_warning);
  channel.levels()->levels[vetra::log_warning] = 3;

  EXPECT_TRUE(channel.record(3).is_on());
  EXPECT_FALSE(channel.record(4).is_on());
  int formatted = 0;
  // The record is off, so the whole chain formats nothing and the count stays 0.
  channel.record(4) << "hidden " << Counted{&formatted} << std::endl;
  EXPECT_EQ(formatted, 0);
  channel << "shown " << 7 << Counted{&formatted} << std::endl;
  EXPECT_EQ(formatted, 1);
  // A nonzero suspend_count shuts the set even for level 0.
  channel.levels()->suspend_count = 1;
  EXPECT_FALSE(channel.record(0).is_on());
  channel.levels()->suspend_count = 0;
  EXPECT_EQ(text, "[test.admission] warning: shown 7v\n");

  // Channels of one name share one set.
  const vetra::LogChannel twin("test.admission", vetra::log_error_flag, 0);
  EXPECT_EQ(twin.levels(), channel.levels());
  // The error flag wins over info, and no flags at all give info.
  EXPECT_EQ(vetra::log_kind_from_flags(vetra::log_error_flag | vetra::log_info_flag),
            vetra::log_error);
  EXPECT_EQ(vetra::log_kind_from_flags(0), vetra::log_info);
}

// Each named channel uses the registry's set of the same name; unnamed channels have none. Every
// channel here has level 0.
TEST(LogChannels, TheSystemsChannelsExistBeforeMain) {
  struct Case {
    const vetra::LogChannel* channel;
    const char* name;
    int kind;
  } cases[] = {
      {&vetra::io_info_log, "vetra.io", vetra::log_info},
      {&vetra::io_warning_log, "vetra.io", vetra::log_warning},
      {&vetra::io_error_log, "vetra.io", vetra::log_error},
      {&vetra::exception_log, "exception", vetra::log_error},
      {&vetra::assertion_error_log, "assertion", vetra::log_error},
      {&vetra::assertion_info_log, "assertion", vetra::log_info},
      {&vetra::path_manager_log, "OstrelWrapper.PathManager", vetra::log_info},
      {&vetra::screen_system_log, "ScreenSystem", vetra::log_info},
      {&vetra::message_entry_log, "OstrelWrapper.MessageEntry", vetra::log_info},
      {&vetra::unnamed_error_log, "", vetra::log_error},
      {&vetra::unnamed_info_log, "", vetra::log_info},
      {&vetra::hidden_log, "", vetra::log_info},
      {&vetra::stream_trace_log, "", vetra::log_info},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.channel->name(), c.name);
    EXPECT_EQ(c.channel->kind(), c.kind) << c.name;
    EXPECT_EQ(c.channel->level(), 0) << c.name;
    if (*c.name) {
      EXPECT_EQ(c.channel->levels(), vetra::log_levels().find(c.name)) << c.name;
    } else {
      EXPECT_EQ(c.channel->levels(), nullptr);
    }
  }
  // The object-stream trace goes to a stream that never gets a file.
  vetra::stream_trace_log << "Object skipped." << std::endl;
  // The record still carries its stream, and that stream's buffer reports no open file.
  EXPECT_FALSE(vetra::stream_trace_log.record(0).stream()->buffer().file_is_open());
}
