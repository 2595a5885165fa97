#pragma once
// Opens a web page in the user's browser. Only absolute http:// and https://
// addresses are accepted (scheme case-insensitive), without white space or
// control characters; anything else is refused before anything is started.
// The program starts "xdg-open" directly (no shell) with the address as its
// single argument; the scripted platform only records the address.
#include <string>
#include <vector>

namespace platform {

class Window;

// Result codes in the style of the shell's open call: above 32 on success.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int URL_OPENED = 42;

// True when the address is one the opener would hand to the browser.
bool IsSafeUrl(const std::string& url);
// URL_OPENED when the browser was started, SE_ERR_ACCESSDENIED for a refused
// address, SE_ERR_FNF when no opener could be started.
int OpenUrl(Window* owner, const std::string& url);

namespace scripted {
std::vector<std::string> opened_urls();
void clear_opened_urls();
// The result the next scripted OpenUrl calls give for accepted addresses.
void set_url_open_result(int result);
}  // namespace scripted

}  // namespace platform
