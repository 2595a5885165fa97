#pragma once
// The library's base exception and the reporting step every throw goes
// through: the exception is written to the log channel "exception", then
// thrown. Type names are given explicitly per class ("class vetra::Exception")
// so that records read the same on every compiler.
#include <exception>

#include "vetra/ErrorInfo.h"

namespace vetra {

// Where a throw happens.
struct SourceLocation {
  const char* file;
  int line;
  const char* function;
};

#define VETRA_SOURCE_LOCATION \
  (::vetra::SourceLocation{__FILE__, __LINE__, __PRETTY_FUNCTION__})

class Exception : public std::exception {
 public:
  static constexpr int message_capacity = 2048;

  Exception();
  // Keeps at most the first 2,047 characters; null gives an empty message.
  explicit Exception(const char* text);
  // The description formatted into the message buffer.
  explicit Exception(const ErrorInfo& info);
  ~Exception() override;

  // Fills an empty message through format_message first.
  const char* what() const noexcept override;

  // "class vetra::Exception"; every derived class names itself.
  virtual const char* type_name() const noexcept;

 protected:
  // Fills an empty message on demand; the base copies the type name.
  virtual void format_message(char* buffer) const;
  char* message_buffer() const { return message_; }

 private:
  mutable char message_[message_capacity];
};

// The name a report gives an exception: type_name() for the library's own,
// the standard name ("class std::domain_error") for the standard ones.
const char* exception_type_name(const std::exception& e) noexcept;

// Throws a vetra::Exception of the text without any record.
[[noreturn]] void throw_exception(const char* text);

// Writes the three-line record on the channel "exception". Never throws.
void report_exception(const SourceLocation& where, const std::exception& e) noexcept;

// Reports a standard exception of the text, then throws a fresh one.
[[noreturn]] void throw_logic_error(const SourceLocation& where, const char* text);
[[noreturn]] void throw_domain_error(const SourceLocation& where, const char* text);
[[noreturn]] void throw_runtime_error(const SourceLocation& where, const char* text);

// Reports an exception and throws it: the usual throw of the library.
template <class E>
[[noreturn]] void report_and_throw(const SourceLocation& where, const E& e) {
  report_exception(where, e);
  throw e;
}

}  // namespace vetra
