// Opens a web address in the player's browser (a "more games" or "rate us"
// button).
//
// Only http and https addresses with a host are opened; anything else (an
// empty address, file:, javascript:, an address holding control characters)
// is refused and logged as a warning. The address never reaches a shell: the
// opener program is started directly with the address as its one argument,
// so spaces and shell characters in it stay part of the address. The call
// does not wait for the browser; the finished opener is reaped in the
// background.
#pragma once

#include <string_view>

namespace prowl {

// The desktop's own opener, looked up on PATH.
inline constexpr std::string_view kSystemUrlOpener = "xdg-open";

// True when the opener was started. `opener` is a program name looked up on
// PATH or a path to one; it is there so tests can see what would be opened.
bool openUrl(std::string_view url, std::string_view opener = kSystemUrlOpener);

}  // namespace prowl
