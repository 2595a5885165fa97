/*
 * Makes sure only one copy of a product runs per user, and carries notices from a later copy to
 * the running one. The constructor takes an exclusive flock on a lock file in a per-user runtime
 * folder. The owner also binds a datagram socket beside that file, while a copy that finds the
 * lock taken only records that socket's path. send_instance_notice sends one fixed-size record to
 * the recorded path, and poll_instance_notices drains the owner's socket. g_mutex guards the
 * socket state these functions share.
 */
#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/detail/Instance.h"

namespace platform {
namespace {

std::mutex g_mutex;
// Only the lock owner sets this, and a newer owning object replaces it; -1 means notices cannot be
// received.
int g_listen_fd = -1;          // the owner's notice socket
// Set only in a copy that failed to get the lock; empty means send_instance_notice does nothing.
std::string g_peer_socket;     // where a second instance sends its notices

// Uses XDG_RUNTIME_DIR when it is an absolute path; otherwise a folder named with the user id
// under TMPDIR or /tmp, so users do not share lock files.
std::string runtime_folder() {
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  if (rt && rt[0] == '/') return rt;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  return base + "/lumaris-" + std::to_string(static_cast<unsigned long>(getuid()));
}

// Keeps [A-Za-z0-9._-] and turns anything else into '_', so "My App!" becomes "My_App_"; a leading
// '.' gets a '_' in front (".x" becomes "_.x"), which also rules out "." and "..".
std::string safe_name(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    out.push_back(ok ? c : '_');
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out.substr(0, 80);
}

bool fill_address(sockaddr_un* addr, const std::string& path) {
  std::memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  // The path must be shorter than sun_path so the copied terminator still fits.
  if (path.size() >= sizeof(addr->sun_path)) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Fixed-width fields with an explicit pad give a 24-byte record, so sender and receiver agree on
// the layout regardless of pointer size.
struct Wire {
  std::uint32_t message;
  std::uint32_t pad;
  std::uint64_t wParam;
  std::int64_t lParam;
};

}  // namespace

SingleInstance::SingleInstance(const std::string& name) {
  const std::string folder = runtime_folder();
  ::mkdir(folder.c_str(), 0700);
  // A folder someone else made (or a link in its place) is not used.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return;
  path_ = folder + "/" + safe_name(name) + ".lock";
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;  // cannot tell: run as the only instance
  const std::string sock = path_ + ".sock";
  std::lock_guard<std::mutex> lock(g_mutex);
  // Non-blocking, so a second copy learns at once that the lock is held instead of waiting for it.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    already_running_ = true;
    ::close(fd_);
    fd_ = -1;
    g_peer_socket = sock;
    return;
  }
  ::unlink(sock.c_str());
  sockaddr_un addr;
  if (!fill_address(&addr, sock)) return;
  int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    ::close(s);
    return;
  }
  if (g_listen_fd >= 0) ::close(g_listen_fd);
  g_listen_fd = s;
}

SingleInstance::~SingleInstance() {
  if (fd_ < 0) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_listen_fd >= 0) {
    ::close(g_listen_fd);
    g_listen_fd = -1;
    ::unlink((path_ + ".sock").c_str());
  }
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
}

namespace detail {

// Reads at most 16 datagrams per call; the socket is non-blocking, so recv fails once the queue is
// empty and the loop stops.
void poll_instance_notices(std::vector<InstanceNotice>& out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_listen_fd < 0) return;
  for (int i = 0; i < 16; ++i) {
    Wire w;
    const ssize_t n = ::recv(g_listen_fd, &w, sizeof(w), 0);
    if (n != static_cast<ssize_t>(sizeof(w))) {
      if (n < 0) break;
      continue;  // a datagram of the wrong size is ignored
    }
    // Only ids in the registered-message range 0xC000..0xFFFF are passed on.
    if (w.message < 0xC000 || w.message > 0xFFFF) continue;
    out.push_back(InstanceNotice{w.message, static_cast<WParam>(w.wParam), static_cast<LParam>(w.lParam)});
  }
}

void send_instance_notice(std::uint32_t message, WParam wParam, LParam lParam) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_peer_socket.empty()) return;
  sockaddr_un addr;
  if (!fill_address(&addr, g_peer_socket)) return;
  int s = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return;
  Wire w{message, 0, static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam)};
  ::sendto(s, &w, sizeof(w), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::close(s);
}

}  // namespace detail
}  // namespace platform
