/*
 * Creates owner-only folders and files on Linux, checking them through open descriptors.
 * MakePrivateFolder creates the parents, makes the folder with mode 0700, then opens it without
 * following links and checks its owner and mode through that one descriptor. PrivateFileWriter
 * creates a file exclusively with mode 0600, or reopens a leftover one for appending after
 * checking it. Write then loops until every byte is out, and Close, also run by the destructor,
 * releases the descriptor. Each call returns an errno value, or 0 on success.
 */
#include "platform/PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/linux/FileDescriptor.h"

namespace kv::platform {

int MakePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.has_parent_path()) {
    // A failure here is not returned itself; the mkdir below then reports it.
    std::filesystem::create_directories(folder.parent_path(), error);
  }
  // EEXIST is accepted so an existing folder is reused, but it must then pass the same owner and
  // mode checks.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return errno;
  }
  // Checked and changed through one descriptor, so that a name swapped in
  // between cannot be what gets its mode changed.
  const FileDescriptor fd = OpenFolderNoFollow(folder.c_str());
  if (!fd.valid()) {
    // An ELOOP from the open is reported as ENOTDIR, so a link in the folder's place reads as "not
    // a folder".
    return errno == ELOOP ? ENOTDIR : errno;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    return errno;
  }
  if (info.st_uid != ::geteuid()) {
    return EPERM;
  }
  // Only the permission bits are compared, and chmod runs only when they differ: 0755 becomes
  // 0700.
  if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
    return errno;
  }
  return 0;
}

PrivateFileWriter::~PrivateFileWriter() {
  Close();
}

int PrivateFileWriter::Open(const std::filesystem::path& file) {
  // Opening again closes the earlier descriptor first, so fd_ holds at most one.
  Close();
  constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC;
  fd_ = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0600);
  if (fd_ >= 0) {
    initialSize_ = 0;
    return 0;
  }
  if (errno != EEXIST) {
    return errno;
  }
  // A file left by an earlier attempt: appended to only when it is plainly ours.
  fd_ = ::open(file.c_str(), kFlags | O_APPEND | O_NONBLOCK);
  if (fd_ < 0) {
    return errno;
  }
  struct stat info {};
  // A leftover is kept only if it is a regular file with one link, owned by the effective user;
  // otherwise it reports EEXIST, as if the exclusive create had failed.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
      info.st_uid != ::geteuid()) {
    Close();
    return EEXIST;
  }
  initialSize_ = info.st_size;
  return 0;
}

int PrivateFileWriter::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    // A write of zero bytes would loop forever, so it becomes EIO.
    if (written == 0) {
      return EIO;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int PrivateFileWriter::Close() {
  if (fd_ < 0) {
    return 0;
  }
  const int result = ::close(fd_) == 0 ? 0 : errno;
  // Reset even when close fails, so the destructor never closes the number twice.
  fd_ = -1;
  return result;
}

}  // namespace kv::platform
