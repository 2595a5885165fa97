/*
 * Formats error chains into a caller's character buffer, cutting any text that does not fit rather
 * than writing past it. The base level writes its cause first, then its own text. Derived levels
 * write their message at the start and pass the rest of the buffer to the base.
 */
#include "vetra/ErrorInfo.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/File.h"

namespace vetra {
namespace {

// Copies as much of text as fits after `used` characters; returns the new total.
int append_cut(char* buffer, int size, int used, const char* text, std::size_t length) {
  // Needs used to be at most size - 1, which the callers ensure; with size 8 and used 5 there is
  // room for 2, so appending "abc" adds "ab".
  const std::size_t room = static_cast<std::size_t>(size - 1 - used);
  const std::size_t n = length < room ? length : room;
  std::memcpy(buffer + used, text, n);
  buffer[used + static_cast<int>(n)] = '\0';
  return used + static_cast<int>(n);
}

}  // namespace

int ErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  int used = cause_ ? cause_->format(buffer, size) : 0;
  // Clamps the cause's result into the buffer so the appends below start inside it.
  if (used < 0) used = 0;
  if (used > size - 1) used = size - 1;
  if (text_ && *text_) {
    used = append_cut(buffer, size, used, " ('", 3);
    used = append_cut(buffer, size, used, text_, std::strlen(text_));
    used = append_cut(buffer, size, used, "')", 2);
  }
  return used;
}

int TextualErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  int used = message_ ? append_cut(buffer, size, 0, message_, std::strlen(message_)) : 0;
  return used + ErrorInfo::format(buffer + used, size - used);
}

SystemErrorInfo::SystemErrorInfo(std::uint32_t code, const char* text, const ErrorInfo* cause)
    : ErrorInfo(text, cause), code_(code ? code : platform::last_error()) {}

void SystemErrorInfo::set_code(std::uint32_t code) {
  code_ = code ? code : platform::last_error();
}

int SystemErrorInfo::format(char* buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  std::string message = platform::error_text(code_);
  // Drops trailing line breaks from the system text so the " ('text')" part stays on the same
  // line.
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n'))
    message.pop_back();
  buffer[0] = '\0';
  int used = append_cut(buffer, size, 0, message.data(), message.size());
  return used + ErrorInfo::format(buffer + used, size - used);
}

std::ostream& operator<<(std::ostream& out, const ErrorInfo& info) {
  char buffer[4096];
  info.format(buffer, sizeof buffer);
  return out << buffer;
}

}  // namespace vetra
