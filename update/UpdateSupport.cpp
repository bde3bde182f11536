/*
 * Builds the HTTP options shared by every request of an attempt, logs transfer failures, and forms
 * log texts and the signature address.
 */
#include "update/UpdateSupport.h"

#include <chrono>

#include "app/RunLog.h"
#include "app/Text.h"
#include "platform/Os.h"

namespace kv::update {

namespace {
constexpr std::size_t kFailureTextLimit = 254;
constexpr std::chrono::seconds kDownloadStallLimit{30};
}  // namespace

std::string AgentText() {
  // stem drops only the last extension, so "a.b.exe" gives "a.b".
  return platform::ExecutablePath().stem().string();
}

platform::HttpGetOptions RequestOptions(bool httpsOnly) {
  platform::HttpGetOptions options;
  options.agent = AgentText();
  options.httpsOnly = httpsOnly;
  return options;
}

platform::HttpGetOptions DownloadOptions(bool httpsOnly) {
  platform::HttpGetOptions options = RequestOptions(httpsOnly);
  options.stallLimit = kDownloadStallLimit;
  return options;
}

void LogTransferFailure(std::string_view failure) {
  app::WriteLog("Try Download File Exception");
  app::WriteLog(app::CutToUtf16Units(failure, kFailureTextLimit));
}

std::string SignatureUrl(const std::string& url) {
  const std::size_t scheme = url.find("://");
  // Searching starts after "://", so only a '?' or '#' in the rest of the address marks where the
  // path ends.
  const std::size_t pathStart = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t end = url.find_first_of("?#", pathStart);
  const std::size_t at = end == std::string::npos ? url.size() : end;
  return url.substr(0, at) + ".minisig" + url.substr(at);
}

std::string WithNumber(std::string_view head, long long number) {
  return std::string(head) + std::to_string(number);
}

}  // namespace kv::update
