// HTTP GET through WinINet. Redirections are followed by WinINet itself; the
// listener hears about the final response only.

#include <windows.h>
// After windows.h:
#include <wininet.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/Http.h"
#include "platform/win32/WideText.h"

namespace kv::platform {

namespace {

struct InternetCloser {
  void operator()(void* handle) const { ::InternetCloseHandle(handle); }
};
using InternetPtr = std::unique_ptr<void, InternetCloser>;

// A transfer that receives nothing for this long has stalled.
constexpr DWORD kStallMilliseconds = 60 * 1000;

HttpResult Failure(DWORD code) {
  return {HttpResult::Kind::kFailed, win32::ErrorText(code, L"wininet.dll")};
}

bool IsHttpAddress(const std::wstring& url) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  if (!::InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
    return false;
  }
  return (parts.nScheme == INTERNET_SCHEME_HTTP || parts.nScheme == INTERNET_SCHEME_HTTPS) &&
         parts.dwHostNameLength > 0;
}

std::optional<std::string> ContentLength(HINTERNET request) {
  std::wstring text(64, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::HttpQueryInfoW(request, HTTP_QUERY_CONTENT_LENGTH, text.data(), &size, nullptr)) {
      text.resize(size / sizeof(wchar_t));
      return win32::Narrow(text);
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size / sizeof(wchar_t) > 4096) {
      return std::nullopt;
    }
    text.resize(size / sizeof(wchar_t) + 1);
  }
}

}  // namespace

HttpResult HttpGet(const std::string& url, const HttpGetOptions& options, HttpListener& listener) {
  const std::wstring address = win32::Widen(url);
  if (!IsHttpAddress(address)) {
    return Failure(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  }
  InternetPtr session(::InternetOpenW(win32::Widen(options.agent).c_str(),
                                      INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) {
    return Failure(::GetLastError());
  }
  if (options.connectTimeout) {
    DWORD milliseconds = static_cast<DWORD>(options.connectTimeout->count());
    ::InternetSetOptionW(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &milliseconds,
                         sizeof milliseconds);
  }
  DWORD stall = kStallMilliseconds;
  ::InternetSetOptionW(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &stall, sizeof stall);

  // The body runs until the server closes the connection, so ask it to.
  const wchar_t kHeaders[] = L"Connection: close\r\n";
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_COOKIES |
                      INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
  InternetPtr request(::InternetOpenUrlW(session.get(), address.c_str(), kHeaders,
                                         static_cast<DWORD>(-1), flags, 0));
  if (!request) {
    return Failure(::GetLastError());
  }

  DWORD status = 0;
  DWORD statusSize = sizeof status;
  if (!::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                        &statusSize, nullptr)) {
    status = 0;
  }
  const std::optional<std::string> length = ContentLength(request.get());
  std::optional<std::string_view> lengthText;
  if (length) {
    lengthText = *length;
  }
  if (!listener.OnResponse(static_cast<long>(status), lengthText)) {
    return {HttpResult::Kind::kStopped, {}};
  }

  auto buffer = std::make_unique<char[]>(kHttpPieceSize);
  for (;;) {
    DWORD got = 0;
    if (!::InternetReadFile(request.get(), buffer.get(), static_cast<DWORD>(kHttpPieceSize),
                            &got)) {
      return Failure(::GetLastError());
    }
    if (got == 0) {
      return {HttpResult::Kind::kComplete, {}};
    }
    if (!listener.OnBody(std::string_view(buffer.get(), got))) {
      return {HttpResult::Kind::kStopped, {}};
    }
  }
}

}  // namespace kv::platform
