// Replacing files by write-then-move. MoveFileExW swaps the directory entry in
// one step. Nothing here writes through a reparse point (a symbolic link or a
// junction): the target must be a plain file or missing.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/FileReplace.h"
#include "platform/Os.h"
#include "platform/win32/Handles.h"

namespace kv::platform {

namespace {

constexpr DWORD kNoReparsePoint = ERROR_CANT_RESOLVE_FILENAME;

// INVALID_FILE_ATTRIBUTES when nothing is there; the link itself, not its target.
DWORD AttributesOf(const std::filesystem::path& path) {
  // Opened as the entry itself (FILE_FLAG_OPEN_REPARSE_POINT), without any
  // access to its contents, so that a link reports its own attributes.
  win32::Handle entry(::CreateFileW(path.c_str(), 0, win32::kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr));
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!entry.valid() ||
      !::GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &info, sizeof info)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return info.FileAttributes;
}

bool IsReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A new, exclusively created file beside `finalName`; removed unless Keep() was called.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& finalName) {
    static std::atomic<unsigned> counter{0};
    constexpr std::size_t kMaxBase = 200;  // room for the suffix within the name limit
    const std::wstring base = finalName.filename().wstring().substr(0, kMaxBase);
    std::filesystem::path folder = finalName.parent_path();
    for (int attempt = 0; attempt < 100 && !file_.valid(); ++attempt) {
      path_ = folder / (L"." + base + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
                        std::to_wstring(counter++) + L".tmp");
      file_ = win32::Handle(::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
      error_ = file_.valid() ? 0 : ::GetLastError();
      if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) {
        break;
      }
    }
  }
  ~TemporaryFile() {
    file_.Close();
    if (!kept_ && created()) {
      ::DeleteFileW(path_.c_str());
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return error_ == 0; }
  DWORD error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }

  DWORD Write(const void* data, DWORD size) {
    DWORD written = 0;
    if (!::WriteFile(file_.get(), data, size, &written, nullptr) || written != size) {
      return ::GetLastError() != 0 ? ::GetLastError() : ERROR_WRITE_FAULT;
    }
    return 0;
  }

  // Flushes to disk and closes; 0 or the error code.
  DWORD Finish() {
    if (!::FlushFileBuffers(file_.get())) {
      return ::GetLastError();
    }
    return file_.Close() ? 0 : ::GetLastError();
  }

  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  win32::Handle file_;
  DWORD error_ = ERROR_INVALID_NAME;
  bool kept_ = false;
};

DWORD CopyInto(HANDLE source, TemporaryFile& temporary) {
  constexpr DWORD kPiece = 1 << 20;
  const auto buffer = std::make_unique<char[]>(kPiece);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(source, buffer.get(), kPiece, &got, nullptr)) {
      return ::GetLastError();
    }
    if (got == 0) {
      return 0;
    }
    if (const DWORD error = temporary.Write(buffer.get(), got); error != 0) {
      return error;
    }
  }
}

// Moves the finished temporary file over `target`. A running program cannot be
// replaced in place, but it can be renamed: when the target is in use it is
// moved aside first and deleted when it is no longer running (or left there).
DWORD MoveOver(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  if (::MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
    return error;
  }
  std::filesystem::path aside = target;
  aside += L"." + std::to_wstring(::GetCurrentProcessId()) + L".old";
  if (!::MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return error;
  }
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD second = ::GetLastError();
    ::MoveFileExW(aside.c_str(), target.c_str(), 0);
    return second;
  }
  ::DeleteFileW(aside.c_str());
  return 0;
}

}  // namespace

int ReplaceFileAtomically(const std::filesystem::path& source,
                          const std::filesystem::path& target) {
  win32::Handle in(::CreateFileW(source.c_str(), GENERIC_READ, win32::kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.valid()) {
    return static_cast<int>(::GetLastError());
  }
  if (target.empty()) {
    return ERROR_FILE_NOT_FOUND;
  }
  const DWORD attributes = AttributesOf(target);
  if (IsReparsePoint(attributes)) {
    return kNoReparsePoint;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return ERROR_ACCESS_DENIED;
  }
  TemporaryFile temporary(target);
  if (!temporary.created()) {
    return static_cast<int>(temporary.error());
  }
  DWORD error = CopyInto(in.get(), temporary);
  if (error == 0) {
    error = temporary.Finish();
  }
  if (error == 0) {
    error = MoveOver(temporary.path(), target);
  }
  if (error != 0) {
    return static_cast<int>(error);
  }
  temporary.Keep();
  return 0;
}

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes) {
  const DWORD attributes = AttributesOf(file);
  if (IsReparsePoint(attributes) ||
      (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    return false;
  }
  TemporaryFile temporary(file);
  if (!temporary.created() ||
      temporary.Write(bytes.data(), static_cast<DWORD>(bytes.size())) != 0 ||
      temporary.Finish() != 0) {
    return false;
  }
  bool moved = false;
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // Keeps the existing file's attributes and security.
    moved = ::ReplaceFileW(file.c_str(), temporary.path().c_str(), nullptr,
                           REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
  }
  if (!moved) {
    moved = ::MoveFileExW(temporary.path().c_str(), file.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  }
  if (moved) {
    temporary.Keep();
  }
  return moved;
}

bool MakeExecutable(const std::filesystem::path& file) {
  // Windows runs any .exe the user may read; nothing to set.
  return AttributesOf(file) != INVALID_FILE_ATTRIBUTES;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, unsigned) {
  if (IsReparsePoint(AttributesOf(file))) {
    return false;
  }
  TemporaryFile temporary(file);
  if (!temporary.created() ||
      temporary.Write(bytes.data(), static_cast<DWORD>(bytes.size())) != 0 ||
      temporary.Finish() != 0 ||
      !::MoveFileExW(temporary.path().c_str(), file.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return false;
  }
  temporary.Keep();
  return true;
}

CreateOnceResult CreateFileOnce(const std::filesystem::path& file, std::string_view bytes,
                                unsigned) {
  TemporaryFile temporary(file);
  if (!temporary.created() ||
      temporary.Write(bytes.data(), static_cast<DWORD>(bytes.size())) != 0 ||
      temporary.Finish() != 0) {
    return CreateOnceResult::kFailed;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move never replaces an existing name.
  if (!::MoveFileExW(temporary.path().c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? CreateOnceResult::kExists
                                                                       : CreateOnceResult::kFailed;
  }
  temporary.Keep();
  return CreateOnceResult::kCreated;
}

}  // namespace kv::platform
