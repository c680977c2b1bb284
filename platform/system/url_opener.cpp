#include "platform/system/url_opener.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "platform/core/log.h"

#ifndef __EMSCRIPTEN__
extern char** environ;
#endif

namespace prowl {
namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Why the address must not be opened; empty when it may.
std::string refusal(std::string_view url) {
  if (url.empty()) return "the address is empty";
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return "the address holds a control character";
  }
  std::size_t rest = 0;
  if (startsWithNoCase(url, "https://"))
    rest = 8;
  else if (startsWithNoCase(url, "http://"))
    rest = 7;
  else
    return "only http and https addresses are opened";
  if (rest == url.size() || url[rest] == '/') return "the address has no host";
  return {};
}

// Control characters are refused before they could reach a log line.
std::string shown(std::string_view url) {
  std::string s;
  for (char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    s += c < 0x20 || c == 0x7f ? '?' : ch;
  }
  return "\"" + s + "\"";
}

}  // namespace

bool openUrl(std::string_view url, std::string_view opener) {
  if (std::string why = refusal(url); !why.empty()) {
    Log::warn("not opening " + shown(url) + ": " + why);
    return false;
  }
#ifdef __EMSCRIPTEN__
  // A browser opens it in a new tab itself; there is no program to start.
  (void)opener;
  const std::string address(url);
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, address.c_str());
  return true;
#else
  std::string program(opener);
  std::string address(url);
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) {
    Log::warn("could not start " + program + " to open " + shown(url) + ": " + std::strerror(err));
    return false;
  }
  // The opener hands over to the browser and ends; waiting for it here would
  // stall the frame, and leaving it unreaped would leave a zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
#endif
}

}  // namespace prowl
