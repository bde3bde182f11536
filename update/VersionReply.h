#pragma once
// The reply of the version request as the launcher reads it, apart from the
// HTTP transfer: which body bytes are kept, how they become text, and whether
// that text names a download.

#include <optional>
#include <string>
#include <string_view>

namespace kv::update {

// Appends as much of `piece` to `kept` as fits in CUpdateModule::kMaxReplyBytes; false
// when some of it did not fit, so that the transfer can stop there.
bool KeepVersionReplyBytes(std::string& kept, std::string_view piece);

// The kept bytes as text: they end at a NUL byte, and bytes that are not UTF-8
// become U+FFFD, so that a garbage reply still makes a clean log line.
std::string VersionReplyText(std::string_view bytes);

// The download address a reply text names: the whole text, untrimmed, unless it
// is at most 5 characters long or its decimal value is negative.
std::optional<std::string> DownloadUrlFromReply(const std::string& text);

}  // namespace kv::update
