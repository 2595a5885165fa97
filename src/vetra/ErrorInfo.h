#pragma once
// Descriptions of a failure that travel with it: a text (typically the path or
// name concerned) and an optional cause. A chain formats from the innermost
// cause outward, each level appending " ('text')". Nothing here owns the
// texts or causes it points to.
#include <cstdint>
#include <iosfwd>

namespace vetra {

class ErrorInfo {
 public:
  explicit ErrorInfo(const char* text = nullptr, const ErrorInfo* cause = nullptr)
      : text_(text), cause_(cause) {}
  virtual ~ErrorInfo() = default;

  // Writes the description into buffer (size characters including the
  // terminator) and returns the characters written. Never writes past size.
  virtual int format(char* buffer, int size) const;

  const char* text() const { return text_; }
  void set_text(const char* text) { text_ = text; }
  const ErrorInfo* cause() const { return cause_; }
  void set_cause(const ErrorInfo* cause) { cause_ = cause; }

 private:
  const char* text_;
  const ErrorInfo* cause_;
};

// A fixed message in front of the base description.
class TextualErrorInfo : public ErrorInfo {
 public:
  explicit TextualErrorInfo(const char* message, const char* text = nullptr,
                            const ErrorInfo* cause = nullptr)
      : ErrorInfo(text, cause), message_(message) {}

  int format(char* buffer, int size) const override;

  const char* message() const { return message_; }

 private:
  const char* message_;
};

// An operating-system error code; 0 at construction or in set_code stands for
// the calling thread's last system error at that moment.
class SystemErrorInfo : public ErrorInfo {
 public:
  explicit SystemErrorInfo(std::uint32_t code = 0, const char* text = nullptr,
                           const ErrorInfo* cause = nullptr);

  int format(char* buffer, int size) const override;

  std::uint32_t code() const { return code_; }
  void set_code(std::uint32_t code);

 private:
  std::uint32_t code_;
};

// Formats through a 4,096-character buffer.
std::ostream& operator<<(std::ostream& out, const ErrorInfo& info);

}  // namespace vetra
