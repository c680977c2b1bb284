// A per-process scratch folder for fuzz targets whose loader only takes a
// path: the input is written to one reused file in it, and the folder goes
// away when the fuzzer exits, so a long run leaves nothing behind.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace prowl::fuzz {

class Scratch {
 public:
  Scratch() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "prowl-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("prowl fuzz: mkdtemp");
      std::abort();
    }
    folder_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

  // Writes the bytes to `name` in the folder, replacing what was there.
  std::filesystem::path write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    const std::filesystem::path file = folder_ / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      std::perror("prowl fuzz: writing the input file");
      std::abort();
    }
    return file;
  }

  // Empties the folder, for loaders that leave files beside their input.
  void clear() const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
      std::filesystem::remove_all(entry.path(), ec);
  }

 private:
  std::filesystem::path folder_;
};

// The one scratch folder of this process, removed at exit.
inline Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace prowl::fuzz
