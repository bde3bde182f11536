/*
 * Sets a file's access and modification times through a handle opened only to write attributes.
 * Each time that is given is converted to a FILETIME, and a time that is absent is left unchanged.
 */
#include "platform/FileTimes.h"

#include <windows.h>

#include "platform/win32/Handles.h"

namespace kv::platform {

namespace {

// FILETIME counts 100 ns steps since 1601-01-01 UTC.
constexpr long long kEpochDifference100ns = 116444736000000000LL;

FILETIME ToFileTime(const FileTimePoint& time) {
  // The count is divided by 100 to give 100 ns steps, and the offset to 1601 is added: a count of
  // 0 gives 116444736000000000.
  const long long steps = time.time_since_epoch().count() / 100 + kEpochDifference100ns;
  FILETIME value{};
  // The low 32 bits go here and the rest go into the high word: 0x100000005 steps gives low 5 and
  // high 1.
  value.dwLowDateTime = static_cast<DWORD>(static_cast<unsigned long long>(steps) & 0xFFFFFFFFu);
  value.dwHighDateTime = static_cast<DWORD>(static_cast<unsigned long long>(steps) >> 32);
  return value;
}

}  // namespace

bool SetFileTimes(const std::filesystem::path& file, std::optional<FileTimePoint> access,
                  std::optional<FileTimePoint> modification) {
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well.
  win32::Handle handle(::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, win32::kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.valid()) {
    return false;
  }
  FILETIME accessTime{};
  FILETIME writeTime{};
  if (access) {
    accessTime = ToFileTime(*access);
  }
  if (modification) {
    writeTime = ToFileTime(*modification);
  }
  // A null pointer keeps that time as it is.
  return ::SetFileTime(handle.get(), nullptr, access ? &accessTime : nullptr,
                       modification ? &writeTime : nullptr) != FALSE;
}

}  // namespace kv::platform
