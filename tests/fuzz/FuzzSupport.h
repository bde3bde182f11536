// Pieces shared by the fuzz targets.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace kv::fuzz {

// Stops the fuzzer on a broken property as on a crash, keeping the input.
inline void Check(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

// A path of this process's own, `prefix` and a random number, in a
// memory-backed folder when the system has /dev/shm (else the temporary
// folder), for what a target writes anew for every input.
inline std::filesystem::path ScratchPath(std::string_view prefix) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path base =
      fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::random_device seed;
  return base / (std::string(prefix) + std::to_string(seed()));
}

}  // namespace kv::fuzz
