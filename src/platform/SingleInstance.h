#pragma once
// One running instance per product: an exclusive lock (flock) on a file in the
// user's runtime folder ($XDG_RUNTIME_DIR, else the temporary folder), named
// after the product. The lock is released when the object goes (or the
// process ends, even by a crash).
//
// A second instance tells the first to come forward with
// PostMessage(HWND_BROADCAST, RegisterWindowMessage(name), ...): the message
// reaches the first instance's top-level windows through a small datagram
// socket beside the lock file.
#include <string>

namespace platform {

class SingleInstance {
 public:
  // name: the product's mutex name; characters outside [A-Za-z0-9._-] are
  // replaced in the file name.
  explicit SingleInstance(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when another process holds the lock (this one does not hold it then).
  bool AlreadyRunning() const { return already_running_; }
  bool Owned() const { return fd_ >= 0 && !already_running_; }

 private:
  int fd_ = -1;
  bool already_running_ = false;
  std::string path_;
};

}  // namespace platform
