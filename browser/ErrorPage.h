#pragma once
// The launcher's own page for a page that cannot be shown: the skin's colours
// and font, a short message naming what failed and the address's host, and a
// Retry button that follows platform::kErrorPageRetryAddress.

#include <string>
#include <string_view>

namespace kv::browser {

// What went wrong, as the page words it.
enum class PageTrouble {
  kNoConnection,
  kRefused,
  kNameNotResolved,
  kTls,
  kHttpStatus,
  kProcessCrashed,
  kProcessMemoryLimit,
  kProcessTerminated,
};

struct ErrorPageContent {
  PageTrouble trouble = PageTrouble::kNoConnection;
  int httpStatus = 0;  // kHttpStatus
  std::string url;     // the page that could not be shown
  // Seconds until the next attempt of its own; 0: none planned (Retry only).
  int retryInSeconds = 0;
};

// "host" or "host:port" of an address ("" when it names none); user names
// before an "@" are left out.
std::string HostOfUrl(std::string_view url);

// The whole HTML document, its texts taken from the string table.
std::string BuildErrorPage(const ErrorPageContent& content);

}  // namespace kv::browser
