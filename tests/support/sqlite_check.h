// SQLite's own verdict on a store file, for tests that damage or cut stores.
#pragma once

#include <filesystem>
#include <string>

namespace prowl::test {

// "ok" for a sound database file; otherwise SQLite's first complaint, or
// "cannot open".
std::string integrityCheck(const std::filesystem::path& file);

}  // namespace prowl::test
