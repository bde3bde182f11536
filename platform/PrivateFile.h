#pragma once
// Files the self-update writes into the user's cache folder: the folder is
// made private to this user, and the download target is opened without
// following a link, so a link planted at its place cannot redirect the bytes.

#include <filesystem>
#include <string_view>

namespace kv::platform {

// Makes `folder` (and any missing parent) exist as a real directory owned by
// this user with mode 0700. Returns 0, or the error number of the step that
// failed (ENOTDIR for a link or a file at its place, EPERM for a folder of
// another user).
int MakePrivateFolder(const std::filesystem::path& folder);

// A file opened for writing; closed when the holder goes.
class PrivateFileWriter {
 public:
  PrivateFileWriter() = default;
  ~PrivateFileWriter();
  PrivateFileWriter(const PrivateFileWriter&) = delete;
  PrivateFileWriter& operator=(const PrivateFileWriter&) = delete;

  // Creates `file` anew (mode 0600). When a regular file of this user with a
  // single name already stands there, it is opened to append to instead; a
  // symbolic link (ELOOP), a hard-linked file, a device or another user's file
  // (EEXIST) is refused. Returns 0 or the error number.
  int Open(const std::filesystem::path& file);
  bool IsOpen() const { return fd_ >= 0; }
  // The file's size when it was opened.
  long long InitialSize() const { return initialSize_; }
  // Writes all of `bytes`; 0 or the error number (ENOSPC, EFBIG, EIO, ...).
  int Write(std::string_view bytes);
  // 0 or the error number of close(), which can report a failed write-back.
  int Close();

 private:
  int fd_ = -1;
  long long initialSize_ = 0;
};

}  // namespace kv::platform
