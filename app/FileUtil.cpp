#include "app/FileUtil.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include "platform/Os.h"
#include "platform/VersionRecord.h"

namespace kv::app {

bool GetFileMd5(const std::string& path, std::string& digest) {
  unsigned char bytes[16];
  if (!platform::Md5OfFile(path, bytes)) {
    return false;
  }
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    digest += hex;
  }
  return true;
}

std::string GetFileVersionText(const std::string& path) {
  std::error_code error;
  if (path.empty() || !std::filesystem::exists(path, error)) {
    return {};
  }
  const auto record = platform::ReadVersionRecord(path);
  if (!record) {
    return "None VerSion Supprot";
  }
  // The first entry of each name counts. The record comes from a file that may
  // be anything, so names are looked up in a map rather than by walking the
  // record once per listed translation.
  std::map<std::string_view, std::string_view> entries;
  for (const auto& [key, value] : *record) {
    entries.emplace(key, value);
  }
  // Every translation contributes its FileVersion, run together, as the
  // version resource of the original platform does. A translation listed again
  // adds nothing: otherwise a record of a few kilobytes that lists one
  // translation thousands of times would make a text of hundreds of megabytes.
  std::string text;
  const auto translations = entries.find("Translation");
  std::string_view list = translations != entries.end() ? translations->second : std::string_view();
  std::set<std::string_view> seen;
  while (!list.empty()) {
    const std::size_t blank = list.find(' ');
    const std::string_view pair = list.substr(0, blank);
    if (!pair.empty() && seen.insert(pair).second) {
      const auto version = entries.find(std::string(pair) + "/FileVersion");
      if (version != entries.end()) {
        text += version->second;
      }
    }
    list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
  }
  return text;
}

bool IsFolderEmpty(const std::string& path) {
  std::error_code error;
  std::filesystem::directory_iterator it(path, error);
  return error || it == std::filesystem::directory_iterator();
}

bool EntryExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace kv::app
