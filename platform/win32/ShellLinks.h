#pragma once
// Shell links (.lnk files) through IShellLinkW: the Windows form of the
// desktop and menu shortcuts. Texts are UTF-8.

#include <filesystem>
#include <optional>
#include <string>

namespace kv::platform::win32 {

struct ShellLinkInfo {
  std::filesystem::path target;
  std::string arguments;
  std::filesystem::path workingFolder;
  std::filesystem::path icon;
  int iconIndex = 0;
  std::string description;
};

// Writes (or overwrites) the link `file`; false when the shell refuses.
bool WriteShellLink(const std::filesystem::path& file, const ShellLinkInfo& link);

// Reads a link back; nullopt when `file` is no readable link.
std::optional<ShellLinkInfo> ReadShellLink(const std::filesystem::path& file);

}  // namespace kv::platform::win32
