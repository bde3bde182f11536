// HTTP GET through WinINet. Redirections are followed here rather than by
// WinINet, so that every address is checked before it is asked for: an https
// address never leads to an http one, and under httpsOnly only https addresses
// are fetched. The listener hears about the final response only.
//
// WinINet's blocking reads cannot be interrupted, so the stall limit is the
// receive time-out of each wait (cut to what is left of the total limit), and
// the listener's StopRequested and the total limit are looked at between reads
// and between redirections: a silent server delays them by up to the stall
// limit. Wine's WinINet applies no receive time-out, so there a silent server
// is waited for until it closes the connection.

#include <windows.h>
// After windows.h:
#include <wininet.h>

#include <algorithm>
#include <chrono>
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
using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirections = 10;

HttpResult Failure(DWORD code) {
  if (code == ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR) {
    return {HttpResult::Kind::kFailed, std::string(kHttpsDowngradeText)};
  }
  return {HttpResult::Kind::kFailed, win32::ErrorText(code, L"wininet.dll")};
}

HttpResult Failure(std::string_view text) {
  return {HttpResult::Kind::kFailed, std::string(text)};
}

// INTERNET_SCHEME_HTTP or _HTTPS for an http(s) address with a host, else
// INTERNET_SCHEME_UNKNOWN.
INTERNET_SCHEME SchemeOf(const std::wstring& url) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = 1;
  parts.dwHostNameLength = 1;
  if (!::InternetCrackUrlW(url.c_str(), 0, 0, &parts) || parts.dwHostNameLength == 0 ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    return INTERNET_SCHEME_UNKNOWN;
  }
  return parts.nScheme;
}

// A header's text, or nullopt when the response has none.
std::optional<std::wstring> Header(HINTERNET request, DWORD which) {
  std::wstring text(64, L'\0');
  for (;;) {
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::HttpQueryInfoW(request, which, text.data(), &size, nullptr)) {
      text.resize(size / sizeof(wchar_t));
      return text;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size / sizeof(wchar_t) > 8192) {
      return std::nullopt;
    }
    text.resize(size / sizeof(wchar_t) + 1);
  }
}

// `location` resolved against `base`; nullopt when the two cannot be combined.
std::optional<std::wstring> Resolve(const std::wstring& base, const std::wstring& location) {
  std::wstring combined(base.size() + location.size() + 64, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD size = static_cast<DWORD>(combined.size());
    if (::InternetCombineUrlW(base.c_str(), location.c_str(), combined.data(), &size,
                              ICU_NO_ENCODE)) {
      combined.resize(size);
      return combined;
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return std::nullopt;
    }
    combined.assign(size + 1, L'\0');
  }
  return std::nullopt;
}

// The time limits of one transfer.
class Limits {
 public:
  explicit Limits(const HttpGetOptions& options)
      : stall_(std::chrono::duration_cast<std::chrono::milliseconds>(options.stallLimit)) {
    if (options.totalTimeout) {
      deadline_ = Clock::now() + *options.totalTimeout;
    }
  }
  bool Expired() const { return deadline_ && Clock::now() >= *deadline_; }
  // How long the next wait may take: the stall limit, or less near the deadline.
  DWORD NextWait() const {
    auto wait = std::max(stall_, std::chrono::milliseconds(1));
    if (deadline_) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - Clock::now());
      wait = std::clamp(left, std::chrono::milliseconds(1), wait);
    }
    return static_cast<DWORD>(std::min<long long>(wait.count(), 0x7fffffff));
  }

 private:
  std::chrono::milliseconds stall_;
  std::optional<Clock::time_point> deadline_;
};

void SetWait(HINTERNET handle, DWORD milliseconds) {
  ::InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &milliseconds, sizeof milliseconds);
}

}  // namespace

HttpResult HttpGet(const std::string& url, const HttpGetOptions& options, HttpListener& listener) {
  std::wstring address = win32::Widen(url);
  INTERNET_SCHEME scheme = SchemeOf(address);
  if (scheme == INTERNET_SCHEME_UNKNOWN) {
    return Failure(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  }
  if (options.httpsOnly && scheme != INTERNET_SCHEME_HTTPS) {
    return Failure(kHttpsOnlyText);
  }
  const Limits limits(options);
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

  // The body runs until the server closes the connection, so ask it to.
  const wchar_t kHeaders[] = L"Connection: close\r\n";
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_COOKIES |
                      INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_AUTO_REDIRECT;
  InternetPtr request;
  DWORD status = 0;
  for (int redirections = 0;; ++redirections) {
    if (listener.StopRequested()) {
      return {HttpResult::Kind::kStopped, {}};
    }
    if (limits.Expired()) {
      return Failure(ERROR_INTERNET_TIMEOUT);
    }
    SetWait(session.get(), limits.NextWait());
    request.reset(::InternetOpenUrlW(session.get(), address.c_str(), kHeaders,
                                     static_cast<DWORD>(-1), flags, 0));
    if (!request) {
      return Failure(::GetLastError());
    }
    DWORD statusSize = sizeof status;
    if (!::HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                          &statusSize, nullptr)) {
      status = 0;
    }
    const std::optional<std::wstring> location =
        status >= 300 && status < 400 ? Header(request.get(), HTTP_QUERY_LOCATION) : std::nullopt;
    if (!location || location->empty()) {
      break;  // the final response
    }
    if (redirections >= kMaxRedirections) {
      return Failure(ERROR_HTTP_REDIRECT_FAILED);
    }
    const std::optional<std::wstring> next = Resolve(address, *location);
    const INTERNET_SCHEME nextScheme = next ? SchemeOf(*next) : INTERNET_SCHEME_UNKNOWN;
    if (nextScheme == INTERNET_SCHEME_UNKNOWN) {
      return Failure(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    }
    if (nextScheme != INTERNET_SCHEME_HTTPS) {
      if (options.httpsOnly) {
        return Failure(kHttpsOnlyText);
      }
      if (scheme == INTERNET_SCHEME_HTTPS) {
        return Failure(kHttpsDowngradeText);
      }
    }
    address = *next;
    scheme = nextScheme;
  }

  std::optional<std::string> length;
  if (const auto text = Header(request.get(), HTTP_QUERY_CONTENT_LENGTH)) {
    length = win32::Narrow(*text);
  }
  std::optional<std::string_view> lengthText;
  if (length) {
    lengthText = *length;
  }
  if (!listener.OnResponse(static_cast<long>(status), lengthText)) {
    return {HttpResult::Kind::kStopped, {}};
  }

  auto buffer = std::make_unique<char[]>(kHttpPieceSize);
  for (;;) {
    if (listener.StopRequested()) {
      return {HttpResult::Kind::kStopped, {}};
    }
    if (limits.Expired()) {
      return Failure(ERROR_INTERNET_TIMEOUT);
    }
    SetWait(request.get(), limits.NextWait());
    // Waits for what the next packet brings (InternetReadFile alone would wait
    // until the whole piece is filled), then takes at most a piece of it.
    DWORD available = 0;
    if (!::InternetQueryDataAvailable(request.get(), &available, 0, 0)) {
      return Failure(::GetLastError());
    }
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::clamp<std::size_t>(available, 1, kHttpPieceSize));
    if (!::InternetReadFile(request.get(), buffer.get(), wanted, &got)) {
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
