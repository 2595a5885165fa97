#pragma once
// The run-time library loader. Nothing is loaded from disk: the layer knows the
// libraries the program asks for by name (case-insensitive) and answers for
// them:
//  - built in, with their entry points served by this layer:
//      "ddraw.dll"   DirectDrawCreate, DirectDrawCreateEx (DirectDraw.h)
//      "user32.dll"  GetLastInputInfo (SystemInfo.h)
//      "shell32.dll", "shfolder.dll"  SHGetFolderPathA (below)
//      "dsound.dll", "version.dll", "kernel32.dll"  present, no entry points
//  - reported not found: every other name, in particular "bass.dll",
//    "fmod.dll", "j2k-codec.dll", "flash.ocx", "d3d8.dll", "property_wnd",
//    "PASSWORD.CPL", "IMAGEHLP.DLL".
// GetProcAddress returns the entry point as an untyped address; callers cast
// it to the signature documented beside the function.
#include <cstdint>
#include <string>

namespace platform {

class Module;

// Null when the library is not available here.
Module* LoadLibrary(const std::string& name);
// Null for an unknown entry point or a null module.
void* GetProcAddress(Module* module, const std::string& name);
// Module handles are counted; false for null.
bool FreeLibrary(Module* module);
// Whether a library of that name is available (without loading it).
bool IsModulePresent(const std::string& name);

// Folder ids for SHGetFolderPathA.
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PERSONAL = 0x0005;

// The entry point "SHGetFolderPathA": writes the folder (UTF-8, no trailing
// separator, at most 260 bytes with the terminator) into path. The three
// application-data ids all give $XDG_DATA_HOME (default ~/.local/share),
// CSIDL_PERSONAL the home folder. Returns 0 on success, a negative result
// otherwise (path then empty).
using SHGetFolderPathAFn = std::int32_t (*)(void* owner, int csidl, void* token,
                                            std::uint32_t flags, char* path);
std::int32_t SHGetFolderPathA(void* owner, int csidl, void* token, std::uint32_t flags,
                              char* path);

}  // namespace platform
