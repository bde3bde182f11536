#pragma once
// An owned POSIX file descriptor, closed when the holder goes.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kv::platform {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Returns 0 or the error of close(), which can report a failed write-back.
  int Close() {
    int error = 0;
    if (fd_ >= 0 && ::close(fd_) != 0) {
      error = errno;
    }
    fd_ = -1;
    return error;
  }

 private:
  int fd_;
};

// Opens the folder at `name` (relative to the open folder `at`, or to the
// current one) itself: a symbolic link at that name is refused (ELOOP, or
// ENOTDIR), never followed.
inline FileDescriptor OpenFolderNoFollow(const char* name, int at = AT_FDCWD) {
  return FileDescriptor(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace kv::platform
