/*
 * Wraps POSIX file calls in a small handle API whose failures return false, -1 or
 * invalid_file_handle and store errno in a per-thread slot that last_error reads. Every path goes
 * through native_path first, so backslashes become slashes before the system sees them. Sharing
 * rests on flock: file_open takes a non-blocking exclusive lock for any access but read, and
 * file_held_by_writer, which delete_file and move_file call, probes for that lock with a shared
 * one. A held lock is reported as EBUSY, the sharing violation, and lasts until file_close closes
 * the descriptor.
 */
#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Per-thread, so a failure on one thread never overwrites the code another thread is about to
// read; Folders.cpp writes it through set_last_error.
thread_local std::uint32_t t_last_error = 0;

// Records errno and returns false, so callers can write "call() == 0 || fail()" and touch the
// error slot only on the failure path.
bool fail() {
  t_last_error = static_cast<std::uint32_t>(errno);
  return false;
}

}  // namespace

// EBUSY marks a file locked by another writer; file_open maps flock's EWOULDBLOCK to it.
std::uint32_t error_sharing_violation() { return EBUSY; }

std::uint32_t last_error() { return t_last_error; }
void set_last_error(std::uint32_t code) { t_last_error = code; }

std::string error_text(std::uint32_t code) {
  if (code == 0) return std::string();
  // strerrordesc_np is a glibc call that returns null for a code it does not know, hence the
  // empty-string fallback; code 0 is answered empty without asking.
  const char* text = strerrordesc_np(static_cast<int>(code));
  return text ? std::string(text) : std::string();
}

std::string native_path(const char* path) {
  // A null path becomes an empty string; only backslashes are rewritten, e.g. save\slot1.dat gives
  // save/slot1.dat.
  std::string result = path ? path : "";
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}

FileHandle file_open(const char* path, FileAccess access, FileCreation creation,
                     bool refuse_links) {
  if (!path || !*path) {
    t_last_error = ENOENT;
    return invalid_file_handle;
  }
  // O_CLOEXEC keeps the descriptor out of child processes; the 0644 mode below matters only when
  // O_CREAT makes a new file.
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::read: flags |= O_RDONLY; break;
    case FileAccess::write: flags |= O_WRONLY; break;
    case FileAccess::read_write: flags |= O_RDWR; break;
  }
  if (creation == FileCreation::open_or_create) flags |= O_CREAT;
  if (refuse_links) flags |= O_NOFOLLOW;
  const std::string native = native_path(path);
  int fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) {
    fail();
    return invalid_file_handle;
  }
  struct stat st;
  // Opening a folder read-only succeeds on POSIX, so the descriptor is checked and a folder is
  // closed again and refused with EISDIR.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    t_last_error = EISDIR;
    return invalid_file_handle;
  }
  // Write and read_write handles take an exclusive non-blocking lock; a second writer gets
  // EWOULDBLOCK, reported as the sharing violation. errno is saved first because close may change
  // it.
  if (access != FileAccess::read && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    t_last_error = (err == EWOULDBLOCK) ? error_sharing_violation()
                                        : static_cast<std::uint32_t>(err);
    return invalid_file_handle;
  }
  return fd;
}

bool file_close(FileHandle handle) {
  if (handle < 0) {
    t_last_error = EBADF;
    return false;
  }
  return ::close(handle) == 0 || fail();
}

std::int64_t file_read(FileHandle handle, void* buffer, std::int64_t count) {
  if (count < 0) {
    t_last_error = EINVAL;
    return -1;
  }
  std::int64_t total = 0;
  char* out = static_cast<char*>(buffer);
  // Loops until count bytes arrive or end of file, retrying reads cut short by a signal. Example:
  // asking for 100 bytes of a 60-byte file reads 60, then 0, and returns 60. An error after some
  // bytes returns the partial count with last_error set; -1 only when nothing was read.
  while (total < count) {
    ssize_t got = ::read(handle, out + total, static_cast<size_t>(count - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      fail();
      return total > 0 ? total : -1;
    }
    if (got == 0) break;
    total += got;
  }
  return total;
}

std::int64_t file_write(FileHandle handle, const void* bytes, std::int64_t count) {
  if (count < 0) {
    t_last_error = EINVAL;
    return -1;
  }
  std::int64_t total = 0;
  const char* in = static_cast<const char*>(bytes);
  // Same loop as file_read: short writes continue from where they stopped and EINTR is retried.
  while (total < count) {
    ssize_t put = ::write(handle, in + total, static_cast<size_t>(count - total));
    if (put < 0) {
      if (errno == EINTR) continue;
      fail();
      return total > 0 ? total : -1;
    }
    total += put;
  }
  return total;
}

std::int64_t file_seek(FileHandle handle, std::int64_t offset, int origin) {
  int whence;
  // Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other value fails with EINVAL
  // before lseek is called.
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: t_last_error = EINVAL; return -1;
  }
  off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence);
  if (pos < 0) {
    fail();
    return -1;
  }
  return pos;
}

bool file_set_end(FileHandle handle) {
  // The current position comes from a zero-length relative seek and becomes the new length;
  // ftruncate also extends the file with zeros when the position lies past its end.
  off_t pos = ::lseek(handle, 0, SEEK_CUR);
  if (pos < 0) return fail();
  return ::ftruncate(handle, pos) == 0 || fail();
}

std::int64_t file_size(FileHandle handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0) {
    fail();
    return -1;
  }
  return st.st_size;
}

bool file_flush(FileHandle handle) { return ::fsync(handle) == 0 || fail(); }

bool file_held_by_writer(const char* path) {
  const std::string native = native_path(path);
  // O_NONBLOCK keeps the open from waiting on special files such as FIFOs. A path that cannot be
  // opened counts as not held.
  const int fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // A shared lock conflicts only with an exclusive one, so EWOULDBLOCK means a write handle from
  // file_open is open, even one in this process; when the lock is granted, close drops it again.
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

bool delete_file(const char* path) {
  const std::string native = native_path(path);
  struct stat st;
  // lstat does not follow links, so a link to a folder is unlinked rather than refused; when lstat
  // fails, unlink reports the error itself.
  if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    t_last_error = EISDIR;
    return false;
  }
  if (file_held_by_writer(path)) {
    t_last_error = error_sharing_violation();
    return false;
  }
  return ::unlink(native.c_str()) == 0 || fail();
}

bool move_file(const char* from, const char* to) {
  const std::string a = native_path(from), b = native_path(to);
  if (file_held_by_writer(from)) {
    t_last_error = error_sharing_violation();
    return false;
  }
  // RENAME_NOREPLACE makes the rename fail with EEXIST when the target exists, with no gap between
  // check and rename.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return fail();
  // File systems without the no-replace rename: a hard link refuses an
  // existing target just the same.
  if (::link(a.c_str(), b.c_str()) != 0) return fail();
  // Once the hard link exists, removing the old name completes the move; if this unlink fails, the
  // file stays reachable under both names.
  return ::unlink(a.c_str()) == 0 || fail();
}

bool replace_file(const char* from, const char* to) {
  const std::string a = native_path(from), b = native_path(to);
  // rename replaces an existing target in one step; unlike move_file and delete_file, no writer
  // check is made.
  return ::rename(a.c_str(), b.c_str()) == 0 || fail();
}

bool path_exists(const char* path) {
  const std::string native = native_path(path);
  struct stat st;
  // lstat counts a dangling link as existing; a false result leaves errno in last_error.
  return ::lstat(native.c_str(), &st) == 0 || fail();
}

bool is_directory(const char* path) {
  const std::string native = native_path(path);
  struct stat st;
  // stat follows links, so a link to a folder gives true here; an existing non-folder gives false
  // without touching last_error.
  if (::stat(native.c_str(), &st) != 0) return fail();
  return S_ISDIR(st.st_mode);
}

}  // namespace platform
