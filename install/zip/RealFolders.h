#pragma once
// Folders made below a folder the caller trusts, without ever going through a
// symbolic link: a link planted below it cannot lead the files elsewhere.

#include <filesystem>

namespace kv::zip {

// Makes `relative` (folder names, "" for none) exist below `base` as real
// folders, one step at a time. A symbolic link, or anything but a folder, on
// the way ends it with false: nothing is to be written through a link below
// `base`, wherever the link leads. `base` itself is taken as it is.
bool MakeRealFolders(const std::filesystem::path& base, const std::filesystem::path& relative);

}  // namespace kv::zip
