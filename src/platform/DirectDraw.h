#pragma once
// The display, shaped like DirectDraw 7: a DirectDraw object, surfaces of
// memory with a pitch, clippers and palettes, with the documented result codes
// and flag values.
//
// Surfaces. Pixels live in memory in one of these formats:
//   32 bits XRGB, red high (masks 0xFF0000, 0xFF00, 0xFF) or blue high
//      (0xFF, 0xFF00, 0xFF0000);
//   16 bits RGB565 (0xF800, 0x07E0, 0x001F) or RGB555 (0x7C00, 0x03E0, 0x001F);
//   24 bits RGB (0xFF0000, 0xFF00, 0xFF), three bytes per pixel;
//    8 bits palette-indexed.
// A surface made without DDSD_PIXELFORMAT takes the primary's format (the
// desktop's before a primary exists). Rows may be padded: always step by the
// pitch from Lock/GetSurfaceDesc. The address Lock gives is valid until
// Unlock; a later Lock may give another address (a Flip swaps the buffers of
// a chain). A surface is locked once at a time (a second Lock, and a Blt or
// Flip touching a locked surface, give DDERR_SURFACEBUSY).
//
// Blt copies a source rectangle onto a destination rectangle, stretching by
// nearest pixel (destination pixel x takes source pixel left + (x * src_width)
// / dst_width), converting between formats, optionally skipping source pixels
// that match the source colour key (DDBLT_KEYSRC, the surface's DDCKEY_SRCBLT
// key; DDBLT_KEYSRCOVERRIDE, the key in the BltFx; a 32-bit pixel's unused
// top byte is not compared) and filling with
// DDBLT_COLORFILL. A rectangle that is empty or crosses an edge of its surface
// fails with DDERR_INVALIDRECT, except that a destination with a clipper bound
// to a window is clipped to that window's client area (in screen coordinates,
// as the primary is; the whole display for the full-screen window) and the
// source is cut to match.
//
// The primary surface is the screen: in a window (DDSCL_NORMAL) it has the
// desktop's format and spans the displays from the origin (the first
// display's size when there is one), and the window's client area sits at its
// client origin (ClientToScreen); in full screen (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN,
// then SetDisplayMode) it has the mode's size and depth (16 bits is RGB565)
// and the window covers the desktop, the picture scaled to fit. Drawing onto
// the primary (Blt, Flip) shows it: on the main thread at once, from another
// thread (the cursor thread) at the main thread's next message pump. The
// program shows frames through an SDL streaming texture; 16- and 24-bit
// pictures are converted as they are shown.
//
// Timing: the refresh rate is the desktop's (GetMonitorFrequency fails when it
// is unknown); GetScanLine and WaitForVerticalBlank follow a beam emulated from
// the program's clock (Clock.h): each refresh period is height + height / 24
// lines long, the last of which are the vertical blank. On the virtual clock
// each GetScanLine or GetVerticalBlankStatus call moves time on by 20 us, the
// time a poll takes, so a loop that waits on the beam ends.
//
// Objects are reference counted: creation gives one reference, AddRef adds
// one, Release drops one and deletes the object at zero; surfaces hold
// references to the clipper and palette attached to them, and a primary to its
// back buffer. QueryInterface between the DirectDraw and DirectDraw 7 forms
// (and the two surface forms) returns the same object with a new reference.
//
// Threads: calls are safe from any thread when the caller serialises use of
// one object (the program does so with its display lock); presenting happens
// on the main thread only.
#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace platform {

class Window;

// ---- Results ---------------------------------------------------------------
constexpr HResult DD_OK = 0;
constexpr HResult MAKE_DDHRESULT(std::uint32_t code) {
  return static_cast<HResult>(0x88760000u | code);
}
constexpr HResult E_NOTIMPL_RESULT = static_cast<HResult>(0x80004001u);
constexpr HResult E_NOINTERFACE_RESULT = static_cast<HResult>(0x80004002u);
constexpr HResult E_FAIL_RESULT = static_cast<HResult>(0x80004005u);
constexpr HResult E_OUTOFMEMORY_RESULT = static_cast<HResult>(0x8007000Eu);
constexpr HResult E_INVALIDARG_RESULT = static_cast<HResult>(0x80070057u);

constexpr HResult DDERR_GENERIC = E_FAIL_RESULT;
constexpr HResult DDERR_UNSUPPORTED = E_NOTIMPL_RESULT;
constexpr HResult DDERR_INVALIDPARAMS = E_INVALIDARG_RESULT;
constexpr HResult DDERR_OUTOFMEMORY = E_OUTOFMEMORY_RESULT;
constexpr HResult DDERR_NOTINITIALIZED = static_cast<HResult>(0x800401F0u);
constexpr HResult DDERR_ALREADYINITIALIZED = MAKE_DDHRESULT(5);
constexpr HResult DDERR_CANNOTATTACHSURFACE = MAKE_DDHRESULT(10);
constexpr HResult DDERR_CANNOTDETACHSURFACE = MAKE_DDHRESULT(20);
constexpr HResult DDERR_CURRENTLYNOTAVAIL = MAKE_DDHRESULT(40);
constexpr HResult DDERR_EXCEPTION = MAKE_DDHRESULT(55);
constexpr HResult DDERR_HEIGHTALIGN = MAKE_DDHRESULT(90);
constexpr HResult DDERR_INCOMPATIBLEPRIMARY = MAKE_DDHRESULT(95);
constexpr HResult DDERR_INVALIDCAPS = MAKE_DDHRESULT(100);
constexpr HResult DDERR_INVALIDCLIPLIST = MAKE_DDHRESULT(110);
constexpr HResult DDERR_INVALIDMODE = MAKE_DDHRESULT(120);
constexpr HResult DDERR_INVALIDOBJECT = MAKE_DDHRESULT(130);
constexpr HResult DDERR_INVALIDPIXELFORMAT = MAKE_DDHRESULT(145);
constexpr HResult DDERR_INVALIDRECT = MAKE_DDHRESULT(150);
constexpr HResult DDERR_LOCKEDSURFACES = MAKE_DDHRESULT(160);
constexpr HResult DDERR_NO3D = MAKE_DDHRESULT(170);
constexpr HResult DDERR_NOALPHAHW = MAKE_DDHRESULT(180);
constexpr HResult DDERR_NOSTEREOHARDWARE = MAKE_DDHRESULT(181);
constexpr HResult DDERR_NOSURFACELEFT = MAKE_DDHRESULT(182);
constexpr HResult DDERR_NOCLIPLIST = MAKE_DDHRESULT(205);
constexpr HResult DDERR_NOCOLORCONVHW = MAKE_DDHRESULT(210);
constexpr HResult DDERR_NOCOOPERATIVELEVELSET = MAKE_DDHRESULT(212);
constexpr HResult DDERR_NOCOLORKEY = MAKE_DDHRESULT(215);
constexpr HResult DDERR_NOCOLORKEYHW = MAKE_DDHRESULT(220);
constexpr HResult DDERR_NODIRECTDRAWSUPPORT = MAKE_DDHRESULT(222);
constexpr HResult DDERR_NOEXCLUSIVEMODE = MAKE_DDHRESULT(225);
constexpr HResult DDERR_NOFLIPHW = MAKE_DDHRESULT(230);
constexpr HResult DDERR_NOGDI = MAKE_DDHRESULT(240);
constexpr HResult DDERR_NOMIRRORHW = MAKE_DDHRESULT(250);
constexpr HResult DDERR_NOTFOUND = MAKE_DDHRESULT(255);
constexpr HResult DDERR_NOOVERLAYHW = MAKE_DDHRESULT(260);
constexpr HResult DDERR_OVERLAPPINGRECTS = MAKE_DDHRESULT(270);
constexpr HResult DDERR_NORASTEROPHW = MAKE_DDHRESULT(280);
constexpr HResult DDERR_NOROTATIONHW = MAKE_DDHRESULT(290);
constexpr HResult DDERR_NOSTRETCHHW = MAKE_DDHRESULT(310);
constexpr HResult DDERR_NOT4BITCOLOR = MAKE_DDHRESULT(316);
constexpr HResult DDERR_NOT4BITCOLORINDEX = MAKE_DDHRESULT(317);
constexpr HResult DDERR_NOT8BITCOLOR = MAKE_DDHRESULT(320);
constexpr HResult DDERR_NOTEXTUREHW = MAKE_DDHRESULT(330);
constexpr HResult DDERR_NOVSYNCHW = MAKE_DDHRESULT(335);
constexpr HResult DDERR_NOZBUFFERHW = MAKE_DDHRESULT(340);
constexpr HResult DDERR_NOZOVERLAYHW = MAKE_DDHRESULT(350);
constexpr HResult DDERR_OUTOFCAPS = MAKE_DDHRESULT(360);
constexpr HResult DDERR_OUTOFVIDEOMEMORY = MAKE_DDHRESULT(380);
constexpr HResult DDERR_OVERLAYCANTCLIP = MAKE_DDHRESULT(382);
constexpr HResult DDERR_OVERLAYCOLORKEYONLYONEACTIVE = MAKE_DDHRESULT(384);
constexpr HResult DDERR_PALETTEBUSY = MAKE_DDHRESULT(387);
constexpr HResult DDERR_COLORKEYNOTSET = MAKE_DDHRESULT(400);
constexpr HResult DDERR_SURFACEALREADYATTACHED = MAKE_DDHRESULT(410);
constexpr HResult DDERR_SURFACEALREADYDEPENDENT = MAKE_DDHRESULT(420);
constexpr HResult DDERR_SURFACEBUSY = MAKE_DDHRESULT(430);
constexpr HResult DDERR_CANTLOCKSURFACE = MAKE_DDHRESULT(435);
constexpr HResult DDERR_SURFACEISOBSCURED = MAKE_DDHRESULT(440);
constexpr HResult DDERR_SURFACELOST = MAKE_DDHRESULT(450);
constexpr HResult DDERR_SURFACENOTATTACHED = MAKE_DDHRESULT(460);
constexpr HResult DDERR_TOOBIGHEIGHT = MAKE_DDHRESULT(470);
constexpr HResult DDERR_TOOBIGSIZE = MAKE_DDHRESULT(480);
constexpr HResult DDERR_TOOBIGWIDTH = MAKE_DDHRESULT(490);
constexpr HResult DDERR_UNSUPPORTEDFORMAT = MAKE_DDHRESULT(510);
constexpr HResult DDERR_UNSUPPORTEDMASK = MAKE_DDHRESULT(520);
constexpr HResult DDERR_INVALIDSTREAM = MAKE_DDHRESULT(521);
constexpr HResult DDERR_VERTICALBLANKINPROGRESS = MAKE_DDHRESULT(537);
constexpr HResult DDERR_WASSTILLDRAWING = MAKE_DDHRESULT(540);
constexpr HResult DDERR_DDSCAPSCOMPLEXREQUIRED = MAKE_DDHRESULT(542);
constexpr HResult DDERR_XALIGN = MAKE_DDHRESULT(560);
constexpr HResult DDERR_INVALIDDIRECTDRAWGUID = MAKE_DDHRESULT(561);
constexpr HResult DDERR_DIRECTDRAWALREADYCREATED = MAKE_DDHRESULT(562);
constexpr HResult DDERR_NODIRECTDRAWHW = MAKE_DDHRESULT(563);
constexpr HResult DDERR_PRIMARYSURFACEALREADYEXISTS = MAKE_DDHRESULT(564);
constexpr HResult DDERR_NOEMULATION = MAKE_DDHRESULT(565);
constexpr HResult DDERR_REGIONTOOSMALL = MAKE_DDHRESULT(566);
constexpr HResult DDERR_CLIPPERISUSINGHWND = MAKE_DDHRESULT(567);
constexpr HResult DDERR_NOCLIPPERATTACHED = MAKE_DDHRESULT(568);
constexpr HResult DDERR_NOHWND = MAKE_DDHRESULT(569);
constexpr HResult DDERR_HWNDSUBCLASSED = MAKE_DDHRESULT(570);
constexpr HResult DDERR_HWNDALREADYSET = MAKE_DDHRESULT(571);
constexpr HResult DDERR_NOPALETTEATTACHED = MAKE_DDHRESULT(572);
constexpr HResult DDERR_NOPALETTEHW = MAKE_DDHRESULT(573);
constexpr HResult DDERR_BLTFASTCANTCLIP = MAKE_DDHRESULT(574);
constexpr HResult DDERR_NOBLTHW = MAKE_DDHRESULT(575);
constexpr HResult DDERR_NODDROPSHW = MAKE_DDHRESULT(576);
constexpr HResult DDERR_OVERLAYNOTVISIBLE = MAKE_DDHRESULT(577);
constexpr HResult DDERR_NOOVERLAYDEST = MAKE_DDHRESULT(578);
constexpr HResult DDERR_INVALIDPOSITION = MAKE_DDHRESULT(579);
constexpr HResult DDERR_NOTAOVERLAYSURFACE = MAKE_DDHRESULT(580);
constexpr HResult DDERR_EXCLUSIVEMODEALREADYSET = MAKE_DDHRESULT(581);
constexpr HResult DDERR_NOTFLIPPABLE = MAKE_DDHRESULT(582);
constexpr HResult DDERR_CANTDUPLICATE = MAKE_DDHRESULT(583);
constexpr HResult DDERR_NOTLOCKED = MAKE_DDHRESULT(584);
constexpr HResult DDERR_CANTCREATEDC = MAKE_DDHRESULT(585);
constexpr HResult DDERR_NODC = MAKE_DDHRESULT(586);
constexpr HResult DDERR_WRONGMODE = MAKE_DDHRESULT(587);
constexpr HResult DDERR_IMPLICITLYCREATED = MAKE_DDHRESULT(588);
constexpr HResult DDERR_NOTPALETTIZED = MAKE_DDHRESULT(589);
constexpr HResult DDERR_UNSUPPORTEDMODE = MAKE_DDHRESULT(590);
constexpr HResult DDERR_NOMIPMAPHW = MAKE_DDHRESULT(591);
constexpr HResult DDERR_INVALIDSURFACETYPE = MAKE_DDHRESULT(592);
constexpr HResult DDERR_NOOPTIMIZEHW = MAKE_DDHRESULT(600);
constexpr HResult DDERR_NOTLOADED = MAKE_DDHRESULT(601);
constexpr HResult DDERR_NOFOCUSWINDOW = MAKE_DDHRESULT(602);
constexpr HResult DDERR_NOTONMIPMAPSUBLEVEL = MAKE_DDHRESULT(603);
constexpr HResult DDERR_DCALREADYCREATED = MAKE_DDHRESULT(620);
constexpr HResult DDERR_NONONLOCALVIDMEM = MAKE_DDHRESULT(630);
constexpr HResult DDERR_CANTPAGELOCK = MAKE_DDHRESULT(640);
constexpr HResult DDERR_CANTPAGEUNLOCK = MAKE_DDHRESULT(660);
constexpr HResult DDERR_NOTPAGELOCKED = MAKE_DDHRESULT(680);
constexpr HResult DDERR_MOREDATA = MAKE_DDHRESULT(690);
constexpr HResult DDERR_EXPIRED = MAKE_DDHRESULT(691);
constexpr HResult DDERR_TESTFINISHED = MAKE_DDHRESULT(692);
constexpr HResult DDERR_NEWMODE = MAKE_DDHRESULT(693);
constexpr HResult DDERR_D3DNOTINITIALIZED = MAKE_DDHRESULT(694);
constexpr HResult DDERR_VIDEONOTACTIVE = MAKE_DDHRESULT(695);
constexpr HResult DDERR_NOMONITORINFORMATION = MAKE_DDHRESULT(696);
constexpr HResult DDERR_NODRIVERSUPPORT = MAKE_DDHRESULT(697);
constexpr HResult DDERR_DEVICEDOESNTOWNSURFACE = MAKE_DDHRESULT(699);

// ---- Flags -----------------------------------------------------------------
// SurfaceDesc::flags
constexpr std::uint32_t DDSD_CAPS = 0x00000001;
constexpr std::uint32_t DDSD_HEIGHT = 0x00000002;
constexpr std::uint32_t DDSD_WIDTH = 0x00000004;
constexpr std::uint32_t DDSD_PITCH = 0x00000008;
constexpr std::uint32_t DDSD_BACKBUFFERCOUNT = 0x00000020;
constexpr std::uint32_t DDSD_ZBUFFERBITDEPTH = 0x00000040;
constexpr std::uint32_t DDSD_ALPHABITDEPTH = 0x00000080;
constexpr std::uint32_t DDSD_LPSURFACE = 0x00000800;
constexpr std::uint32_t DDSD_PIXELFORMAT = 0x00001000;
constexpr std::uint32_t DDSD_CKDESTOVERLAY = 0x00002000;
constexpr std::uint32_t DDSD_CKDESTBLT = 0x00004000;
constexpr std::uint32_t DDSD_CKSRCOVERLAY = 0x00008000;
constexpr std::uint32_t DDSD_CKSRCBLT = 0x00010000;
constexpr std::uint32_t DDSD_MIPMAPCOUNT = 0x00020000;
constexpr std::uint32_t DDSD_REFRESHRATE = 0x00040000;
constexpr std::uint32_t DDSD_LINEARSIZE = 0x00080000;
constexpr std::uint32_t DDSD_TEXTURESTAGE = 0x00100000;
constexpr std::uint32_t DDSD_ALL = 0x00FFF9EE;

// SurfaceCaps::caps
constexpr std::uint32_t DDSCAPS_ALPHA = 0x00000002;
constexpr std::uint32_t DDSCAPS_BACKBUFFER = 0x00000004;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x00000008;
constexpr std::uint32_t DDSCAPS_FLIP = 0x00000010;
constexpr std::uint32_t DDSCAPS_FRONTBUFFER = 0x00000020;
constexpr std::uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr std::uint32_t DDSCAPS_OVERLAY = 0x00000080;
constexpr std::uint32_t DDSCAPS_PALETTE = 0x00000100;
constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr std::uint32_t DDSCAPS_SYSTEMMEMORY = 0x00000800;
constexpr std::uint32_t DDSCAPS_TEXTURE = 0x00001000;
constexpr std::uint32_t DDSCAPS_3DDEVICE = 0x00002000;
constexpr std::uint32_t DDSCAPS_VIDEOMEMORY = 0x00004000;
constexpr std::uint32_t DDSCAPS_VISIBLE = 0x00008000;
constexpr std::uint32_t DDSCAPS_WRITEONLY = 0x00010000;
constexpr std::uint32_t DDSCAPS_ZBUFFER = 0x00020000;
constexpr std::uint32_t DDSCAPS_OWNDC = 0x00040000;
constexpr std::uint32_t DDSCAPS_MIPMAP = 0x00400000;
constexpr std::uint32_t DDSCAPS_ALLOCONLOAD = 0x04000000;
constexpr std::uint32_t DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr std::uint32_t DDSCAPS_NONLOCALVIDMEM = 0x20000000;
// SurfaceCaps::caps2
constexpr std::uint32_t DDSCAPS2_TEXTUREMANAGE = 0x00000010;

// PixelFormat::flags
constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x00000001;
constexpr std::uint32_t DDPF_ALPHA = 0x00000002;
constexpr std::uint32_t DDPF_FOURCC = 0x00000004;
constexpr std::uint32_t DDPF_PALETTEINDEXED8 = 0x00000020;
constexpr std::uint32_t DDPF_RGB = 0x00000040;

// Lock
constexpr std::uint32_t DDLOCK_SURFACEMEMORYPTR = 0x00000000;
constexpr std::uint32_t DDLOCK_WAIT = 0x00000001;
constexpr std::uint32_t DDLOCK_EVENT = 0x00000002;
constexpr std::uint32_t DDLOCK_READONLY = 0x00000010;
constexpr std::uint32_t DDLOCK_WRITEONLY = 0x00000020;
constexpr std::uint32_t DDLOCK_NOSYSLOCK = 0x00000800;
constexpr std::uint32_t DDLOCK_DISCARDCONTENTS = 0x00002000;

// Blt
constexpr std::uint32_t DDBLT_COLORFILL = 0x00000400;
constexpr std::uint32_t DDBLT_DDFX = 0x00000800;
constexpr std::uint32_t DDBLT_KEYDEST = 0x00002000;
constexpr std::uint32_t DDBLT_KEYDESTOVERRIDE = 0x00004000;
constexpr std::uint32_t DDBLT_KEYSRC = 0x00008000;
constexpr std::uint32_t DDBLT_KEYSRCOVERRIDE = 0x00010000;
constexpr std::uint32_t DDBLT_WAIT = 0x01000000;
constexpr std::uint32_t DDBLT_DONOTWAIT = 0x08000000;
// BltFx::ddfx
constexpr std::uint32_t DDBLTFX_ARITHSTRETCHY = 0x00000001;
constexpr std::uint32_t DDBLTFX_MIRRORLEFTRIGHT = 0x00000002;
constexpr std::uint32_t DDBLTFX_MIRRORUPDOWN = 0x00000004;
constexpr std::uint32_t DDBLTFX_NOTEARING = 0x00000008;
// BltFast
constexpr std::uint32_t DDBLTFAST_NOCOLORKEY = 0x00000000;
constexpr std::uint32_t DDBLTFAST_SRCCOLORKEY = 0x00000001;
constexpr std::uint32_t DDBLTFAST_DESTCOLORKEY = 0x00000002;
constexpr std::uint32_t DDBLTFAST_WAIT = 0x00000010;

// Flip
constexpr std::uint32_t DDFLIP_WAIT = 0x00000001;
constexpr std::uint32_t DDFLIP_EVEN = 0x00000002;
constexpr std::uint32_t DDFLIP_ODD = 0x00000004;
constexpr std::uint32_t DDFLIP_NOVSYNC = 0x00000008;

// SetCooperativeLevel
constexpr std::uint32_t DDSCL_FULLSCREEN = 0x00000001;
constexpr std::uint32_t DDSCL_ALLOWREBOOT = 0x00000002;
constexpr std::uint32_t DDSCL_NOWINDOWCHANGES = 0x00000004;
constexpr std::uint32_t DDSCL_NORMAL = 0x00000008;
constexpr std::uint32_t DDSCL_EXCLUSIVE = 0x00000010;
constexpr std::uint32_t DDSCL_ALLOWMODEX = 0x00000040;
constexpr std::uint32_t DDSCL_FPUSETUP = 0x00000200;
constexpr std::uint32_t DDSCL_MULTITHREADED = 0x00000400;

// WaitForVerticalBlank
constexpr std::uint32_t DDWAITVB_BLOCKBEGIN = 0x00000001;
constexpr std::uint32_t DDWAITVB_BLOCKBEGINEVENT = 0x00000002;
constexpr std::uint32_t DDWAITVB_BLOCKEND = 0x00000004;

// SetColorKey / GetColorKey
constexpr std::uint32_t DDCKEY_COLORSPACE = 0x00000001;
constexpr std::uint32_t DDCKEY_DESTBLT = 0x00000002;
constexpr std::uint32_t DDCKEY_DESTOVERLAY = 0x00000004;
constexpr std::uint32_t DDCKEY_SRCBLT = 0x00000008;
constexpr std::uint32_t DDCKEY_SRCOVERLAY = 0x00000010;

// CreatePalette
constexpr std::uint32_t DDPCAPS_8BIT = 0x00000004;
constexpr std::uint32_t DDPCAPS_ALLOW256 = 0x00000040;
constexpr std::uint32_t DDPCAPS_ALPHA = 0x00000400;  // entries' flags byte holds alpha

// ---- Structures ------------------------------------------------------------
struct ColorKey {
  std::uint32_t low = 0;  // inclusive range of raw pixel values
  std::uint32_t high = 0;
};

struct PixelFormat {
  std::uint32_t size = sizeof(PixelFormat);
  std::uint32_t flags = 0;  // DDPF_*
  std::uint32_t fourCC = 0;
  std::uint32_t rgbBitCount = 0;
  std::uint32_t rBitMask = 0;
  std::uint32_t gBitMask = 0;
  std::uint32_t bBitMask = 0;
  std::uint32_t alphaBitMask = 0;
};

struct SurfaceCaps {
  std::uint32_t caps = 0;  // DDSCAPS_*
  std::uint32_t caps2 = 0;
  std::uint32_t caps3 = 0;
  std::uint32_t caps4 = 0;
};

// One description for both surface interface versions. On input the flags
// say which fields are set; GetSurfaceDesc and Lock fill all of them.
struct SurfaceDesc {
  std::uint32_t size = sizeof(SurfaceDesc);
  std::uint32_t flags = 0;  // DDSD_*
  std::uint32_t height = 0;
  std::uint32_t width = 0;
  std::int32_t pitch = 0;  // bytes from one row to the next
  std::uint32_t backBufferCount = 0;
  std::uint32_t refreshRate = 0;
  std::uint32_t alphaBitDepth = 0;
  std::uint32_t reserved = 0;
  void* surface = nullptr;  // first pixel (Lock only)
  ColorKey destOverlayKey;
  ColorKey destBltKey;
  ColorKey srcOverlayKey;
  ColorKey srcBltKey;
  PixelFormat pixelFormat;
  SurfaceCaps caps;
  std::uint32_t textureStage = 0;
};

struct BltFx {
  std::uint32_t size = sizeof(BltFx);
  std::uint32_t ddfx = 0;       // DDBLTFX_* (ARITHSTRETCHY is accepted; nearest is used)
  std::uint32_t fillColor = 0;  // raw pixel value for DDBLT_COLORFILL
  ColorKey destKeyOverride;
  ColorKey srcKeyOverride;  // for DDBLT_KEYSRCOVERRIDE
};

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flags = 0;
};

struct DeviceIdentifier {
  char driver[512] = {};
  char description[512] = {};
  std::uint32_t driverVersionHigh = 0;
  std::uint32_t driverVersionLow = 0;
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
  std::uint32_t subSysId = 0;
  std::uint32_t revision = 0;
  std::uint8_t deviceIdentifier[16] = {};  // adapter GUID bytes
  std::uint32_t whqlLevel = 0;
};

// Interface ids for QueryInterface and DirectDrawCreateEx.
enum class InterfaceId { DirectDraw, DirectDraw7, DirectDrawSurface, DirectDrawSurface7 };
constexpr InterfaceId IID_IDirectDraw = InterfaceId::DirectDraw;
constexpr InterfaceId IID_IDirectDraw7 = InterfaceId::DirectDraw7;
constexpr InterfaceId IID_IDirectDrawSurface = InterfaceId::DirectDrawSurface;
constexpr InterfaceId IID_IDirectDrawSurface7 = InterfaceId::DirectDrawSurface7;

// ---- Objects ---------------------------------------------------------------
class RefCounted {
 public:
  std::uint32_t AddRef();
  std::uint32_t Release();  // deletes the object when the count reaches 0

 protected:
  RefCounted() = default;
  virtual ~RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

 private:
  std::uint32_t refs_ = 1;
};

class DirectDrawClipper : public RefCounted {
 public:
  // Clips Blts onto the surface that holds this clipper to the window's client
  // area (screen coordinates).
  virtual HResult SetHWnd(std::uint32_t flags, Window* window) = 0;
  virtual HResult GetHWnd(Window** window) = 0;
};

class DirectDrawPalette : public RefCounted {
 public:
  virtual HResult GetEntries(std::uint32_t flags, std::uint32_t start, std::uint32_t count,
                             PaletteEntry* entries) = 0;
  virtual HResult SetEntries(std::uint32_t flags, std::uint32_t start, std::uint32_t count,
                             const PaletteEntry* entries) = 0;
};

class DirectDrawSurface : public RefCounted {
 public:
  virtual HResult QueryInterface(InterfaceId id, void** out) = 0;
  // rect null locks the whole surface; desc gets the address, pitch and format.
  virtual HResult Lock(const Rect* rect, SurfaceDesc* desc, std::uint32_t flags, void* event) = 0;
  virtual HResult Unlock(const Rect* rect) = 0;
  virtual HResult Blt(const Rect* dst_rect, DirectDrawSurface* src, const Rect* src_rect,
                      std::uint32_t flags, const BltFx* fx) = 0;
  // Blt without stretching or clipping, at (x, y).
  virtual HResult BltFast(std::uint32_t x, std::uint32_t y, DirectDrawSurface* src,
                          const Rect* src_rect, std::uint32_t flags) = 0;
  // Only on the front of a flip chain: swaps front and back buffer pictures.
  virtual HResult Flip(DirectDrawSurface* override_target, std::uint32_t flags) = 0;
  // DDSCAPS_BACKBUFFER gives the back buffer of a flip chain (with a new
  // reference); DDERR_NOTFOUND otherwise.
  virtual HResult GetAttachedSurface(const SurfaceCaps* caps, DirectDrawSurface** out) = 0;
  virtual HResult GetSurfaceDesc(SurfaceDesc* desc) = 0;
  virtual HResult GetPixelFormat(PixelFormat* format) = 0;
  virtual HResult GetCaps(SurfaceCaps* caps) = 0;
  virtual HResult SetColorKey(std::uint32_t flags, const ColorKey* key) = 0;  // key null clears
  virtual HResult GetColorKey(std::uint32_t flags, ColorKey* key) = 0;  // DDERR_NOCOLORKEY when unset
  virtual HResult SetClipper(DirectDrawClipper* clipper) = 0;  // null detaches
  virtual HResult GetClipper(DirectDrawClipper** clipper) = 0;
  virtual HResult SetPalette(DirectDrawPalette* palette) = 0;
  virtual HResult GetPalette(DirectDrawPalette** palette) = 0;
  // DDERR_SURFACELOST after the display was lost, until Restore.
  virtual HResult IsLost() = 0;
  virtual HResult Restore() = 0;
  // No device contexts here: GetDC fails with DDERR_CANTCREATEDC.
  virtual HResult GetDC(void** dc) = 0;
  virtual HResult ReleaseDC(void* dc) = 0;
};

class DirectDraw : public RefCounted {
 public:
  virtual HResult QueryInterface(InterfaceId id, void** out) = 0;
  virtual HResult CreateSurface(SurfaceDesc* desc, DirectDrawSurface** out, void* outer) = 0;
  virtual HResult CreateClipper(std::uint32_t flags, DirectDrawClipper** out, void* outer) = 0;
  // 256 entries with DDPCAPS_8BIT.
  virtual HResult CreatePalette(std::uint32_t flags, const PaletteEntry* entries,
                                DirectDrawPalette** out, void* outer) = 0;
  virtual HResult SetCooperativeLevel(Window* window, std::uint32_t flags) = 0;
  // Needs the exclusive level; depth 16 or 32 (DDERR_INVALIDMODE otherwise).
  virtual HResult SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bpp,
                                 std::uint32_t refresh_rate, std::uint32_t flags) = 0;
  virtual HResult RestoreDisplayMode() = 0;
  virtual HResult GetDisplayMode(SurfaceDesc* desc) = 0;
  virtual HResult GetMonitorFrequency(std::uint32_t* hz) = 0;
  virtual HResult GetScanLine(std::uint32_t* line) = 0;
  virtual HResult GetVerticalBlankStatus(int* in_blank) = 0;
  virtual HResult WaitForVerticalBlank(std::uint32_t flags, void* event) = 0;
  virtual HResult GetAvailableVidMem(const SurfaceCaps* caps, std::uint32_t* total,
                                     std::uint32_t* free) = 0;
  virtual HResult GetDeviceIdentifier(DeviceIdentifier* out, std::uint32_t flags) = 0;
  virtual HResult FlipToGDISurface() = 0;
  virtual HResult TestCooperativeLevel() = 0;
  virtual HResult RestoreAllSurfaces() = 0;
};

// The interface names the display code is written against.
using IDirectDraw = DirectDraw;
using IDirectDraw7 = DirectDraw;
using IDirectDrawSurface = DirectDrawSurface;
using IDirectDrawSurface7 = DirectDrawSurface;
using IDirectDrawClipper = DirectDrawClipper;
using IDirectDrawPalette = DirectDrawPalette;

// Entry points of "ddraw.dll" (Library.h). The driver guid must be null.
using DirectDrawCreateFn = HResult (*)(void* guid, DirectDraw** out, void* outer);
using DirectDrawCreateExFn = HResult (*)(void* guid, void** out, InterfaceId id, void* outer);
HResult DirectDrawCreate(void* guid, DirectDraw** out, void* outer);
HResult DirectDrawCreateEx(void* guid, void** out, InterfaceId id, void* outer);

// Shows a primary that another thread drew onto since it was last shown; the
// message pump calls it, the main loop may too. Main thread only.
void PresentPendingPrimary();

namespace scripted {
// The display calls that failure injection can make fail.
enum class DisplayCall {
  DirectDrawCreate,
  DirectDrawCreateEx,
  QueryInterface,
  CreateSurface,
  CreateClipper,
  CreatePalette,
  SetCooperativeLevel,
  SetDisplayMode,
  GetMonitorFrequency,
  GetScanLine,
  WaitForVerticalBlank,
  GetAvailableVidMem,
  GetDeviceIdentifier,
  Lock,
  Blt,
  Flip,
  GetAttachedSurface,
  GetSurfaceDesc,
  SetClipper,
  SetHWnd,
  Restore,
};
// The next `times` calls of that kind, after `skip` successful ones, return
// `result` without doing anything.
void fail_display_call(DisplayCall call, HResult result, int times = 1, int skip = 0);
void clear_display_failures();
// The desktop the scripted display reports: size, depth (16, 24 or 32),
// refresh rate (0 = unknown) and, for 32 bits, whether blue is the high
// channel.
void set_desktop(int width, int height, int bpp, int refresh_hz, bool blue_high = false);
// Total video memory reported (bytes).
void set_video_memory(std::uint32_t total_bytes);
// Marks every surface lost (as after a mode change by another program).
void lose_all_surfaces();
// Frames shown so far and a copy of the last one as 0x00RRGGBB pixels.
int presented_frames();
std::vector<std::uint32_t> last_presented_frame(int* width, int* height);
}  // namespace scripted

}  // namespace platform
