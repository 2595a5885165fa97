#pragma once
// The file layer: files opened with the open-mode bits below, a text mode
// that reads CR LF as LF, failures reported by result (false, -1 or a short
// count) with the system error kept in the file's SystemErrorInfo and a record
// on the "vetra.io" channels. Nothing here throws.
#include <cstdint>
#include <string>

#include "platform/File.h"
#include "vetra/ErrorInfo.h"

namespace vetra {

// Open-mode bits. A mode without `binary` is text mode.
namespace open_mode {
constexpr int in = 1;
constexpr int out = 2;
constexpr int ate = 4;
constexpr int app = 8;
constexpr int trunc = 16;
constexpr int binary = 32;
// Not a stream bit: refuses a symbolic link as the file itself (used for
// files placed in shared folders).
constexpr int refuse_links = 0x1000;
}  // namespace open_mode

// Shared size of the log's and the file streams' buffers.
constexpr int file_buffer_size = 4096;

class AbstractFile {
 public:
  AbstractFile() = default;
  AbstractFile(const AbstractFile&) = delete;
  AbstractFile& operator=(const AbstractFile&) = delete;
  virtual ~AbstractFile() = default;

  // Opens and, on success, keeps the mode.
  bool open(const char* path, int mode);
  // Fails when closed; otherwise the mode becomes 0.
  bool close();
  std::uint32_t size() { return do_size(); }
  bool flush() { return do_flush(); }
  int read(void* buffer, int count) { return do_read(buffer, count); }
  int write(const void* bytes, int count) { return do_write(bytes, count); }
  // origin 0 start, 1 current, 2 end; the new position or -1.
  int seek(int offset, int origin) { return do_seek(offset, origin); }
  const ErrorInfo& error_info() const { return do_error_info(); }

  int mode() const { return mode_; }
  bool is_open() const { return mode_ != 0; }
  bool text_mode() const { return (mode_ & open_mode::binary) == 0; }

  // Bytes that count characters of buffered text stand for in the file: each
  // line feed adds one (its carriage return) in text mode.
  static int text_size(int mode, const char* data, int count);

 protected:
  virtual bool do_open(const char* path, int mode) = 0;
  virtual bool do_close() = 0;
  virtual std::uint32_t do_size() = 0;
  virtual bool do_flush() = 0;
  virtual int do_read(void* buffer, int count) = 0;
  virtual int do_write(const void* bytes, int count) = 0;
  virtual int do_seek(int offset, int origin) = 0;
  virtual const ErrorInfo& do_error_info() const = 0;

  void set_mode(int mode) { mode_ = mode; }

 private:
  int mode_ = 0;
};

class File : public AbstractFile {
 public:
  File();
  ~File() override;

  // Adopts a handle without owning it; fails when open or the handle is invalid.
  bool attach(platform::FileHandle handle, int mode);
  platform::FileHandle handle() const { return handle_; }
  const SystemErrorInfo& system_error() const { return error_; }

 protected:
  bool do_open(const char* path, int mode) override;
  bool do_close() override;
  std::uint32_t do_size() override;
  bool do_flush() override;
  int do_read(void* buffer, int count) override;
  int do_write(const void* bytes, int count) override;
  int do_seek(int offset, int origin) override;
  const ErrorInfo& do_error_info() const override { return error_; }

 private:
  void log_failure(const char* what);

  platform::FileHandle handle_ = platform::invalid_file_handle;
  bool owns_handle_ = false;
  SystemErrorInfo error_;
};

// UTF-8 is the narrow code page. Both return the converted length or -1.
int wide_to_multibyte(const wchar_t* text, int length, std::string& out, int code_page = 0);
int wide_to_multibyte(const wchar_t* text, std::string& out, int code_page = 0);
int multibyte_to_wide(const char* text, int length, std::wstring& out);

bool delete_file(const char* path);
// Creates the missing folders of `to` first; fails when `to` exists.
bool move_file(const char* from, const char* to);
// True for anything the path names, files and folders alike.
bool path_exists(const char* path);

}  // namespace vetra
