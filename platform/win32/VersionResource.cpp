// Reads an executable's VS_VERSIONINFO resource into the version record: the
// "Translation" list and, for every translation, its FileVersion and
// ProductVersion strings, named as in the ELF record of the Linux build.

#include <windows.h>
// After windows.h:
#include <winver.h>

#include <cstdio>
#include <vector>

#include "platform/VersionRecord.h"
#include "platform/win32/WideText.h"

namespace kv::platform {

namespace {

constexpr DWORD kMaxResourceSize = 1 << 20;

}  // namespace

std::optional<VersionRecord> ReadVersionRecord(const std::filesystem::path& file) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0 || size > kMaxResourceSize) {
    return std::nullopt;
  }
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
    return std::nullopt;
  }
  struct LanguageAndCodePage {
    WORD language;
    WORD codePage;
  };
  LanguageAndCodePage* pairs = nullptr;
  UINT pairsSize = 0;
  VersionRecord record;
  std::string translations;
  std::vector<std::string> names;
  if (::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pairs),
                       &pairsSize) &&
      pairs != nullptr) {
    for (UINT i = 0; i < pairsSize / sizeof(LanguageAndCodePage); ++i) {
      char name[9];
      std::snprintf(name, sizeof name, "%04x%04x", pairs[i].language, pairs[i].codePage);
      if (!translations.empty()) {
        translations += ' ';
      }
      translations += name;
      names.emplace_back(name);
    }
  }
  record.emplace_back("Translation", translations);
  for (const std::string& pair : names) {
    for (const char* entry : {"FileVersion", "ProductVersion"}) {
      const std::wstring query = win32::Widen("\\StringFileInfo\\" + pair + "\\" + entry);
      wchar_t* value = nullptr;
      UINT length = 0;
      if (::VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) &&
          value != nullptr) {
        // The length counts the terminating NUL when there is one.
        std::wstring_view text(value, length);
        while (!text.empty() && text.back() == L'\0') {
          text.remove_suffix(1);
        }
        record.emplace_back(pair + "/" + entry, win32::Narrow(text));
      }
    }
  }
  return record;
}

}  // namespace kv::platform
