#pragma once
// The clipboard, as Unicode text. The program exchanges UTF-8 with the desktop
// through SDL; the scripted platform keeps the text in memory. Main thread only.
#include <string>

namespace platform {

// Replaces the clipboard's content. False when the clipboard is unavailable.
bool SetClipboardText(const std::wstring& text);
bool SetClipboardTextUtf8(const std::string& text);
// True with the text when the clipboard holds text; false (text emptied)
// otherwise.
bool GetClipboardText(std::wstring* text);
bool GetClipboardTextUtf8(std::string* text);

}  // namespace platform
