// The DirectDraw-shaped display: memory surfaces, blits, flip chains,
// clippers, palettes, an emulated beam, and presenting the primary.
#include "platform/DirectDraw.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/Clock.h"
#include "platform/Threads.h"
#include "platform/Window.h"
#include "platform/detail/Backend.h"
#include "platform/detail/PixelFormats.h"

namespace platform {

std::uint32_t RefCounted::AddRef() { return ++refs_; }

// The object deletes itself when the last reference goes, so the count is returned from the local
// and not read from the member afterwards.
std::uint32_t RefCounted::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

namespace {

using detail::Format;
using scripted::DisplayCall;

// Largest side accepted for a surface, a display mode or a BltFast position.
constexpr std::uint32_t kMaxSide = 16384;
// Video memory reported by GetAvailableVidMem until a test sets another total: 256 MiB.
constexpr std::uint32_t kDefaultVideoMemory = 256u * 1024u * 1024u;
// Virtual nanoseconds charged for each beam poll (20 microseconds); see poll_cost.
constexpr std::uint64_t kBeamPollNs = 20000;

// An armed failure for one call kind: the first skip matching calls succeed, the next times calls
// return result, and later calls succeed again. With skip 1 and times 2, call 1 succeeds, calls 2
// and 3 fail, and call 4 succeeds.
struct Failure {
  HResult result = DD_OK;
  int times = 0;
  int skip = 0;
};

class DirectDrawImpl;
class SurfaceImpl;

// Process-wide state shared by every DirectDraw object: the live objects (used for video memory
// totals, pending presents and scripted surface loss), the armed failures, the memory total and a
// flag set when a primary changed off the main thread.
struct Registry {
  // Recursive because CreateSurface holds it while it calls GetAvailableVidMem, which locks it
  // again.
  std::recursive_mutex mutex;
  std::set<DirectDrawImpl*> objects;
  std::map<DisplayCall, Failure> failures;
  std::uint32_t video_memory = kDefaultVideoMemory;
  std::atomic<bool> pending{false};
};

// Allocated on first use and never deleted, so objects released late in shutdown still find it.
Registry& reg() {
  static Registry* r = new Registry();
  return *r;
}

// Returns DD_OK, which tests false, when nothing is armed. This lets callers write if (HResult r =
// injected(...)) return r; before doing any real work.
HResult injected(DisplayCall call) {
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  auto it = reg().failures.find(call);
  if (it == reg().failures.end() || it->second.times <= 0) return DD_OK;
  if (it->second.skip > 0) {
    --it->second.skip;
    return DD_OK;
  }
  --it->second.times;
  return it->second.result;
}

// True when r is non-empty and lies wholly within a w by h surface. Right and bottom are
// exclusive, so {0,0,640,480} fits a 640x480 surface but {0,0,641,480} does not.
bool inside(const Rect& r, std::int32_t w, std::int32_t h) {
  return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right &&
         r.top < r.bottom;
}

// The overlap of two rectangles, or an empty Rect{} when they do not overlap, so callers can test
// width() <= 0.
Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return Rect{};
  return r;
}

// Depths of 16 and 24 bits map directly; any other depth is treated as 32-bit, with the channel
// order taken from blue_high.
Format desktop_format(const detail::DesktopInfo& d) {
  switch (d.bpp) {
    case 16: return Format::RGB565;
    case 24: return Format::RGB24;
    default: return d.blue_high ? Format::XBGR32 : Format::XRGB32;
  }
}

// A clipper only remembers a window; blit reads it back to limit drawing to that window's client
// area on screen.
class ClipperImpl : public DirectDrawClipper {
 public:
  HResult SetHWnd(std::uint32_t, Window* window) override {
    if (HResult r = injected(DisplayCall::SetHWnd)) return r;
    // Null unbinds the clipper; a non-null handle must name a live window.
    if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    window_ = window;
    return DD_OK;
  }
  HResult GetHWnd(Window** window) override {
    if (!window) return DDERR_INVALIDPARAMS;
    *window = window_;
    return DD_OK;
  }
  // A window destroyed since SetHWnd reads as none, so blit then stops clipping instead of using a
  // dead handle.
  Window* window() const { return IsWindow(window_) ? window_ : nullptr; }

 private:
  Window* window_ = nullptr;
};

// Keeps two views of the 256 entries: entries as given, and colours as 0x00RRGGBB for turning
// 8-bit pixels into colours when blitting or presenting.
class PaletteImpl : public DirectDrawPalette {
 public:
  std::uint32_t colours[256] = {};
  PaletteEntry entries[256] = {};

  HResult GetEntries(std::uint32_t, std::uint32_t start, std::uint32_t count,
                     PaletteEntry* out) override {
    // Written as count > 256 - start so start + count cannot overflow. For example, start 250 with
    // count 10 fails because only 6 entries remain.
    if (!out || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
    std::copy(entries + start, entries + start + count, out);
    return DD_OK;
  }
  HResult SetEntries(std::uint32_t, std::uint32_t start, std::uint32_t count,
                     const PaletteEntry* in) override {
    if (!in || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
    for (std::uint32_t i = 0; i < count; ++i) {
      entries[start + i] = in[i];
      // Packs the entry as 0x00RRGGBB, so (0x12, 0x34, 0x56) becomes 0x00123456.
      colours[start + i] = (static_cast<std::uint32_t>(in[i].red) << 16) |
                           (static_cast<std::uint32_t>(in[i].green) << 8) | in[i].blue;
    }
    return DD_OK;
  }
};

// A surface is a byte buffer in its own format. A primary may own one back buffer for flipping,
// and every change to a primary is pushed to the window through shown().
class SurfaceImpl : public DirectDrawSurface {
 public:
  SurfaceImpl(DirectDrawImpl* owner, std::uint32_t w, std::uint32_t h, Format f, std::uint32_t caps)
      : owner_(owner), width_(w), height_(h), format_(f), caps_(caps) {
    // Row bytes are rounded up to a multiple of 4; for example, 9 bytes of pixels give a pitch of
    // 12.
    pitch_ = (w * detail::bytes_per_pixel(f) + 3u) & ~3u;
    pixels_.assign(static_cast<std::size_t>(pitch_) * h, 0);
  }
  ~SurfaceImpl() override;

  // Both surface interface ids hand back this same object with one more reference, which the
  // caller must release.
  HResult QueryInterface(InterfaceId id, void** out) override {
    if (HResult r = injected(DisplayCall::QueryInterface)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    if (id != IID_IDirectDrawSurface && id != IID_IDirectDrawSurface7) {
      *out = nullptr;
      return E_NOINTERFACE_RESULT;
    }
    AddRef();
    *out = static_cast<DirectDrawSurface*>(this);
    return DD_OK;
  }

  // Gives direct access to pixels_. The pitch in desc is the full row stride, so the caller steps
  // rows by pitch and not by the rectangle's width. Only one lock is held at a time: Blt, Flip and
  // a second Lock fail with DDERR_SURFACEBUSY until Unlock.
  HResult Lock(const Rect* rect, SurfaceDesc* desc, std::uint32_t, void*) override {
    if (HResult r = injected(DisplayCall::Lock)) return r;
    if (!desc) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (locked_) return DDERR_SURFACEBUSY;
    Rect r = whole();
    if (rect) {
      if (!inside(*rect, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)))
        return DDERR_INVALIDRECT;
      r = *rect;
    }
    describe(desc);
    // Points at the rectangle's top-left byte. With left 10, top 2, 4 bytes per pixel and pitch
    // 2560, the offset is 2*2560 + 10*4 = 5160.
    desc->surface = pixels_.data() + static_cast<std::size_t>(r.top) * pitch_ +
                    static_cast<std::size_t>(r.left) * detail::bytes_per_pixel(format_);
    desc->flags |= DDSD_LPSURFACE;
    locked_ = true;
    return DD_OK;
  }

  // Unlocking a primary presents it, since the caller may have drawn into it directly.
  HResult Unlock(const Rect*) override {
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    if (is_front()) shown();
    return DD_OK;
  }

  HResult Blt(const Rect* dst_rect, DirectDrawSurface* src_base, const Rect* src_rect,
              std::uint32_t flags, const BltFx* fx) override;

  // Copies the source rectangle unscaled to (x, y) and turns the source colour-key flag into its
  // Blt equivalent. It goes to blit with allow_clip false and without the armed Blt failure, so
  // the destination must lie wholly inside this surface.
  HResult BltFast(std::uint32_t x, std::uint32_t y, DirectDrawSurface* src_base,
                  const Rect* src_rect, std::uint32_t flags) override {
    auto* src = static_cast<SurfaceImpl*>(src_base);
    if (!src) return DDERR_INVALIDPARAMS;
    const Rect s = src_rect ? *src_rect : src->whole();
    // x and y are bounded first so that the int32 destination below cannot overflow; then the
    // source rectangle must fit the source.
    if (x > kMaxSide || y > kMaxSide ||
        !inside(s, static_cast<std::int32_t>(src->width_), static_cast<std::int32_t>(src->height_)))
      return DDERR_INVALIDRECT;
    const Rect d{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                 static_cast<std::int32_t>(x) + s.width(), static_cast<std::int32_t>(y) + s.height()};
    std::uint32_t bf = 0;
    if (flags & DDBLTFAST_SRCCOLORKEY) bf |= DDBLT_KEYSRC;
    return blit(&d, src, &s, bf, nullptr, false);
  }

  // Swaps the two pixel buffers and not the surface objects. Pointers the game holds to the front
  // and back stay valid, and the back now holds the previous front image. The swap holds the
  // front's pixel lock because presenting reads the front.
  HResult Flip(DirectDrawSurface*, std::uint32_t) override {
    if (HResult r = injected(DisplayCall::Flip)) return r;
    if (!back_) return DDERR_NOTFLIPPABLE;
    if (lost_ || back_->lost_) return DDERR_SURFACELOST;
    if (locked_ || back_->locked_) return DDERR_SURFACEBUSY;
    {
      std::lock_guard<std::mutex> lock(pixel_mutex_);
      pixels_.swap(back_->pixels_);
    }
    shown();
    return DD_OK;
  }

  // Only a back buffer can be found, and only on a surface that has one; the caller receives a new
  // reference.
  HResult GetAttachedSurface(const SurfaceCaps* caps, DirectDrawSurface** out) override {
    if (HResult r = injected(DisplayCall::GetAttachedSurface)) return r;
    if (!caps || !out) return DDERR_INVALIDPARAMS;
    if ((caps->caps & DDSCAPS_BACKBUFFER) && back_) {
      back_->AddRef();
      *out = back_;
      return DD_OK;
    }
    *out = nullptr;
    return DDERR_NOTFOUND;
  }

  HResult GetSurfaceDesc(SurfaceDesc* desc) override {
    if (HResult r = injected(DisplayCall::GetSurfaceDesc)) return r;
    if (!desc) return DDERR_INVALIDPARAMS;
    describe(desc);
    return DD_OK;
  }

  HResult GetPixelFormat(PixelFormat* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = pixel_format();
    return DD_OK;
  }

  HResult GetCaps(SurfaceCaps* out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = SurfaceCaps{};
    out->caps = caps_;
    return DD_OK;
  }

  // The source key wins when both flags are passed, and the destination key is then left alone. A
  // null key removes that key.
  HResult SetColorKey(std::uint32_t flags, const ColorKey* key) override {
    if (flags & DDCKEY_SRCBLT) {
      has_src_key_ = key != nullptr;
      if (key) src_key_ = *key;
      return DD_OK;
    }
    if (flags & DDCKEY_DESTBLT) {
      has_dst_key_ = key != nullptr;
      if (key) dst_key_ = *key;
      return DD_OK;
    }
    return DDERR_INVALIDPARAMS;
  }

  HResult GetColorKey(std::uint32_t flags, ColorKey* key) override {
    if (!key) return DDERR_INVALIDPARAMS;
    if ((flags & DDCKEY_SRCBLT) && has_src_key_) return *key = src_key_, DD_OK;
    if ((flags & DDCKEY_DESTBLT) && has_dst_key_) return *key = dst_key_, DD_OK;
    return DDERR_NOCOLORKEY;
  }

  // The new clipper is referenced before the old one is released, so setting the same clipper
  // again cannot drop its last reference.
  HResult SetClipper(DirectDrawClipper* clipper) override {
    if (HResult r = injected(DisplayCall::SetClipper)) return r;
    if (clipper) clipper->AddRef();
    if (clipper_) clipper_->Release();
    clipper_ = static_cast<ClipperImpl*>(clipper);
    return DD_OK;
  }

  HResult GetClipper(DirectDrawClipper** out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    if (!clipper_) return *out = nullptr, DDERR_NOCLIPPERATTACHED;
    clipper_->AddRef();
    *out = clipper_;
    return DD_OK;
  }

  // Only 8-bit palettised surfaces accept a palette, though null detaches one on any format. It
  // uses the same add-before-release order as SetClipper.
  HResult SetPalette(DirectDrawPalette* palette) override {
    if (palette && format_ != Format::PAL8) return DDERR_NOTPALETTIZED;
    if (palette) palette->AddRef();
    if (palette_) palette_->Release();
    palette_ = static_cast<PaletteImpl*>(palette);
    return DD_OK;
  }

  HResult GetPalette(DirectDrawPalette** out) override {
    if (!out) return DDERR_INVALIDPARAMS;
    if (!palette_) return *out = nullptr, DDERR_NOPALETTEATTACHED;
    palette_->AddRef();
    *out = palette_;
    return DD_OK;
  }

  HResult IsLost() override { return lost_ ? DDERR_SURFACELOST : DD_OK; }

  // Clears the lost flag of this surface and of its back buffer; the pixel contents are kept as
  // they were.
  HResult Restore() override {
    if (HResult r = injected(DisplayCall::Restore)) return r;
    lost_ = false;
    if (back_) back_->lost_ = false;
    return DD_OK;
  }

  // No device context exists here. The output is set to null, and drawing has to go through Lock
  // or Blt.
  HResult GetDC(void** dc) override {
    if (dc) *dc = nullptr;
    return DDERR_CANTCREATEDC;
  }
  HResult ReleaseDC(void*) override { return DDERR_NODC; }

  // ---- for the display ----
  Rect whole() const {
    return Rect{0, 0, static_cast<std::int32_t>(width_), static_cast<std::int32_t>(height_)};
  }
  bool is_front() const { return (caps_ & DDSCAPS_PRIMARYSURFACE) != 0; }
  std::uint32_t bytes() const { return static_cast<std::uint32_t>(pixels_.size()); }
  std::uint32_t caps() const { return caps_; }
  // Set when the display mode changes or a test forces it. Lock, Flip and blits then fail with
  // DDERR_SURFACELOST until Restore.
  void lose() {
    lost_ = true;
  }
  // The front releases its back in its destructor. The back's front_ link is not counted, so the
  // two never keep each other alive.
  void attach_back(SurfaceImpl* back) {
    back_ = back;
    back->front_ = this;
  }
  // Called when the owning DirectDraw goes first. The surface then stops presenting, and its
  // destructor skips forget().
  void orphan() { owner_ = nullptr; }
  // Copies the visible part into 0x00RRGGBB pixels.
  void snapshot(const Rect& area, std::vector<std::uint32_t>& out);
  void shown();

 private:
  HResult blit(const Rect* dst_rect, SurfaceImpl* src, const Rect* src_rect, std::uint32_t flags,
               const BltFx* fx, bool allow_clip);

  // Starts from a fresh descriptor. The back-buffer count and each colour key are reported only
  // when present, with the matching DDSD flag set.
  void describe(SurfaceDesc* d) const {
    *d = SurfaceDesc{};
    d->flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    d->width = width_;
    d->height = height_;
    d->pitch = static_cast<std::int32_t>(pitch_);
    d->pixelFormat = pixel_format();
    d->caps.caps = caps_;
    if (back_) {
      d->flags |= DDSD_BACKBUFFERCOUNT;
      d->backBufferCount = 1;
    }
    if (has_src_key_) {
      d->flags |= DDSD_CKSRCBLT;
      d->srcBltKey = src_key_;
    }
    if (has_dst_key_) {
      d->flags |= DDSD_CKDESTBLT;
      d->destBltKey = dst_key_;
    }
  }

  // Bit count and masks come from the format table; PAL8 also gets the palette-indexed flag.
  PixelFormat pixel_format() const {
    PixelFormat p;
    const detail::FormatInfo i = detail::format_info(format_);
    p.flags = DDPF_RGB | (format_ == Format::PAL8 ? DDPF_PALETTEINDEXED8 : 0u);
    p.rgbBitCount = i.bits;
    p.rBitMask = i.r;
    p.gBitMask = i.g;
    p.bBitMask = i.b;
    return p;
  }

  DirectDrawImpl* owner_;
  std::uint32_t width_, height_, pitch_ = 0;
  Format format_;
  std::uint32_t caps_;
  std::vector<std::uint8_t> pixels_;
  std::mutex pixel_mutex_;  // presenting may read while another thread draws
  bool locked_ = false;
  bool lost_ = false;
  bool has_src_key_ = false, has_dst_key_ = false;
  ColorKey src_key_, dst_key_;
  ClipperImpl* clipper_ = nullptr;
  PaletteImpl* palette_ = nullptr;
  SurfaceImpl* back_ = nullptr;   // referenced
  SurfaceImpl* front_ = nullptr;  // not referenced

  friend class DirectDrawImpl;
};

// Each object is in the registry for its lifetime, so video memory totals, pending presents and
// scripted loss reach every live object. surfaces_ lists its surfaces without holding references.
class DirectDrawImpl : public DirectDraw {
 public:
  DirectDrawImpl() {
    std::lock_guard<std::recursive_mutex> lock(reg().mutex);
    reg().objects.insert(this);
  }
  // Surfaces may outlive their DirectDraw; orphaning them stops their destructors calling forget()
  // on a deleted owner. Leaving full screen gives the window back.
  ~DirectDrawImpl() override {
    std::lock_guard<std::recursive_mutex> lock(reg().mutex);
    reg().objects.erase(this);
    for (SurfaceImpl* s : surfaces_) s->orphan();
    leave_fullscreen();
  }

  HResult QueryInterface(InterfaceId id, void** out) override {
    if (HResult r = injected(DisplayCall::QueryInterface)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    if (id != IID_IDirectDraw && id != IID_IDirectDraw7) {
      *out = nullptr;
      return E_NOINTERFACE_RESULT;
    }
    AddRef();
    *out = static_cast<DirectDraw*>(this);
    return DD_OK;
  }

  HResult CreateSurface(SurfaceDesc* desc, DirectDrawSurface** out, void*) override;

  // The new clipper is handed out unbound; flags are not read.
  HResult CreateClipper(std::uint32_t, DirectDrawClipper** out, void*) override {
    if (HResult r = injected(DisplayCall::CreateClipper)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = new ClipperImpl();
    return DD_OK;
  }

  // Only 8-bit palettes can be made. Entries, when given, must hold all 256 colours.
  HResult CreatePalette(std::uint32_t flags, const PaletteEntry* entries, DirectDrawPalette** out,
                        void*) override {
    if (HResult r = injected(DisplayCall::CreatePalette)) return r;
    if (!out || !(flags & DDPCAPS_8BIT)) return DDERR_INVALIDPARAMS;
    auto* p = new PaletteImpl();
    if (entries) p->SetEntries(0, 0, 256, entries);
    *out = p;
    return DD_OK;
  }

  // Exclusive and full-screen must be asked for together or not at all. Returning to normal drops
  // full screen and any mode first; going exclusive makes the window full screen. Either way a
  // level is now set, which CreateSurface needs before it makes a primary.
  HResult SetCooperativeLevel(Window* window, std::uint32_t flags) override {
    if (HResult r = injected(DisplayCall::SetCooperativeLevel)) return r;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    if (exclusive != ((flags & DDSCL_FULLSCREEN) != 0)) return DDERR_INVALIDPARAMS;
    if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
    if (exclusive && !window) return DDERR_NOHWND;
    if (!exclusive) leave_fullscreen();
    window_ = window;
    level_set_ = true;
    exclusive_ = exclusive;
    if (exclusive) detail::set_window_fullscreen(window, true);
    return DD_OK;
  }

  // Only records the mode, which changes what screen_width, screen_height and screen_format
  // report; nothing is sent to the backend. Accepted in exclusive mode only, at 16 or 32 bits and
  // up to kMaxSide a side. A different mode loses every surface of this object; repeating the same
  // mode does not.
  HResult SetDisplayMode(std::uint32_t w, std::uint32_t h, std::uint32_t bpp, std::uint32_t,
                         std::uint32_t) override {
    if (HResult r = injected(DisplayCall::SetDisplayMode)) return r;
    if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
    if ((bpp != 16 && bpp != 32) || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
      return DDERR_INVALIDMODE;
    const bool changed = !has_mode_ || mode_w_ != w || mode_h_ != h || mode_bpp_ != bpp;
    has_mode_ = true;
    mode_w_ = w;
    mode_h_ = h;
    mode_bpp_ = bpp;
    if (changed)
      for (SurfaceImpl* s : surfaces_) s->lose();
    return DD_OK;
  }

  // Drops the mode so that sizes and format follow the desktop again; surfaces are not marked
  // lost.
  HResult RestoreDisplayMode() override {
    has_mode_ = false;
    return DD_OK;
  }

  // The pitch here is width times whole bytes per pixel with no padding, unlike surface pitches. A
  // negative refresh rate is reported as 0.
  HResult GetDisplayMode(SurfaceDesc* desc) override {
    if (!desc) return DDERR_INVALIDPARAMS;
    const detail::DesktopInfo d = detail::backend().desktop();
    *desc = SurfaceDesc{};
    desc->flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc->width = screen_width();
    desc->height = screen_height();
    const Format f = screen_format();
    const detail::FormatInfo i = detail::format_info(f);
    desc->pitch = static_cast<std::int32_t>(desc->width * (i.bits / 8));
    desc->pixelFormat.flags = DDPF_RGB;
    desc->pixelFormat.rgbBitCount = i.bits;
    desc->pixelFormat.rBitMask = i.r;
    desc->pixelFormat.gBitMask = i.g;
    desc->pixelFormat.bBitMask = i.b;
    desc->refreshRate = static_cast<std::uint32_t>(std::max(0, d.refresh_hz));
    return DD_OK;
  }

  // A desktop with no positive rate gives DDERR_UNSUPPORTED here, while beam() assumes 60 Hz
  // instead.
  HResult GetMonitorFrequency(std::uint32_t* hz) override {
    if (HResult r = injected(DisplayCall::GetMonitorFrequency)) return r;
    if (!hz) return DDERR_INVALIDPARAMS;
    const int rate = detail::backend().desktop().refresh_hz;
    if (rate <= 0) return DDERR_UNSUPPORTED;
    *hz = static_cast<std::uint32_t>(rate);
    return DD_OK;
  }

  // poll_cost runs before the armed failure, so even a failing poll moves virtual time on. Lines
  // at or past the visible height are the blank and give DDERR_VERTICALBLANKINPROGRESS instead of
  // a line.
  HResult GetScanLine(std::uint32_t* line) override {
    poll_cost();
    if (HResult r = injected(DisplayCall::GetScanLine)) return r;
    if (!line) return DDERR_INVALIDPARAMS;
    const Beam b = beam();
    if (b.line >= b.height) return DDERR_VERTICALBLANKINPROGRESS;
    *line = b.line;
    return DD_OK;
  }

  HResult GetVerticalBlankStatus(int* in_blank) override {
    poll_cost();
    if (!in_blank) return DDERR_INVALIDPARAMS;
    const Beam b = beam();
    *in_blank = b.line >= b.height ? 1 : 0;
    return DD_OK;
  }

  // Sleeps until the next blank starts, or with DDWAITVB_BLOCKEND until the frame ends. If the
  // target has already passed this frame, it waits for the next one. At 60 Hz with 480 lines, the
  // blank starts at 16,000,000 ns, so a phase of 10,000,000 ns sleeps 6 ms.
  HResult WaitForVerticalBlank(std::uint32_t flags, void*) override {
    if (HResult r = injected(DisplayCall::WaitForVerticalBlank)) return r;
    const Beam b = beam();
    std::int64_t target;  // phase to wait for, in ns
    if (flags & DDWAITVB_BLOCKEND) target = b.period_ns;
    else target = b.blank_start_ns;
    std::int64_t wait = target - b.phase_ns;
    if (wait <= 0) wait += b.period_ns;
    if ((flags & DDWAITVB_BLOCKBEGIN) && b.line >= b.height) wait = 0;  // already in the blank
    // Rounds up to whole milliseconds, so 6,000,001 ns sleeps 7 ms and the wait never ends short
    // of the target.
    if (wait > 0) Sleep(static_cast<std::uint32_t>((wait + 999999) / 1000000));
    return DD_OK;
  }

  // Counts the video-memory surfaces of every live object against the single registry total, and
  // free is never negative. One 1024x768 surface at 4 bytes per pixel uses 3,145,728 of
  // 268,435,456 bytes, leaving 265,289,728.
  HResult GetAvailableVidMem(const SurfaceCaps* caps, std::uint32_t* total,
                             std::uint32_t* free) override {
    if (HResult r = injected(DisplayCall::GetAvailableVidMem)) return r;
    if (!caps) return DDERR_INVALIDPARAMS;
    std::lock_guard<std::recursive_mutex> lock(reg().mutex);
    const std::uint32_t all = reg().video_memory;
    std::uint64_t used = 0;
    for (DirectDrawImpl* o : reg().objects)
      for (SurfaceImpl* s : o->surfaces_)
        if (s->caps() & DDSCAPS_VIDEOMEMORY) used += s->bytes();
    if (total) *total = all;
    if (free) *free = used >= all ? 0 : static_cast<std::uint32_t>(all - used);
    return DD_OK;
  }

  // Fixed driver name, description, version and identifier bytes, so the result is the same on
  // every run. Each string copy stops one byte short of its field, so the zeroed last byte keeps
  // it terminated.
  HResult GetDeviceIdentifier(DeviceIdentifier* out, std::uint32_t) override {
    if (HResult r = injected(DisplayCall::GetDeviceIdentifier)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = DeviceIdentifier{};
    std::strncpy(out->driver, "software-display", sizeof(out->driver) - 1);
    std::strncpy(out->description, "Software Display Adapter", sizeof(out->description) - 1);
    out->driverVersionHigh = 0x00010000;
    static const std::uint8_t kId[16] = {0x4c, 0x75, 0x6d, 0x61, 0x72, 0x69, 0x73, 0x2d,
                                         0x73, 0x6f, 0x66, 0x74, 0x77, 0x61, 0x72, 0x65};
    std::memcpy(out->deviceIdentifier, kId, sizeof(kId));
    return DD_OK;
  }

  // No separate desktop surface exists; both calls always succeed.
  HResult FlipToGDISurface() override { return DD_OK; }
  HResult TestCooperativeLevel() override { return DD_OK; }

  // Restores each surface in turn and returns DD_OK whatever each Restore returned.
  HResult RestoreAllSurfaces() override {
    for (SurfaceImpl* s : surfaces_) s->Restore();
    return DD_OK;
  }

  // ---- for surfaces ----
  void forget(SurfaceImpl* s) {
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), s), surfaces_.end());
    if (primary_ == s) primary_ = nullptr;
  }
  // As with the clipper, a destroyed window reads as null, and present_now then does nothing.
  Window* window() const { return IsWindow(window_) ? window_ : nullptr; }
  bool exclusive() const { return exclusive_; }
  SurfaceImpl* primary() const { return primary_; }
  void lose_all() {
    for (SurfaceImpl* s : surfaces_) s->lose();
  }
  // A set mode takes precedence; otherwise the desktop size is used.
  std::uint32_t screen_width() const {
    return has_mode_ ? mode_w_ : static_cast<std::uint32_t>(detail::backend().desktop().width);
  }
  std::uint32_t screen_height() const {
    return has_mode_ ? mode_h_ : static_cast<std::uint32_t>(detail::backend().desktop().height);
  }
  // Only a 16-bit mode gets RGB565; a 32-bit mode keeps the desktop's channel order. Without a
  // mode, the desktop depth decides.
  Format screen_format() const {
    const detail::DesktopInfo d = detail::backend().desktop();
    if (has_mode_) {
      if (mode_bpp_ == 16) return Format::RGB565;
      return d.blue_high ? Format::XBGR32 : Format::XRGB32;
    }
    return desktop_format(d);
  }

 private:
  // The emulated scan position. line counts from 0 at the top and lines from height upwards are
  // the blank; all times lie within one refresh period.
  struct Beam {
    std::uint32_t line;
    std::uint32_t height;
    std::int64_t phase_ns;
    std::int64_t period_ns;
    std::int64_t blank_start_ns;
  };

  Beam beam() const {
    int rate = detail::backend().desktop().refresh_hz;
    // An unknown rate is taken as 60 Hz so the period never divides by zero.
    if (rate <= 0) rate = 60;
    const std::int64_t period = 1000000000LL / rate;
    const std::uint32_t height = std::max<std::uint32_t>(1, screen_height());
    const std::uint32_t total = height + std::max<std::uint32_t>(1, height / 24);
    const std::int64_t phase = QueryPerformanceCounter() % period;
    Beam b;
    b.line = static_cast<std::uint32_t>(phase * total / period);
    b.height = height;
    b.phase_ns = phase;
    b.period_ns = period;
    // Rounded up so that blank_start_ns is the first phase at which line reaches height.
    b.blank_start_ns = (static_cast<std::int64_t>(height) * period + total - 1) / total;
    return b;
  }

  // Reading the beam takes a little time; on the virtual clock that time is
  // made explicit, so a loop that polls the beam always gets somewhere.
  static void poll_cost() {
    if (scripted::virtual_clock_active()) scripted::advance_ns(kBeamPollNs);
  }

  // The window is given back only if exclusive mode made it full screen and it still exists; the
  // mode is dropped in every case.
  void leave_fullscreen() {
    if (exclusive_ && IsWindow(window_)) detail::set_window_fullscreen(window_, false);
    exclusive_ = false;
    has_mode_ = false;
  }

  Window* window_ = nullptr;
  bool level_set_ = false;
  bool exclusive_ = false;
  bool has_mode_ = false;
  std::uint32_t mode_w_ = 0, mode_h_ = 0, mode_bpp_ = 0;
  SurfaceImpl* primary_ = nullptr;
  std::vector<SurfaceImpl*> surfaces_;

  friend class SurfaceImpl;
};

// Runs under the registry lock so that no walk of surfaces_ sees this surface half gone. It
// releases what it referenced, unlinks itself from its partner in a flip chain, then leaves its
// owner's list.
SurfaceImpl::~SurfaceImpl() {
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  if (clipper_) clipper_->Release();
  if (palette_) palette_->Release();
  if (back_) {
    back_->front_ = nullptr;
    back_->Release();
  }
  if (front_ && front_->back_ == this) front_->back_ = nullptr;
  if (owner_) owner_->forget(this);
}

// Pixels of area outside the surface stay 0. Rows of out are area.width() long and indexed
// relative to area, not to the surface.
void SurfaceImpl::snapshot(const Rect& area, std::vector<std::uint32_t>& out) {
  const std::int32_t w = area.width(), h = area.height();
  out.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  const Rect vis = intersect(area, whole());
  // area misses the surface entirely, so the all-black output stands.
  if (vis.width() <= 0) return;
  const std::uint32_t bpp = detail::bytes_per_pixel(format_);
  // The palette turns 8-bit indices into colours during conversion.
  const std::uint32_t* pal = palette_ ? palette_->colours : nullptr;
  std::lock_guard<std::mutex> lock(pixel_mutex_);
  for (std::int32_t y = vis.top; y < vis.bottom; ++y) {
    const std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * pitch_;
    std::uint32_t* dst = out.data() + static_cast<std::size_t>(y - area.top) * static_cast<std::size_t>(w);
    // XRGB32 is read byte by byte as blue, green, red and the fourth byte is dropped, which skips
    // the per-pixel conversion call.
    if (format_ == Format::XRGB32) {
      const std::uint8_t* p = row + static_cast<std::size_t>(vis.left) * 4;
      for (std::int32_t x = vis.left; x < vis.right; ++x, p += 4)
        dst[x - area.left] = static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
      continue;
    }
    for (std::int32_t x = vis.left; x < vis.right; ++x)
      dst[x - area.left] = detail::raw_to_xrgb(format_, detail::read_raw(format_, row + static_cast<std::size_t>(x) * bpp), pal);
  }
}

// In full screen the whole primary is sent. In a window, only the part of the primary under the
// client area on screen is sent: a 640x480 client area whose origin is at (100, 50) gets the
// primary's rectangle (100,50)-(740,530).
void present_now(DirectDrawImpl* dd) {
  SurfaceImpl* front = dd->primary();
  Window* w = dd->window();
  if (!front || !w) return;
  Rect area;
  if (dd->exclusive()) {
    area = front->whole();
  } else {
    Rect client;
    GetClientRect(w, &client);
    Point origin{0, 0};
    ClientToScreen(w, &origin);
    area = Rect{origin.x, origin.y, origin.x + client.width(), origin.y + client.height()};
  }
  // A client area with no width or height sends nothing.
  if (area.width() <= 0 || area.height() <= 0) return;
  std::vector<std::uint32_t> pixels;
  front->snapshot(area, pixels);
  detail::backend().present(*w, pixels.data(), area.width(), area.height());
}

// Only the main thread presents directly. Another thread just sets the pending flag, and
// PresentPendingPrimary presents the change later.
void SurfaceImpl::shown() {
  if (!is_front() || !owner_) return;
  if (IsMainThread()) present_now(owner_);
  else reg().pending = true;
}

// The public Blt applies the armed failure and the clipper, while BltFast reaches blit without
// either.
HResult SurfaceImpl::Blt(const Rect* dst_rect, DirectDrawSurface* src_base, const Rect* src_rect,
                         std::uint32_t flags, const BltFx* fx) {
  if (HResult r = injected(DisplayCall::Blt)) return r;
  return blit(dst_rect, static_cast<SurfaceImpl*>(src_base), src_rect, flags, fx, true);
}

// With DDBLT_COLORFILL it writes fx->fillColor as a raw pixel. Otherwise it copies src's
// rectangle, scaled by nearest neighbour, skipping keyed pixels and converting formats through
// 0x00RRGGBB. Without a usable clipper the destination must fit the surface; with one it may reach
// past the surface and is cut to the clip.
HResult SurfaceImpl::blit(const Rect* dst_rect, SurfaceImpl* src, const Rect* src_rect,
                          std::uint32_t flags, const BltFx* fx, bool allow_clip) {
  if (lost_ || (src && src->lost_)) return DDERR_SURFACELOST;
  if (locked_ || (src && src->locked_)) return DDERR_SURFACEBUSY;
  const std::int32_t dw_all = static_cast<std::int32_t>(width_);
  const std::int32_t dh_all = static_cast<std::int32_t>(height_);
  Rect d = dst_rect ? *dst_rect : whole();
  if (d.left >= d.right || d.top >= d.bottom) return DDERR_INVALIDRECT;
  // A clipper bound to a window limits drawing to its client area.
  Rect clip = whole();
  bool clipped = false;
  // Clipping applies only for Blt, and only with a clipper whose window still exists.
  if (allow_clip && clipper_ && clipper_->window()) {
    Window* cw = clipper_->window();
    if (owner_ && owner_->exclusive() && owner_->window() == cw) {
      // A full-screen window covers the whole display, whatever size it was made.
      clip = whole();
    } else {
      Rect client;
      GetClientRect(cw, &client);
      Point o{0, 0};
      ClientToScreen(cw, &o);
      // The window's client area in screen coordinates, cut to this surface.
      clip = intersect(whole(), Rect{o.x, o.y, o.x + client.width(), o.y + client.height()});
    }
    clipped = true;
  } else if (!inside(d, dw_all, dh_all)) {
    return DDERR_INVALIDRECT;
  }

  // A fill needs no source. When unclipped, clip is whole() and d was already checked to fit, so v
  // equals d.
  if (flags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    const Rect v = intersect(d, clip);
    if (v.width() <= 0) return DD_OK;
    const std::uint32_t bpp = detail::bytes_per_pixel(format_);
    {
      std::lock_guard<std::mutex> lock(pixel_mutex_);
      for (std::int32_t y = v.top; y < v.bottom; ++y) {
        std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * pitch_;
        for (std::int32_t x = v.left; x < v.right; ++x)
          detail::write_raw(format_, row + static_cast<std::size_t>(x) * bpp, fx->fillColor);
      }
    }
    if (is_front()) shown();
    return DD_OK;
  }

  if (!src) return DDERR_INVALIDPARAMS;
  // The source rectangle is never clipped; it must lie inside the source even when the destination
  // is clipped.
  const Rect s = src_rect ? *src_rect : src->whole();
  if (!inside(s, static_cast<std::int32_t>(src->width_), static_cast<std::int32_t>(src->height_)))
    return DDERR_INVALIDRECT;
  // Clipping only trims which destination pixels are written. The source mapping below still uses
  // the full d, so a destination half off the surface shows only the matching half of the source.
  const Rect v = clipped ? intersect(d, clip) : d;
  if (v.width() <= 0 || v.height() <= 0) return DD_OK;

  bool keyed = false;
  ColorKey key;
  // An override key from fx wins over the source's own key. DDBLT_KEYSRC on a source that has no
  // key copies every pixel.
  if (flags & DDBLT_KEYSRCOVERRIDE) {
    if (!fx) return DDERR_INVALIDPARAMS;
    keyed = true;
    key = fx->srcKeyOverride;
  } else if ((flags & DDBLT_KEYSRC) && src->has_src_key_) {
    keyed = true;
    key = src->src_key_;
  }
  // Keys compare the colour bits only: the unused top byte of a 32-bit pixel
  // may hold anything.
  const std::uint32_t key_bits = detail::bytes_per_pixel(src->format_) == 4 ? 0xFFFFFFu : 0xFFFFFFFFu;
  // With a key range of 0 to 0 on a 32-bit source, the pixel 0xFF000000 counts as 0 and is
  // skipped.
  key.low &= key_bits;
  key.high &= key_bits;

  // Source pixels are read from a copy when both rectangles lie in one surface.
  std::vector<std::uint8_t> copy;
  const std::uint8_t* src_pixels = src->pixels_.data();
  if (src == this) {
    // Copying the whole buffer keeps an overlapping move within one surface from reading pixels
    // this blit has already written.
    copy = pixels_;
    src_pixels = copy.data();
  }
  const std::uint32_t sbpp = detail::bytes_per_pixel(src->format_);
  const std::uint32_t dbpp = detail::bytes_per_pixel(format_);
  const bool same = src->format_ == format_;
  const std::uint32_t* pal = src->palette_ ? src->palette_->colours : nullptr;
  // In 64 bits: a clipped destination may reach far beyond the surface.
  const std::int64_t sw = s.width(), sh = s.height();
  const std::int64_t dw = static_cast<std::int64_t>(d.right) - d.left;
  const std::int64_t dh = static_cast<std::int64_t>(d.bottom) - d.top;
  // Taken only for the same format, no key and equal sizes; scaling, keying or conversion goes
  // pixel by pixel below.
  if (same && !keyed && sw == dw && sh == dh) {
    // The common frame copy: whole rows at a time.
    std::lock_guard<std::mutex> dst_lock(pixel_mutex_);
    const std::size_t row_bytes = static_cast<std::size_t>(v.width()) * dbpp;
    for (std::int32_t y = v.top; y < v.bottom; ++y) {
      // The source is offset by however far the clip moved v from d, so a destination clipped on
      // the left reads from further right in the source.
      const std::int32_t sy = s.top + (y - d.top);
      const std::int32_t sx = s.left + (v.left - d.left);
      std::memcpy(pixels_.data() + static_cast<std::size_t>(y) * pitch_ + static_cast<std::size_t>(v.left) * dbpp,
                  src_pixels + static_cast<std::size_t>(sy) * src->pitch_ + static_cast<std::size_t>(sx) * sbpp,
                  row_bytes);
    }
  } else {
    std::unique_lock<std::mutex> dst_lock(pixel_mutex_);
    for (std::int32_t y = v.top; y < v.bottom; ++y) {
      // Nearest neighbour: the destination offset is scaled by the source size over the
      // destination size. With a source 100 wide drawn 200 wide, x offset 51 reads source offset
      // 25.
      const std::int32_t sy = s.top + static_cast<std::int32_t>((static_cast<std::int64_t>(y) - d.top) * sh / dh);
      const std::uint8_t* srow = src_pixels + static_cast<std::size_t>(sy) * src->pitch_;
      std::uint8_t* drow = pixels_.data() + static_cast<std::size_t>(y) * pitch_;
      for (std::int32_t x = v.left; x < v.right; ++x) {
        const std::int32_t sx = s.left + static_cast<std::int32_t>((static_cast<std::int64_t>(x) - d.left) * sw / dw);
        const std::uint32_t raw = detail::read_raw(src->format_, srow + static_cast<std::size_t>(sx) * sbpp);
        // Keys test raw source values, before any conversion, with both ends of the range
        // included.
        if (keyed && (raw & key_bits) >= key.low && (raw & key_bits) <= key.high) continue;
        // Different formats go through 0x00RRGGBB, with the source palette used for 8-bit sources.
        const std::uint32_t out = same ? raw : detail::xrgb_to_raw(format_, detail::raw_to_xrgb(src->format_, raw, pal));
        detail::write_raw(format_, drow + static_cast<std::size_t>(x) * dbpp, out);
      }
    }
  }
  // Any change to a primary is presented, or marked pending when made off the main thread.
  if (is_front()) shown();
  return DD_OK;
}

// A primary takes its size and format from the screen, never from desc, and needs a cooperative
// level. A flip chain also needs exclusive mode, DDSCAPS_COMPLEX and exactly one back buffer.
// Other surfaces need a width and height and take the primary's format unless desc gives one.
HResult DirectDrawImpl::CreateSurface(SurfaceDesc* desc, DirectDrawSurface** out, void*) {
  if (HResult r = injected(DisplayCall::CreateSurface)) return r;
  if (!desc || !out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  // Without DDSD_CAPS the caps field is not read, and the surface is a plain off-screen one.
  const std::uint32_t caps = (desc->flags & DDSD_CAPS) ? desc->caps.caps : 0u;
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (!level_set_) return DDERR_NOCOOPERATIVELEVELSET;
    if (primary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    if (desc->flags & (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
    const bool chain = (caps & DDSCAPS_FLIP) != 0;
    if (chain) {
      if (!(caps & DDSCAPS_COMPLEX)) return DDERR_DDSCAPSCOMPLEXREQUIRED;
      if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
      if (!(desc->flags & DDSD_BACKBUFFERCOUNT) || desc->backBufferCount != 1)
        return DDERR_INVALIDPARAMS;
    }
    std::uint32_t front_w = screen_width(), front_h = screen_height();
    if (!has_mode_) {
      // In a window the primary spans every display the window may be on.
      const detail::DesktopInfo d = detail::backend().desktop();
      // A desktop span wider or taller than the screen enlarges the primary: a 3840x1080 span over
      // a 1920x1080 screen gives a 3840x1080 primary. Spans are capped at 16384, and negative ones
      // count as 0.
      front_w = std::max<std::uint32_t>(front_w, static_cast<std::uint32_t>(std::max(0, std::min(d.span_width, 16384))));
      front_h = std::max<std::uint32_t>(front_h, static_cast<std::uint32_t>(std::max(0, std::min(d.span_height, 16384))));
    }
    auto* front = new SurfaceImpl(this, front_w, front_h, screen_format(),
                                  caps | DDSCAPS_VISIBLE | DDSCAPS_FRONTBUFFER);
    surfaces_.push_back(front);
    if (chain) {
      // The back buffer is screen-sized, not span-sized. It loses the primary and front flags but
      // keeps the other caps asked for.
      auto* back = new SurfaceImpl(this, screen_width(), screen_height(), screen_format(),
                                   (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) |
                                       DDSCAPS_BACKBUFFER);
      surfaces_.push_back(back);
      front->attach_back(back);
    }
    primary_ = front;
    *out = front;
    return DD_OK;
  }
  if (!(desc->flags & DDSD_WIDTH) || !(desc->flags & DDSD_HEIGHT) || desc->width == 0 ||
      desc->height == 0)
    return DDERR_INVALIDPARAMS;
  if (desc->width > kMaxSide || desc->height > kMaxSide) return DDERR_TOOBIGSIZE;
  // Off-screen surfaces default to the primary's format, so that blits between them can take the
  // row-copy path.
  Format f = primary_ ? primary_->format_ : screen_format();
  if (desc->flags & DDSD_PIXELFORMAT) {
    const PixelFormat& p = desc->pixelFormat;
    if (!detail::format_from_masks(p.rgbBitCount, p.rBitMask, p.gBitMask, p.bBitMask,
                                   (p.flags & DDPF_PALETTEINDEXED8) != 0, &f))
      return DDERR_INVALIDPIXELFORMAT;
  }
  // The need is estimated as width times height times bytes per pixel and checked against the
  // memory left across all live objects.
  if (caps & DDSCAPS_VIDEOMEMORY) {
    std::uint32_t total = 0, free = 0;
    SurfaceCaps vc;
    vc.caps = DDSCAPS_VIDEOMEMORY;
    GetAvailableVidMem(&vc, &total, &free);
    const std::uint64_t need = static_cast<std::uint64_t>(desc->width) * desc->height * detail::bytes_per_pixel(f);
    if (need > free) return DDERR_OUTOFVIDEOMEMORY;
  }
  std::uint32_t final_caps = caps;
  // A surface naming neither memory kind is recorded as system memory, so it never counts against
  // video memory.
  if (!(final_caps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY))) final_caps |= DDSCAPS_SYSTEMMEMORY;
  auto* s = new SurfaceImpl(this, desc->width, desc->height, f, final_caps);
  // Keys in the descriptor are applied just as SetColorKey would apply them.
  if (desc->flags & DDSD_CKSRCBLT) s->SetColorKey(DDCKEY_SRCBLT, &desc->srcBltKey);
  if (desc->flags & DDSD_CKDESTBLT) s->SetColorKey(DDCKEY_DESTBLT, &desc->destBltKey);
  surfaces_.push_back(s);
  *out = s;
  return DD_OK;
}

}  // namespace

// Only the default device, given as a null guid, exists; any other guid fails.
HResult DirectDrawCreate(void* guid, DirectDraw** out, void*) {
  if (HResult r = injected(DisplayCall::DirectDrawCreate)) return r;
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (guid) return DDERR_INVALIDDIRECTDRAWGUID;
  *out = new DirectDrawImpl();
  return DD_OK;
}

// This form hands out only the version 7 interface.
HResult DirectDrawCreateEx(void* guid, void** out, InterfaceId id, void*) {
  if (HResult r = injected(DisplayCall::DirectDrawCreateEx)) return r;
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (guid) return DDERR_INVALIDDIRECTDRAWGUID;
  if (id != IID_IDirectDraw7) return DDERR_INVALIDPARAMS;
  *out = static_cast<DirectDraw*>(new DirectDrawImpl());
  return DD_OK;
}

// The flag is cleared before presenting, so a change made by another thread during the present
// sets it again and is caught on the next call. Every live object's primary is presented, not only
// the one that changed.
void PresentPendingPrimary() {
  if (!reg().pending.exchange(false)) return;
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  for (DirectDrawImpl* dd : reg().objects) present_now(dd);
}

namespace scripted {

// Replaces any failure already armed for that call.
void fail_display_call(DisplayCall call, HResult result, int times, int skip) {
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  reg().failures[call] = Failure{result, times, skip};
}

void clear_display_failures() {
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  reg().failures.clear();
}

void set_video_memory(std::uint32_t total_bytes) {
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  reg().video_memory = total_bytes;
}

// Marks every surface of every live object lost, as a mode change would.
void lose_all_surfaces() {
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  for (DirectDrawImpl* dd : reg().objects) dd->lose_all();
}

}  // namespace scripted

namespace detail {

// Returns the shared state to its defaults; live objects and their surfaces are left as they are.
void reset_display_system() {
  std::lock_guard<std::recursive_mutex> lock(reg().mutex);
  reg().failures.clear();
  reg().video_memory = kDefaultVideoMemory;
  reg().pending = false;
}

}  // namespace detail
}  // namespace platform
