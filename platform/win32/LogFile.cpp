// The run log's locked append and the MD5 of a downloaded file.

#include <windows.h>
// After windows.h:
#include <bcrypt.h>

#include <algorithm>
#include <memory>

#include "platform/Os.h"
#include "platform/win32/Handles.h"

namespace kv::platform {

namespace {

struct AlgorithmCloser {
  void operator()(BCRYPT_ALG_HANDLE algorithm) const {
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};
struct HashCloser {
  void operator()(BCRYPT_HASH_HANDLE hash) const { ::BCryptDestroyHash(hash); }
};

}  // namespace

bool AppendExclusive(const std::filesystem::path& file, std::string_view bytes) {
  // Others may read and append too; the byte-range lock below orders the writers.
  win32::Handle log(::CreateFileW(file.c_str(), FILE_APPEND_DATA | GENERIC_READ | GENERIC_WRITE,
                                  win32::kShareAll, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!log.valid()) {
    return false;
  }
  // Never through a link planted at the log's place: the line is lost instead.
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(log.get(), &info) == FALSE ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return false;
  }
  OVERLAPPED whole{};
  bool ok =
      ::LockFileEx(log.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != FALSE;
  if (!ok) {
    return false;
  }
  // Under the lock the end of the file is ours: remember it, so that a write
  // cut short (a full disk) can be taken back instead of leaving half a line.
  LARGE_INTEGER end{};
  ok = ::SetFilePointerEx(log.get(), LARGE_INTEGER{}, &end, FILE_END) != FALSE;
  bool wroteSome = false;
  while (ok && !bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    ok = ::WriteFile(log.get(), bytes.data(), piece, &written, nullptr) != FALSE && written > 0;
    if (ok) {
      wroteSome = true;
      bytes.remove_prefix(written);
    }
  }
  if (!ok && wroteSome) {
    ::SetFilePointerEx(log.get(), end, nullptr, FILE_BEGIN);
    ::SetEndOfFile(log.get());
  }
  ::UnlockFileEx(log.get(), 0, MAXDWORD, MAXDWORD, &whole);
  return log.Close() && ok;
}

bool Md5OfFile(const std::filesystem::path& file, unsigned char digest[16]) {
  win32::Handle in(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.valid()) {
    return false;
  }
  BCRYPT_ALG_HANDLE algorithmHandle = nullptr;
  if (!BCRYPT_SUCCESS(
          ::BCryptOpenAlgorithmProvider(&algorithmHandle, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
    return false;
  }
  std::unique_ptr<void, AlgorithmCloser> algorithm(algorithmHandle);
  BCRYPT_HASH_HANDLE hashHandle = nullptr;
  if (!BCRYPT_SUCCESS(
          ::BCryptCreateHash(algorithmHandle, &hashHandle, nullptr, 0, nullptr, 0, 0))) {
    return false;
  }
  std::unique_ptr<void, HashCloser> hash(hashHandle);
  static constexpr DWORD kPiece = 256 * 1024;
  auto buffer = std::make_unique<unsigned char[]>(kPiece);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(in.get(), buffer.get(), kPiece, &got, nullptr)) {
      return false;
    }
    if (got == 0) {
      break;
    }
    if (!BCRYPT_SUCCESS(::BCryptHashData(hashHandle, buffer.get(), got, 0))) {
      return false;
    }
  }
  return BCRYPT_SUCCESS(::BCryptFinishHash(hashHandle, digest, 16, 0));
}

}  // namespace kv::platform
