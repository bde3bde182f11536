/*
 * Creates each missing folder below `base`, one name at a time, and reads it back with
 * symlink_status, so a link is seen rather than followed.
 */
#include "install/zip/RealFolders.h"

#include <system_error>

namespace kv::zip {

namespace fs = std::filesystem;

bool MakeRealFolders(const fs::path& base, const fs::path& relative) {
  fs::path folder = base;
  for (const fs::path& part : relative) {
    if (part.empty()) {
      continue;
    }
    folder /= part;
    std::error_code error;
    fs::file_status status = fs::symlink_status(folder, error);
    if (!fs::exists(status)) {
      // A failed creation leaves the status "not found", which fails the check below.
      fs::create_directory(folder, error);
      status = fs::symlink_status(folder, error);
    }
    if (fs::is_symlink(status) || !fs::is_directory(status)) {
      return false;
    }
  }
  return true;
}

}  // namespace kv::zip
