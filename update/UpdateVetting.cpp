// The checks between a complete download and the hand-over: the minisign
// signature (for a launcher built with a public key) and the version.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/FileUtil.h"
#include "app/RunLog.h"
#include "platform/Http.h"
#include "platform/Os.h"
#include "update/Minisign.h"
#include "update/SignatureCheck.h"
#include "update/UpdateModule.h"
#include "update/UpdateSupport.h"
#include "update/VersionOrder.h"

namespace kv::update {

namespace {

// Collects a signature file, at most kMaxMinisignFileSize bytes of it.
class SignatureListener final : public ObservedListener {
 public:
  using ObservedListener::ObservedListener;

  // The status is kept so that CheckSignature can tell a refused response (400 or more) from no
  // response at all (still 0); returning false stops the transfer.
  bool OnResponse(long status, std::optional<std::string_view>) override {
    status_ = status;
    return status < kFirstErrorStatus;
  }
  bool OnBody(std::string_view piece) override {
    // A piece that would cross the limit is dropped whole rather than cut, and the transfer stops,
    // so text_ never holds more than kMaxMinisignFileSize bytes.
    if (text_.size() + piece.size() > kMaxMinisignFileSize) {
      tooLong_ = true;
      return false;
    }
    text_.append(piece);
    return true;
  }

  long status() const { return status_; }
  bool tooLong() const { return tooLong_; }
  const std::string& text() const { return text_; }

 private:
  long status_ = 0;
  bool tooLong_ = false;
  std::string text_;
};

}  // namespace

bool CUpdateModule::VetDownload(const std::string& url) {
  // The && skips the version check once the signature is refused, so the version record of a file
  // that fails its signature is never read.
  return CheckSignature(url) && CheckVersionIsNewer();
}

bool CUpdateModule::CheckSignature(const std::string& url) {
  // An empty key turns signature checking off: the download passes here and only the version check
  // remains.
  if (m_trust.publicKey.empty()) {
    app::WriteLog("Update signature not checked: this launcher was built without an update key");
    return true;
  }
  const auto key = ParseMinisignPublicKey(m_trust.publicKey);
  if (!key) {
    app::WriteLog("Update refused: the launcher's update key cannot be read");
    return false;
  }
  const std::string signatureUrl = SignatureUrl(url);
  SignatureListener listener(m_observer);
  const platform::HttpResult result =
      platform::HttpGet(signatureUrl, DownloadOptions(m_trust.httpsOnly), listener);
  // Checked before the result, so an abandoned attempt logs no refusal, whatever state the
  // transfer ended in.
  if (m_observer.StopRequested()) {
    return false;  // abandoned, as a stopped download is: nothing more to say
  }
  const std::string head = "Update refused: signature " + signatureUrl;
  if (result.kind == platform::HttpResult::Kind::kFailed) {
    app::WriteLog(head + " cannot be fetched: " + result.failure);
    return false;
  }
  // A status of 0 means OnResponse never ran during a transfer that did not fail.
  if (listener.status() >= kFirstErrorStatus || listener.status() == 0) {
    app::WriteLog(WithNumber(head + " cannot be fetched, status ", listener.status()));
    return false;
  }
  // tooLong() is set when OnBody refuses a piece; any other transfer that did not complete gets
  // the same log line.
  if (listener.tooLong() || result.kind != platform::HttpResult::Kind::kComplete) {
    app::WriteLog(head + " is too long");
    return false;
  }
  const auto signature = ParseMinisignSignature(listener.text());
  if (!signature) {
    app::WriteLog(head + " is malformed");
    return false;
  }
  // The file on disk is verified after the download has closed it, not the bytes as they arrived.
  const SignatureVerdict verdict = VerifyMinisignFile(*key, *signature, m_strTempExe);
  // Both key ids are logged, so a signature made with the wrong key can be told apart from a
  // damaged file.
  if (verdict == SignatureVerdict::kOtherKey) {
    app::WriteLog(head + " is made with another key: key id " +
                  MinisignKeyIdText(signature->keyId) + ", expected " +
                  MinisignKeyIdText(key->keyId));
    return false;
  }
  if (verdict != SignatureVerdict::kValid) {
    app::WriteLog(head + ' ' + std::string(VerdictText(verdict)));
    return false;
  }
  app::WriteLog("Update signature verified, key id " + MinisignKeyIdText(key->keyId));
  return true;
}

bool CUpdateModule::CheckVersionIsNewer() {
  const std::string running = app::GetFileVersionText(platform::ExecutablePath().string());
  // Both versions come from the files' version records; the download's is parsed first, so when
  // both fail, the download is named.
  const std::string offered = app::GetFileVersionText(m_strTempExe);
  const auto offeredNumbers = ParseDottedVersion(offered);
  if (!offeredNumbers) {
    app::WriteLog("Update refused: the download has no version record");
    return false;
  }
  const auto runningNumbers = ParseDottedVersion(running);
  if (!runningNumbers) {
    app::WriteLog("Update refused: the running launcher has no version record");
    return false;
  }
  if (!IsNewerVersion(*offeredNumbers, *runningNumbers)) {
    app::WriteLog("Update refused: version " + offered + " of the download is not newer than " +
                  running);
    return false;
  }
  return true;
}

}  // namespace kv::update
