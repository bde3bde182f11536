/*
 * Keeps a bounded part of the version reply, turns it into text, and decides whether that text
 * names a download.
 */
#include "update/VersionReply.h"

#include "app/Decimal.h"
#include "app/Text.h"
#include "update/UpdateModule.h"

namespace kv::update {

namespace {

// Replies of at most this many characters mean "no update".
constexpr std::size_t kLongestNoUpdateReply = 5;

}  // namespace

bool KeepVersionReplyBytes(std::string& kept, std::string_view piece) {
  constexpr std::size_t kLimit = CUpdateModule::kMaxReplyBytes;
  // Once kept reaches the limit, room is 0, so any later non-empty piece adds nothing and returns
  // false.
  const std::size_t room = kept.size() < kLimit ? kLimit - kept.size() : 0;
  kept.append(piece.substr(0, room));
  return piece.size() <= room;
}

std::string VersionReplyText(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  return app::Utf16ToUtf8(app::Utf8ToUtf16(bytes));
}

std::optional<std::string> DownloadUrlFromReply(const std::string& text) {
  // A short reply such as "0" means no update. Longer text counts as the address unless
  // ParseDecimal reads it as negative.
  if (app::Utf8ToUtf16(text).size() <= kLongestNoUpdateReply || app::ParseDecimal(text) < 0) {
    return std::nullopt;
  }
  return text;
}

}  // namespace kv::update
