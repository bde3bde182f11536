/*
 * Serves resources compiled into the program. Find and FindAtScale scan the generated entry table
 * in order and return the byte range of the first entry whose type, id and scale all match.
 * LoadString first asks DeploymentOverride whether the environment replaces the id, and otherwise
 * scans kStrings. Each lookup returns an empty result when nothing matches.
 */
#include "res/Resources.h"

#include <cstdlib>

#include "res/ResourceTable.h"
#include "res/StringIds.h"

namespace kv::res {

namespace {

// Paths and names are written with '/', the separator of this platform. Strings 114
// and 191 come from the build (KORVANE_LOGIN_URL, KORVANE_UPDATE_URL options).
struct StringEntry {
  int id;
  const char* text;
};

// Lookups take the first entry with a given id, so any id listed twice keeps its first text. An id
// not listed, such as IDS_PUBLISHER, loads as an empty string.
constexpr StringEntry kStrings[] = {
    {IDS_GAME_TITLE, "Korvane"},
    {IDS_MENU_FOLDER, "Korvane"},
    {IDS_CAPTION, "《Korvane》登入器"},
    {IDS_UNINSTALL_TITLE, "卸载-Korvane"},
    {IDS_LOGIN_URL, KORVANE_BUILD_LOGIN_URL},
    {IDS_CACHE_CLEARING, "缓存清理中，请稍后……"},
    {IDS_GAME_CODE, "kovr"},
    {IDS_UPDATE_TEMP_NAME, "/q7kovrtmp.exe"},
    {IDS_PUBLISHER_FOLDER_SEP, "/rozovizo_7/"},
    {IDS_UNINSTALL_TEMP_NAME, "/cache/q7kovrtmpu.exe"},
    {IDS_PUBLISHER_FOLDER, "rozovizo_7"},
    {IDS_UPDATE_BASE_URL, KORVANE_BUILD_UPDATE_URL},
    {IDS_VERSION_QUERY, "getClientVersion.php?p=vexagame&g=kovr&v="},
    {IDS_SETTINGS_FILE, "res//systemset.ini"},
    {IDS_PAGE_ERROR_TITLE, "页面暂时无法打开"},
    {IDS_PAGE_ERROR_NO_CONNECTION, "无法连接到服务器，请检查网络连接。"},
    {IDS_PAGE_ERROR_REFUSED, "服务器拒绝了连接，可能正在维护。"},
    {IDS_PAGE_ERROR_NAME, "找不到服务器的地址。"},
    {IDS_PAGE_ERROR_TLS, "无法与服务器建立安全连接。"},
    {IDS_PAGE_ERROR_HTTP, "服务器暂时无法响应（HTTP %d）。"},
    {IDS_PAGE_ERROR_CRASHED, "页面进程意外结束。"},
    {IDS_PAGE_ERROR_MEMORY, "页面占用内存过多，已被关闭。"},
    {IDS_PAGE_ERROR_TERMINATED, "页面进程已结束。"},
    {IDS_PAGE_ERROR_HOST, "服务器：%s"},
    {IDS_PAGE_ERROR_AUTO_RETRY, "%d 秒后自动重试"},
    {IDS_PAGE_ERROR_RETRY, "重试"},
};

// Only the login and update address ids map to an environment variable. A variable that is unset
// or set to an empty value yields nullptr, so the built-in text is used.
const char* DeploymentOverride(int id) {
  const char* name = id == IDS_LOGIN_URL         ? "KORVANE_LOGIN_URL"
                     : id == IDS_UPDATE_BASE_URL ? "KORVANE_UPDATE_URL"
                                                 : nullptr;
  if (name == nullptr) {
    return nullptr;
  }
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::span<const std::uint8_t> Find(Type type, int id) {
  return FindAtScale(type, id, 1);
}

// There is no fallback between scales. Asking for scale 2 of a resource that has only a scale 1
// entry returns an empty span.
std::span<const std::uint8_t> FindAtScale(Type type, int id, int scale) {
  for (const detail::Entry& entry : detail::Entries()) {
    if (entry.type == type && entry.id == id && entry.scale == scale) {
      // end points one past the last byte, so the size is end - begin.
      return {entry.begin, static_cast<std::size_t>(entry.end - entry.begin)};
    }
  }
  return {};
}

// If the login address variable holds a non-empty value, LoadString(IDS_LOGIN_URL) returns that
// value. If it is unset or empty, the built-in text is returned.
std::string LoadString(int id) {
  if (const char* value = DeploymentOverride(id)) {
    return value;
  }
  for (const StringEntry& entry : kStrings) {
    if (entry.id == id) {
      return entry.text;
    }
  }
  return {};
}

}  // namespace kv::res
