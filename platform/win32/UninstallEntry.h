#pragma once
// The per-user uninstall entry, the key
// HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\<name>, whose
// values the system's "Apps" list shows. Texts are UTF-8.

#include <optional>
#include <string>

namespace kv::platform::win32 {

inline constexpr char kUninstallKeyName[] = "VexaKorvane";

struct UninstallEntry {
  std::string displayName;
  std::string displayIcon;
  std::string displayVersion;
  std::string publisher;
  std::string uninstallString;
};

// Creates or rewrites the entry's values (REG_SZ).
bool WriteUninstallEntry(const std::string& keyName, const UninstallEntry& entry);
// The entry's values; nullopt when the key does not exist.
std::optional<UninstallEntry> ReadUninstallEntry(const std::string& keyName);
// Removes the key with its values; true when it is gone (or was never there).
bool RemoveUninstallEntry(const std::string& keyName);

}  // namespace kv::platform::win32
