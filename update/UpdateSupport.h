#pragma once
// Helpers shared by the version request and the download.

#include <string>
#include <string_view>

#include "platform/Http.h"
#include "update/UpdateObserver.h"

namespace kv::update {

// Replies and headers with a status of this or more count as no reply.
inline constexpr long kFirstErrorStatus = 400;

// The User-Agent text: the running executable's file name without extension.
std::string AgentText();

// The options every request of an update attempt starts from: the User-Agent
// text and, for a launcher built https-only, the https rule.
platform::HttpGetOptions RequestOptions(bool httpsOnly);

// Those of a download (of the executable or of its signature): in addition, a
// transfer that receives nothing for 30 seconds fails.
platform::HttpGetOptions DownloadOptions(bool httpsOnly);

// A listener of a transfer of the attempt: the transfer stops when the attempt
// is asked to give up.
class ObservedListener : public platform::HttpListener {
 public:
  explicit ObservedListener(const UpdateObserver& observer) : observer_(observer) {}
  bool StopRequested() override { return observer_.StopRequested(); }

 protected:
  const UpdateObserver& observer_;
};

// Logs "Try Download File Exception" and then the failure's text, cut to 254 characters.
void LogTransferFailure(std::string_view failure);

// The address of the signature of `url`: ".minisig" appended to its path,
// before any query or fragment.
std::string SignatureUrl(const std::string& url);

// `head` followed by `number` in decimal, as "%ld" writes it.
std::string WithNumber(std::string_view head, long long number);

}  // namespace kv::update
