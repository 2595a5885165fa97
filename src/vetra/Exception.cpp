/*
 * Exceptions keep their message in a fixed buffer inside the object, so building one needs no
 * separate allocation. An empty message is filled on the first call to what() through
 * format_message. Reports go to exception_log at that channel's own level and are silently dropped
 * if writing fails. The throw helpers report a standard exception of the text, then throw a
 * separate one with the same text.
 */
#include "vetra/Exception.h"

#include <cstring>
#include <new>
#include <ostream>
#include <stdexcept>
#include <typeinfo>

#include "vetra/LogChannels.h"

namespace vetra {
namespace {

void copy_cut(char* to, const char* from) {
  if (!from) {
    to[0] = '\0';
    return;
  }
  std::size_t n = std::strlen(from);
  // A 3,000-character text keeps its first 2,047 characters plus the terminator.
  if (n > Exception::message_capacity - 1) n = Exception::message_capacity - 1;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

}  // namespace

Exception::Exception() { message_[0] = '\0'; }

Exception::Exception(const char* text) { copy_cut(message_, text); }

Exception::Exception(const ErrorInfo& info) {
  message_[0] = '\0';
  info.format(message_, message_capacity);
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept {
  // An empty text, whether passed in or formatted, is also replaced by the type name here;
  // message_ is mutable, so this works on a const object.
  if (message_[0] == '\0') format_message(message_);
  return message_;
}

const char* Exception::type_name() const noexcept { return "class vetra::Exception"; }

void Exception::format_message(char* buffer) const { copy_cut(buffer, type_name()); }

const char* exception_type_name(const std::exception& e) noexcept {
  // Library exceptions are matched first, so derived classes give their own type_name.
  if (auto* own = dynamic_cast<const Exception*>(&e)) return own->type_name();
  // typeid compares exact dynamic types, so a class derived from one of the listed standard ones
  // is named "class std::exception".
  const std::type_info& t = typeid(e);
  if (t == typeid(std::domain_error)) return "class std::domain_error";
  if (t == typeid(std::invalid_argument)) return "class std::invalid_argument";
  if (t == typeid(std::length_error)) return "class std::length_error";
  if (t == typeid(std::out_of_range)) return "class std::out_of_range";
  if (t == typeid(std::logic_error)) return "class std::logic_error";
  if (t == typeid(std::range_error)) return "class std::range_error";
  if (t == typeid(std::overflow_error)) return "class std::overflow_error";
  if (t == typeid(std::underflow_error)) return "class std::underflow_error";
  if (t == typeid(std::runtime_error)) return "class std::runtime_error";
  if (t == typeid(std::bad_alloc)) return "class std::bad_alloc";
  if (t == typeid(std::bad_cast)) return "class std::bad_cast";
  return "class std::exception";
}

void throw_exception(const char* text) { throw Exception(text); }

void report_exception(const SourceLocation& where, const std::exception& e) noexcept {
  try {
    LogRecord record = exception_log.record(exception_log.level());
    if (!record.is_on()) return;
    record << exception_type_name(e) << '\n' << "    ";
    if (where.file && *where.file) record << where.file << '(' << where.line << ") : ";
    if (where.function && *where.function) record << where.function << " : ";
    record << '\n' << "    " << e.what() << std::endl;
  } catch (...) {
    // A report that cannot be written is lost; the throw goes ahead.
  }
}

void throw_logic_error(const SourceLocation& where, const char* text) {
  // A null text becomes empty because the standard exceptions take it as a string.
  report_exception(where, std::logic_error(text ? text : ""));
  throw std::logic_error(text ? text : "");
}

void throw_domain_error(const SourceLocation& where, const char* text) {
  report_exception(where, std::domain_error(text ? text : ""));
  throw std::domain_error(text ? text : "");
}

void throw_runtime_error(const SourceLocation& where, const char* text) {
  report_exception(where, std::runtime_error(text ? text : ""));
  throw std::runtime_error(text ? text : "");
}

}  // namespace vetra
