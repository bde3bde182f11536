#include "update/UpdateModule.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/Paths.h"
#include "app/RunLog.h"
#include "platform/Http.h"
#include "platform/Os.h"
#include "platform/PrivateFile.h"
#include "update/UpdateSupport.h"
#include "update/VersionReply.h"

namespace kv::update {

namespace {

constexpr std::chrono::milliseconds kVersionConnectTimeout{5000};
// From the request to the decision, whatever the server does (or does not).
constexpr std::chrono::milliseconds kVersionDeadline{15000};

// The data home without trailing separators, so that exactly one stands
// before the sub-folder text (which begins with one).
std::string DataHomeText() {
  std::string text = platform::UserDataHome().string();
  while (text.ends_with('/')) {
    text.pop_back();
  }
  return text;
}

// Collects the reply of the version request: the status line is logged as
// soon as it is known, and no more than kMaxReplyBytes of the body are read.
class ReplyListener final : public ObservedListener {
 public:
  using ObservedListener::ObservedListener;

  bool OnResponse(long status, std::optional<std::string_view>) override {
    app::WriteLog(WithNumber("Http QueryInfoStatusCode:", status));
    usable_ = status < kFirstErrorStatus;
    return usable_;
  }

  bool OnBody(std::string_view piece) override { return KeepVersionReplyBytes(text_, piece); }

  bool usable() const { return usable_; }
  const std::string& text() const { return text_; }

 private:
  bool usable_ = false;
  std::string text_;
};

}  // namespace

CUpdateModule::CUpdateModule(const std::string& tempFileName, const std::string& subFolder,
                             Launcher launcher, Digest digest, UpdateTrust trust)
    : m_launcher(std::move(launcher)), m_digest(std::move(digest)), m_trust(std::move(trust)) {
  std::error_code error;
  const std::filesystem::path cache = app::GetCacheFolder();
  m_cacheFolderError = platform::MakePrivateFolder(cache);
  m_strTempExe = cache.string() + tempFileName;
  if (!std::filesystem::is_directory(m_strTempExe, error)) {
    std::filesystem::remove(m_strTempExe, error);
  }
  m_strInstalledExe = DataHomeText() + subFolder + platform::ExecutablePath().filename().string();
  m_strSubFolder = subFolder;
}

bool CUpdateModule::CheckVersion(const std::string& baseUrl, const std::string& queryHead,
                                 const std::string& version) {
  m_strCheckUrl = baseUrl + '/' + queryHead + version;
  const std::string reply = HttpGetText();
  app::WriteLog("Server response check version msg:" + reply);
  std::optional<std::string> url = DownloadUrlFromReply(reply);
  if (!url) {
    app::WriteLog("Finish Update.");
    app::WriteLog("=====================");
    return false;
  }
  m_strDownloadUrl = std::move(*url);
  return true;
}

std::string CUpdateModule::HttpGetText() {
  ReplyListener listener(m_observer);
  platform::HttpGetOptions options = RequestOptions(m_trust.httpsOnly);
  options.connectTimeout = kVersionConnectTimeout;
  options.totalTimeout = kVersionDeadline;
  const platform::HttpResult result = platform::HttpGet(m_strCheckUrl, options, listener);
  if (result.kind == platform::HttpResult::Kind::kFailed) {
    LogTransferFailure(result.failure);
    return {};
  }
  // An abandoned request has no reply, whatever part of one came.
  const bool usable = listener.usable() && !m_observer.StopRequested();
  return usable ? VersionReplyText(listener.text()) : std::string();
}

}  // namespace kv::update
