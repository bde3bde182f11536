#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/Decimal.h"
#include "app/Md5Worker.h"
#include "app/RunLog.h"
#include "platform/Http.h"
#include "platform/Os.h"
#include "platform/PrivateFile.h"
#include "update/UpdateModule.h"
#include "update/UpdateSupport.h"

namespace kv::update {

namespace {

std::string OpenFailureText(int error) {
  if (error == ELOOP) {
    return "a symbolic link stands at its place";
  }
  if (error == EEXIST) {
    return "something other than a plain file of this user stands at its place";
  }
  return std::strerror(error);
}

// Streams the body onto the end of the target as it arrives. The status and
// Content-Length are logged when the response headers are in; a target that
// already holds the announced number of bytes is left alone.
class DownloadListener final : public ObservedListener {
 public:
  DownloadListener(const std::string& target, const UpdateObserver& observer)
      : ObservedListener(observer), target_(target) {}

  bool OnResponse(long status, std::optional<std::string_view> contentLength) override {
    app::WriteLog(WithNumber("Http QueryInfoStatusCode:", status));
    if (status >= kFirstErrorStatus) {
      return false;
    }
    total_ = contentLength ? app::ParseDecimal(*contentLength) : 0;
    app::WriteLog(WithNumber("Content length:", total_));

    // Created anew, never through a link; a plain file of ours left by an
    // earlier attempt is appended to.
    if (const int error = file_.Open(target_); error != 0) {
      app::WriteLog("Update download target cannot be opened: " + target_ + ": " +
                    OpenFailureText(error));
      return false;
    }
    existing_ = file_.InitialSize();
    if (existing_ == total_) {
      app::WriteLog("ERROR!Before download dwFileSize == dwToatlSize,exit");
      file_.Close();
      return false;
    }
    observer_.Progress(0, total_);
    return true;
  }

  bool OnBody(std::string_view piece) override {
    if (observer_.StopRequested()) {
      return false;
    }
    // Nothing beyond the announced length reaches the disk.
    const std::int64_t room = std::max<std::int64_t>(0, total_ - existing_ - written_);
    if (static_cast<std::int64_t>(piece.size()) > room) {
      overlong_ = true;
      piece = piece.substr(0, static_cast<std::size_t>(room));
    }
    if (const int error = file_.Write(piece); error != 0) {
      writeFailure_ = std::strerror(error);
      return false;
    }
    written_ += static_cast<std::int64_t>(piece.size());
    md5_.Update(piece);
    observer_.Progress(written_, total_);
    return !overlong_;
  }

  // Closes the target; false (with WriteFailure() set) when closing failed.
  bool Close() {
    if (const int error = file_.Close(); error != 0) {
      writeFailure_ = std::strerror(error);
      return false;
    }
    return true;
  }

  bool Complete() const { return existing_ + written_ == total_; }
  // True when the file is exactly the bytes of this transfer, so the digest
  // taken while they were written is the file's.
  bool WholeFileDigested() const { return existing_ == 0; }
  std::string FinishDigest() { return md5_.FinishHex(); }
  bool Overlong() const { return overlong_; }
  std::int32_t Total() const { return total_; }
  const std::optional<std::string>& WriteFailure() const { return writeFailure_; }

 private:
  const std::string& target_;
  platform::PrivateFileWriter file_;
  std::int32_t total_ = 0;
  std::int64_t existing_ = 0;
  std::int64_t written_ = 0;
  bool overlong_ = false;
  std::optional<std::string> writeFailure_;
  app::Md5Worker md5_;  // hashes on its own thread while the body arrives
};

void RemoveTarget(const std::string& target) {
  std::error_code error;
  std::filesystem::remove(target, error);
}

}  // namespace

void CUpdateModule::DownloadAndRun(const std::string& url) {
  app::WriteLog("ExcuUpdate,URL=" + url);
  if (m_cacheFolderError != 0) {
    app::WriteLog("Update cache folder cannot be made: " +
                  std::filesystem::path(m_strTempExe).parent_path().string() + ": " +
                  std::strerror(m_cacheFolderError));
    return;
  }
  m_observer.Progress(0, UpdateObserver::kTotalUnknown);
  DownloadListener listener(m_strTempExe, m_observer);
  // No connect limit here: the library's default applies to the download.
  const platform::HttpResult result =
      platform::HttpGet(url, DownloadOptions(m_trust.httpsOnly), listener);
  const bool closed = listener.Close();
  if (result.kind == platform::HttpResult::Kind::kFailed) {
    LogTransferFailure(result.failure);
    return;
  }
  if (listener.WriteFailure()) {
    LogTransferFailure(*listener.WriteFailure());
    RemoveTarget(m_strTempExe);  // a partial file is of no use and may fill the disk
    return;
  }
  if (listener.Overlong()) {
    app::WriteLog(WithNumber("Update refused: the download is longer than Content-Length:",
                             listener.Total()));
    RemoveTarget(m_strTempExe);
    return;
  }
  if (result.kind != platform::HttpResult::Kind::kComplete || !closed || !listener.Complete()) {
    return;
  }

  app::WriteLog(WithNumber("Finish download,file size=", listener.Total()));
  std::string digest;
  bool digested = true;
  if (m_digest) {
    digested = m_digest(m_strTempExe, digest);
  } else if (listener.WholeFileDigested()) {
    digest = listener.FinishDigest();
  } else {
    digested = app::GetFileMd5(m_strTempExe, digest);  // earlier bytes were not seen
  }
  if (!digested) {
    digest.clear();  // a failed digest is logged as an empty text
  }
  app::WriteLog("Finish download,file md5=" + digest);
  if (!VetDownload(url)) {
    RemoveTarget(m_strTempExe);
    return;
  }
  platform::MakeExecutable(m_strTempExe);
  if (m_observer.StopRequested()) {
    return;  // abandoned: whoever started the attempt is gone
  }
  m_launcher(m_strTempExe, m_strInstalledExe);
}

void CUpdateModule::StartUpdater(const std::string& tempExe, const std::string& installedExe) {
  platform::StartProcess(tempExe, "-d " + installedExe);
  platform::ExitProcess(0);
}

}  // namespace kv::update
