// The cache folder lies in the user's own AppData, which Windows already
// keeps private to the user, so no access list is set here; what is refused is
// a reparse point (a junction or a symbolic link) standing at the folder's or
// the file's place. The file is written through a C runtime descriptor made
// from the handle, so the class keeps the same member on both systems.

#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "platform/win32/ErrorNumbers.h"
#include "platform/win32/Handles.h"

namespace kv::platform {

int MakePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) {
    std::filesystem::create_directories(folder.parent_path(), error);
  }
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return win32::LastErrorNumber();
  }
  // The name itself, not what a reparse point there leads to.
  win32::Handle handle(
      ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, win32::kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle.valid()) {
    return win32::LastErrorNumber();
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) {
    return win32::LastErrorNumber();
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return ENOTDIR;
  }
  return 0;
}

PrivateFileWriter::~PrivateFileWriter() {
  Close();
}

int PrivateFileWriter::Open(const std::filesystem::path& file) {
  Close();
  constexpr DWORD kFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  win32::Handle handle(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_NEW, kFlags, nullptr));
  int appendFlag = 0;
  initialSize_ = 0;
  if (!handle.valid()) {
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      return win32::ErrorNumber(code);
    }
    // A file left by an earlier attempt: appended to only when it is plainly ours.
    handle = win32::Handle(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, kFlags, nullptr));
    if (!handle.valid()) {
      return win32::LastErrorNumber();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle.get(), &info)) {
      return win32::LastErrorNumber();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return ELOOP;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || info.nNumberOfLinks != 1 ||
        ::GetFileType(handle.get()) != FILE_TYPE_DISK) {
      return EEXIST;
    }
    initialSize_ = static_cast<long long>(
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    appendFlag = _O_APPEND;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()),
                                   _O_WRONLY | _O_BINARY | appendFlag);
  if (fd < 0) {
    return errno != 0 ? errno : EMFILE;
  }
  // The descriptor owns the handle from here on.
  static_cast<void>(handle.Release());
  fd_ = fd;
  return 0;
}

int PrivateFileWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const unsigned int chunk =
        bytes.size() > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(bytes.size());
    const int written = ::_write(fd_, bytes.data(), chunk);
    if (written < 0) {
      return errno != 0 ? errno : EIO;
    }
    if (written == 0) {
      return ::GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int PrivateFileWriter::Close() {
  if (fd_ < 0) {
    return 0;
  }
  const int result = ::_close(fd_) == 0 ? 0 : (errno != 0 ? errno : EIO);
  fd_ = -1;
  return result;
}

}  // namespace kv::platform
