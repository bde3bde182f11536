#pragma once
// Ids of the string table.

namespace kv::res {

inline constexpr int IDS_GAME_TITLE = 102;
inline constexpr int IDS_MENU_FOLDER = 105;
inline constexpr int IDS_CAPTION = 107;
inline constexpr int IDS_UNINSTALL_TITLE = 109;
inline constexpr int IDS_LOGIN_URL = 114;
inline constexpr int IDS_CACHE_CLEARING = 116;
inline constexpr int IDS_GAME_CODE = 117;
inline constexpr int IDS_UPDATE_TEMP_NAME = 118;
inline constexpr int IDS_PUBLISHER_FOLDER_SEP = 119;
inline constexpr int IDS_UNINSTALL_TEMP_NAME = 120;
inline constexpr int IDS_PUBLISHER_FOLDER = 124;
inline constexpr int IDS_PUBLISHER = 125;  // absent from the table: loads as ""
inline constexpr int IDS_UPDATE_BASE_URL = 191;
inline constexpr int IDS_VERSION_QUERY = 192;
inline constexpr int IDS_SETTINGS_FILE = 197;

// The launcher's own page shown when a page cannot be loaded (browser/ErrorPage).
inline constexpr int IDS_PAGE_ERROR_TITLE = 401;
inline constexpr int IDS_PAGE_ERROR_NO_CONNECTION = 402;
inline constexpr int IDS_PAGE_ERROR_REFUSED = 403;
inline constexpr int IDS_PAGE_ERROR_NAME = 404;
inline constexpr int IDS_PAGE_ERROR_TLS = 405;
inline constexpr int IDS_PAGE_ERROR_HTTP = 406;  // %d: the status
inline constexpr int IDS_PAGE_ERROR_CRASHED = 407;
inline constexpr int IDS_PAGE_ERROR_MEMORY = 408;
inline constexpr int IDS_PAGE_ERROR_TERMINATED = 409;
inline constexpr int IDS_PAGE_ERROR_HOST = 410;        // %s: host
inline constexpr int IDS_PAGE_ERROR_AUTO_RETRY = 411;  // %d: seconds
inline constexpr int IDS_PAGE_ERROR_RETRY = 412;

}  // namespace kv::res
