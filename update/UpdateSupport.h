#pragma once
// Helpers shared by the version request and the download.

#include <chrono>
#include <string>
#include <string_view>

namespace kv::update {

// Replies and headers with a status of this or more count as no reply.
inline constexpr long kFirstErrorStatus = 400;

// A download (of the executable or of its signature) that receives nothing
// for this long fails.
inline constexpr std::chrono::seconds kDownloadStallLimit{30};

// The User-Agent text: the running executable's file name without extension.
std::string AgentText();

// Logs "Try Download File Exception" and then the failure's text, cut to 254 characters.
void LogTransferFailure(std::string_view failure);

// The address of the signature of `url`: ".minisig" appended to its path,
// before any query or fragment.
std::string SignatureUrl(const std::string& url);

// `head` followed by `number` in decimal, as "%ld" writes it.
std::string WithNumber(std::string_view head, long long number);

}  // namespace kv::update
