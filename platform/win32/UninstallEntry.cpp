/*
 * Stores, reads and removes an uninstall entry as a key under the current user's Uninstall root,
 * with one REG_SZ value per UninstallEntry field. kValues pairs each value name with a member
 * pointer, so writing and reading walk the same list, and RegistryKey closes whatever key a call
 * opened.
 */
#include "platform/win32/UninstallEntry.h"

#include <windows.h>

#include <utility>

#include "platform/win32/WideText.h"

namespace kv::platform::win32 {

namespace {

const std::wstring kUninstallRoot = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Owns one opened HKEY and closes it on destruction; copying is deleted so the key is closed only
// once, and out() gives the open and create calls the slot to fill.
class RegistryKey {
 public:
  RegistryKey() = default;
  ~RegistryKey() {
    if (key_ != nullptr) {
      ::RegCloseKey(key_);
    }
  }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::wstring KeyPath(const std::string& keyName) {
  return kUninstallRoot + Widen(keyName);
}

// The named values, in the order UninstallEntry lists them.
std::pair<const wchar_t*, std::string UninstallEntry::*> const kValues[] = {
    {L"DisplayName", &UninstallEntry::displayName},
    {L"DisplayIcon", &UninstallEntry::displayIcon},
    {L"DisplayVersion", &UninstallEntry::displayVersion},
    {L"Publisher", &UninstallEntry::publisher},
    {L"UninstallString", &UninstallEntry::uninstallString},
};

}  // namespace

bool WriteUninstallEntry(const std::string& keyName, const UninstallEntry& entry) {
  RegistryKey key;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath(keyName).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, key.out(),
                        nullptr) != ERROR_SUCCESS) {
    return false;
  }
  for (const auto& [name, member] : kValues) {
    const std::wstring value = Widen(entry.*member);
    // The byte count includes the terminating NUL: "abc" gives (3 + 1) * 2 = 8. An empty field is
    // still written, as a lone NUL.
    const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    if (::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         bytes) != ERROR_SUCCESS) {
      // A failure part-way leaves the values set before it in place.
      return false;
    }
  }
  return true;
}

std::optional<UninstallEntry> ReadUninstallEntry(const std::string& keyName) {
  RegistryKey key;
  if (::RegOpenKeyExW(HKEY_CURRENT_USER, KeyPath(keyName).c_str(), 0, KEY_QUERY_VALUE, key.out()) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  UninstallEntry entry;
  for (const auto& [name, member] : kValues) {
    DWORD bytes = 0;
    // This first call only sizes the value; RRF_RT_REG_SZ makes a value of another type fail, so
    // it reads as empty like a missing one.
    if (::RegGetValueW(key.get(), nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t)) {
      continue;  // a missing value reads as empty
    }
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(key.get(), nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) ==
        ERROR_SUCCESS) {
      // Keep what was copied and drop the terminator: 8 bytes for "abc" give 4 characters, then 3.
      value.resize(bytes / sizeof(wchar_t));
      while (!value.empty() && value.back() == L'\0') {
        value.pop_back();
      }
      entry.*member = Narrow(value);
    }
  }
  return entry;
}

bool RemoveUninstallEntry(const std::string& keyName) {
  const LSTATUS status = ::RegDeleteTreeW(HKEY_CURRENT_USER, KeyPath(keyName).c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return false;
  }
  // A key that was never there passes the tree delete; if this final delete fails, the entry still
  // counts as removed when it can no longer be opened.
  return ::RegDeleteKeyW(HKEY_CURRENT_USER, KeyPath(keyName).c_str()) == ERROR_SUCCESS ||
         !ReadUninstallEntry(keyName).has_value();
}

}  // namespace kv::platform::win32
