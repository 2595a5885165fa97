// Which implementation stands behind the services.
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/Clock.h"
#include "platform/DirectDraw.h"
#include "platform/Platform.h"
#include "platform/Settings.h"
#include "platform/detail/Backend.h"
#include "platform/detail/Scripted.h"

namespace platform {
namespace detail {

std::unique_ptr<Backend> make_sdl_backend();
void shutdown_sdl();

namespace {

std::mutex g_select_mutex;
std::unique_ptr<Backend> g_backend;
std::atomic<Backend*> g_current{nullptr};
std::atomic<ScriptedBackend*> g_scripted{nullptr};

// Display, window and service state is reset before the old backend is freed. g_current is null
// during the swap, so a reader in backend() falls through to the mutex this caller holds.
void replace(std::unique_ptr<Backend> next, ScriptedBackend* as_scripted) {
  reset_display_system();
  reset_window_system();
  reset_services();
  g_scripted = nullptr;
  g_current = nullptr;
  g_backend = std::move(next);
  g_current = g_backend.get();
  g_scripted = as_scripted;
}

}  // namespace

// Reads the atomic without locking. On first use, the SDL backend is created under the mutex, with
// a second check so that two first callers create only one.
Backend& backend() {
  Backend* b = g_current.load();
  if (b) return *b;
  std::lock_guard<std::mutex> lock(g_select_mutex);
  if (!g_current.load()) {
    g_backend = make_sdl_backend();
    g_current = g_backend.get();
  }
  return *g_current.load();
}

ScriptedBackend* scripted_backend() { return g_scripted.load(); }

}  // namespace detail

// A scripted backend survives shutdown: only a non-scripted one is freed and SDL shut down. The
// display and window systems are reset either way.
void ShutdownPlatform() {
  std::lock_guard<std::mutex> lock(detail::g_select_mutex);
  detail::reset_display_system();
  detail::reset_window_system();
  if (detail::g_current.load() && !detail::g_current.load()->scripted()) {
    detail::g_current = nullptr;
    detail::g_backend.reset();
    detail::shutdown_sdl();
  }
}

namespace scripted {

// Installs a fresh scripted backend even when one is already active. The clock and settings are
// switched only after the lock is released.
void activate(std::uint64_t start_ms) {
  {
    std::lock_guard<std::mutex> lock(detail::g_select_mutex);
    auto next = std::make_unique<detail::ScriptedBackend>();
    detail::ScriptedBackend* raw = next.get();
    if (!detail::g_current.load()) {
      detail::g_backend = std::move(next);
      detail::g_current = raw;
      detail::g_scripted = raw;
      detail::reset_display_system();
      detail::reset_window_system();
      detail::reset_services();
    } else {
      detail::replace(std::move(next), raw);
    }
  }
  use_virtual_clock(start_ms);
  reset_settings();
}

// Drops whichever backend is current, scripted or not, so the next backend() call creates an SDL
// backend again.
void deactivate() {
  {
    std::lock_guard<std::mutex> lock(detail::g_select_mutex);
    if (detail::g_current.load()) {
      detail::reset_display_system();
      detail::reset_window_system();
      detail::reset_services();
    }
    detail::g_scripted = nullptr;
    detail::g_current = nullptr;
    detail::g_backend.reset();
  }
  use_real_clock();
  detail::settings_use_default_location();
}

bool active() { return detail::g_scripted.load() != nullptr; }

}  // namespace scripted
}  // namespace platform
