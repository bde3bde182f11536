// Moving files to the recycle bin, where the user can restore them.

#include <windows.h>
// After windows.h:
#include <shellapi.h>

#include <string>

#include "platform/Os.h"

namespace kv::platform {

bool MoveToTrash(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error || !std::filesystem::exists(std::filesystem::symlink_status(full, error))) {
    return false;
  }
  // The list of names ends with an empty one.
  std::wstring from = full.wstring();
  from.push_back(L'\0');
  from.push_back(L'\0');
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags =
      FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI | FOF_NOCONFIRMMKDIR;
  return ::SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

}  // namespace kv::platform
