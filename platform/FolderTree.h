#pragma once
// Emptying a folder tree without ever leaving it: symbolic links are removed
// as links and never entered, and a folder swapped for a link while the walk
// runs is not followed either. Permissions are never changed to get at an
// entry; what cannot be removed stays and is reported.

#include <filesystem>
#include <functional>
#include <string_view>

namespace kv::platform {

struct TreeEmptying {
  // Entries left where they are, by name (in every folder of the tree).
  std::function<bool(std::string_view name)> keep;
  // A folder of the tree is about to be walked (the top folder first), by path.
  std::function<void(const std::filesystem::path& folder)> entering;
  // Asked before a non-folder entry is removed; a non-zero error number
  // leaves it in place as if the removal had failed with that error.
  std::function<int(const std::filesystem::path& entry)> refuse;
  // A non-folder entry (file, link, anything else) was removed (error 0) or
  // could not be (the error number), by name.
  std::function<void(std::string_view name, int error)> removed;
};

// Removes everything below `folder` except the entries `how.keep` names;
// sub-folders are emptied first and removed when that left them empty. The
// folder itself stays. False, with nothing removed, when `folder` cannot be
// opened as a folder, a symbolic link to one included.
bool EmptyFolderTree(const std::filesystem::path& folder, const TreeEmptying& how);

}  // namespace kv::platform
