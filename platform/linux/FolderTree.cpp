// The tree is walked through descriptors: every folder is opened relative to
// the descriptor of its parent with O_NOFOLLOW, so no path is resolved again
// after it was looked at, and a link planted in the middle of the walk makes
// the open fail rather than lead elsewhere. Folders on another file system
// (a mount point inside the tree) are left alone.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/FolderTree.h"
#include "platform/linux/FileDescriptor.h"

namespace kv::platform {

namespace {

// Each level holds one descriptor; deeper folders are left as they are.
constexpr int kMaxDepth = 128;

// Every name in the open folder, read completely before anything is removed.
std::vector<std::string> ListNames(int folder) {
  std::vector<std::string> names;
  const int listing = ::dup(folder);
  if (listing < 0) {
    return names;
  }
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return names;
  }
  ::rewinddir(stream);
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  ::closedir(stream);
  return names;
}

void EmptyOpenFolder(int folder, dev_t device, const std::filesystem::path& path, int depth,
                     const TreeEmptying& how) {
  if (how.entering) {
    how.entering(path);
  }
  for (const std::string& name : ListNames(folder)) {
    if (how.keep && how.keep(name)) {
      continue;
    }
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      continue;  // gone meanwhile
    }
    if (S_ISDIR(status.st_mode)) {
      if (status.st_dev != device || depth >= kMaxDepth) {
        continue;
      }
      FileDescriptor sub = OpenFolderNoFollow(name.c_str(), folder);
      if (sub.valid()) {
        EmptyOpenFolder(sub.get(), device, path / name, depth + 1, how);
        sub.Close();
        // Fails while something is left; ENOTDIR: swapped for a link meanwhile.
        if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 || errno != ENOTDIR) {
          continue;
        }
      } else if (errno != ELOOP && errno != ENOTDIR) {
        continue;
      }
      // Swapped for a link or a file since it was looked at: removed as that.
    }
    int error = how.refuse ? how.refuse(path / name) : 0;
    if (error == 0 && ::unlinkat(folder, name.c_str(), 0) != 0) {
      error = errno;
    }
    if (how.removed) {
      how.removed(name, error);
    }
  }
}

}  // namespace

bool EmptyFolderTree(const std::filesystem::path& folder, const TreeEmptying& how) {
  FileDescriptor top = OpenFolderNoFollow(folder.c_str());
  struct stat status {};
  if (!top.valid() || ::fstat(top.get(), &status) != 0) {
    return false;
  }
  EmptyOpenFolder(top.get(), status.st_dev, folder, 0, how);
  return true;
}

}  // namespace kv::platform
