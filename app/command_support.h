// What the program's commands (run, play, soak) share: the default project
// file, reading it with every fault printed, counted words for messages, and
// the process's own memory figures.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/data_paths.h"
#include "platform/input/script.h"
#include "platform/scene/scene_file.h"

namespace prowl::app {

// "1 error", "3 errors".
std::string plural(std::size_t n, const char* word);

// Reads `file` (the default project when empty). On a fault prints each one
// and a closing line naming `command` to `err`, and returns false.
bool loadProjectFor(const char* command, const std::string& file, ProjectSettings& project,
                    std::ostream& err);
// Reads the run script `file` into `player`; nothing when `file` is empty.
// On a fault prints each one and a closing line naming `command` to `err`,
// and returns false.
bool loadScriptFor(const char* command, const std::string& file, std::unique_ptr<ScriptPlayer>& player,
                   std::ostream& err);

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when the system
// does not say.
long processMemoryKiB(const char* field);

}  // namespace prowl::app
