#include <cstdio>

#include "platform/Os.h"

namespace kv::platform {

std::FILE* CreateNewFile(const std::filesystem::path& file) {
  // "x": O_EXCL; "e": close-on-exec.
  return std::fopen(file.c_str(), "wbxe");
}

}  // namespace kv::platform
