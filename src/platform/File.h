#pragma once
// Files on the host file system, shaped after what the foundation's file layer
// needs: open, read, write, seek, truncate, flush, delete and move, each
// setting a per-thread "last system error" on failure. Paths may use "\" or
// "/" as separators; "/" is used on disk.
//
// Sharing: a handle opened with write access holds an exclusive advisory lock
// for its lifetime, so a second writer of the same file (in this process or
// another) fails with error_sharing_violation while readers are unaffected.
#include <cstdint>
#include <string>

namespace platform {

using FileHandle = int;
constexpr FileHandle invalid_file_handle = -1;

enum class FileAccess { read, write, read_write };
enum class FileCreation { open_existing, open_or_create };

// The code reported when another writer holds the file.
std::uint32_t error_sharing_violation();

// Returns invalid_file_handle on failure. With refuse_links a symbolic link as
// the last path component is refused instead of followed.
FileHandle file_open(const char* path, FileAccess access, FileCreation creation,
                     bool refuse_links = false);
bool file_close(FileHandle handle);
// Returns the bytes transferred, or -1 on failure.
std::int64_t file_read(FileHandle handle, void* buffer, std::int64_t count);
std::int64_t file_write(FileHandle handle, const void* bytes, std::int64_t count);
// origin: 0 start, 1 current, 2 end. Returns the new position or -1.
std::int64_t file_seek(FileHandle handle, std::int64_t offset, int origin);
// Cuts the file at the current position.
bool file_set_end(FileHandle handle);
// Returns -1 on failure.
std::int64_t file_size(FileHandle handle);
bool file_flush(FileHandle handle);

// Whether another handle with write access holds the file.
bool file_held_by_writer(const char* path);
// Deleting and moving a file held by a writer fail with the sharing violation.
bool delete_file(const char* path);
// Fails when `to` exists already.
bool move_file(const char* from, const char* to);
// Renames over an existing `to` in one step.
bool replace_file(const char* from, const char* to);
// True when the path names anything (file, folder, symbolic link).
bool path_exists(const char* path);
bool is_directory(const char* path);

// The last failure of a platform call on the calling thread.
std::uint32_t last_error();
void set_last_error(std::uint32_t code);
// The system's description of a code; empty when it has none.
std::string error_text(std::uint32_t code);

// The path as it is used on disk ("\" becomes "/").
std::string native_path(const char* path);

}  // namespace platform
