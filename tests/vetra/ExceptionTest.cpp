/*
 * Tests vetra's error-chain formatting, Exception messages and type names, and the logging done by
 * the throw helpers. An ErrorInfo can point to an inner cause, and format writes the chain from
 * the innermost cause outward into a buffer the caller supplies, which formatted wraps with a
 * length check. The logging tests run in a fresh process with a scripted executable path, so the
 * game.log beside it starts absent.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

#include "FoundationTestSupport.h"
#include "vetra/Exception.h"
#include "vetra/Log.h"

using foundation_test::ScratchFolder;

namespace {

std::string formatted(const vetra::ErrorInfo& info, int size = 4096) {
  // Fills the buffer with # first, so comparing the return value with strlen shows that format
  // reported exactly the characters before its terminator.
  std::string buffer(static_cast<std::size_t>(size), '#');
  const int n = info.format(&buffer[0], size);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buffer.c_str())));
  return buffer.c_str();
}

}  // namespace

TEST(ErrorInfo, FormatsChainsFromTheInnermostCauseOutward) {
  const vetra::ErrorInfo none;
  const vetra::ErrorInfo inner("b");
  const vetra::ErrorInfo outer("a", &inner);
  const vetra::TextualErrorInfo textual("cannot read", "save.dat", &inner);
  const vetra::SystemErrorInfo missing(ENOENT, "levels/1.xml");
  const vetra::SystemErrorInfo unknown(987654, "x");
  const vetra::ErrorInfo on_system("stream", &missing);

  // A plain ErrorInfo prints its text as a space plus ('text'); textual info puts its message
  // first and its own text after the inner cause; a system code the platform does not know adds no
  // message.
  struct Case {
    const vetra::ErrorInfo* info;
    const char* expected;
  } cases[] = {
      {&none, ""},
      {&inner, " ('b')"},
      {&outer, " ('b') ('a')"},
      {&textual, "cannot read ('b') ('save.dat')"},
      {&missing, "No such file or directory ('levels/1.xml')"},
      {&unknown, " ('x')"},
      {&on_system, "No such file or directory ('levels/1.xml') ('stream')"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatted(*c.info), c.expected);
}

TEST(ErrorInfo, NeverWritesPastTheBuffer) {
  const vetra::ErrorInfo inner("bbbb");
  const vetra::TextualErrorInfo outer("message", "aaaa", &inner);
  // A null buffer, or size 0, writes nothing and returns 0; the sentinel # stays untouched.
  EXPECT_EQ(outer.format(nullptr, 10), 0);
  char empty[1] = {'#'};
  EXPECT_EQ(outer.format(empty, 0), 0);
  EXPECT_EQ(empty[0], '#');

  // For each size from 1 to 29 the output fits: n is below size, a terminator sits at n, byte size
  // is still #, and the text is a prefix of the full 25-character message (7 + 9 + 9).
  for (int size = 1; size < 30; ++size) {
    char buffer[40];
    std::memset(buffer, '#', sizeof buffer);
    const int n = outer.format(buffer, size);
    EXPECT_LT(n, size);
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(buffer[size], '#') << "size " << size;
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)),
              std::string("message ('bbbb') ('aaaa')").substr(0, static_cast<std::size_t>(n)));
  }

  std::ostringstream out;
  out << outer;
  EXPECT_EQ(out.str(), "message ('bbbb') ('aaaa')");
}

TEST(ErrorInfo, CodeZeroStandsForTheThreadsLastSystemError) {
  platform::set_last_error(EACCES);
  vetra::SystemErrorInfo info;
  EXPECT_EQ(info.code(), static_cast<std::uint32_t>(EACCES));
  platform::set_last_error(ENOSPC);
  // Code 0 stands for the thread's last error: first EACCES from default construction, then ENOSPC
  // once set_code(0) follows the change. A nonzero code is kept as given.
  info.set_code(0);
  EXPECT_EQ(info.code(), static_cast<std::uint32_t>(ENOSPC));
  info.set_code(EISDIR);
  EXPECT_EQ(info.code(), static_cast<std::uint32_t>(EISDIR));
}

namespace {
// Overrides type_name, so with no message what() returns this name, just as the base Exception
// returns its own.
class StreamFailure : public vetra::Exception {
 public:
  using vetra::Exception::Exception;
  const char* type_name() const noexcept override { return "class vetra::io::Failure"; }
};
}  // namespace

TEST(Exception, MessagesAndTypeNames) {
  EXPECT_STREQ(vetra::Exception().what(), "class vetra::Exception");
  EXPECT_STREQ(vetra::Exception(static_cast<const char*>(nullptr)).what(),
               "class vetra::Exception");
  EXPECT_STREQ(vetra::Exception("").what(), "class vetra::Exception");
  EXPECT_STREQ(StreamFailure().what(), "class vetra::io::Failure");
  EXPECT_STREQ(vetra::Exception("NOT IMPLEMENTED").what(), "NOT IMPLEMENTED");

  const std::string long_text(3000, 'x');
  // Messages longer than 2047 characters are cut to the first 2047.
  EXPECT_EQ(std::string(vetra::Exception(long_text.c_str()).what()), long_text.substr(0, 2047));

  const vetra::ErrorInfo path("a.dat");
  EXPECT_STREQ(vetra::Exception(path).what(), " ('a.dat')");

  EXPECT_STREQ(vetra::exception_type_name(std::domain_error("")), "class std::domain_error");
  EXPECT_STREQ(vetra::exception_type_name(std::runtime_error("")), "class std::runtime_error");
  EXPECT_STREQ(vetra::exception_type_name(std::logic_error("")), "class std::logic_error");
  EXPECT_STREQ(vetra::exception_type_name(StreamFailure()), "class vetra::io::Failure");

  try {
    vetra::throw_exception("NOT IMPLEMENTED");
    FAIL();
  } catch (const vetra::Exception& e) {
    EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
  }
}

namespace {
// File, line and function that make up the second line of the logged report.
const vetra::SourceLocation conversion_site{"config.cpp", 42,
                                            "vetra::ostrel::ConfigAttribute::operator int"};

void expect_domain_error() {
  try {
    vetra::throw_domain_error(conversion_site, "Cannot convert value to Int");
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "Cannot convert value to Int");
  }
}
}  // namespace

// Each helper logs a header naming the standard exception type, then file(line) : function :, then
// the message, both indented 23 spaces; an empty location still leaves a blank padded line.
TEST(Exception, ThrowHelpersReportThreeLinesOnTheExceptionChannel) {
  IN_FRESH_PROCESS({
    ScratchFolder folder;
    platform::scripted::set_executable_path(folder / "game");
    expect_domain_error();
    try {
      vetra::throw_runtime_error(vetra::SourceLocation{"", 0, ""}, "no skin");
    } catch (const std::runtime_error&) {
    }
    const std::string pad(19 + 4, ' ');
    EXPECT_EQ(foundation_test::read_all(folder / "game.log"),
              "[exception] error: class std::domain_error\n" + pad +
                  "config.cpp(42) : vetra::ostrel::ConfigAttribute::operator int : \n" + pad +
                  "Cannot convert value to Int\n"
                  "[exception] error: class std::runtime_error\n" + pad + "\n" + pad +
                  "no skin\n");
  });
}

// With the log levels set to 7 and -INT_MAX, no log file is created, yet the domain_error is still
// thrown and caught.
TEST(Exception, WithEveryChannelOffTheThrowGoesAheadUnrecorded) {
  IN_FRESH_PROCESS({
    ScratchFolder folder;
    platform::scripted::set_executable_path(folder / "game");
    vetra::set_global_log_level(7, -INT_MAX);
    expect_domain_error();
    EXPECT_FALSE(foundation_test::exists(folder / "game.log"));
  });
}
