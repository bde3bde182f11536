// Feeds arbitrary bytes to the reading of the version server's reply: the body
// arrives in pieces of varying size, is cut to its first bytes, turned into
// text and judged as "no update" or a download address. Besides crashes it
// stops when more bytes are kept than allowed or other bytes than the first,
// when the text is not clean UTF-8 or holds a NUL, when the address is longer
// than the reply it came from or differs from it, and when a reply with a
// negative number or of at most 5 characters names a download.
//
// Input: the first byte seeds the piece sizes, the rest is the body.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Text.h"
#include "tests/fuzz/FuzzSupport.h"
#include "update/UpdateModule.h"
#include "update/VersionReply.h"

namespace {

using kv::fuzz::Check;

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// A negative decimal value: after blanks, a minus and at least one leading
// digit that is not 0.
bool ReadsNegative(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) {
    ++i;
  }
  if (i == text.size() || text[i] != '-') {
    return false;
  }
  for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (text[i] != '0') {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::uint32_t state = data[0];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr std::size_t kLimit = kv::update::CUpdateModule::kMaxReplyBytes;

  // Pieces of 1 to 2048 bytes, as the HTTP layer might hand them over; the
  // transfer stops at the first piece that did not fit.
  std::string kept;
  std::size_t offered = 0;
  while (offered < body.size()) {
    state = state * 1103515245u + 12345u;
    const std::size_t length = 1 + (state >> 16) % 2048;
    const std::string_view piece = body.substr(offered, length);
    const bool fitted = kv::update::KeepVersionReplyBytes(kept, piece);
    offered += piece.size();
    Check(fitted == (offered <= kLimit));
    if (!fitted) {
      break;
    }
  }
  Check(kept.size() <= kLimit);
  Check(kept == body.substr(0, kLimit));

  const std::string text = kv::update::VersionReplyText(kept);
  const std::u16string wide = kv::app::Utf8ToUtf16(text);
  Check(kv::app::Utf16ToUtf8(wide) == text);
  Check(text.find('\0') == std::string::npos);
  // The text ends at the first NUL, and every byte before it gives at most one UTF-16 unit.
  Check(wide.size() <= std::string_view(kept).substr(0, kept.find('\0')).size());

  const auto url = kv::update::DownloadUrlFromReply(text);
  if (url) {
    Check(*url == text);
    Check(kv::app::Utf8ToUtf16(*url).size() <= kept.size());
    Check(wide.size() > 5);
    Check(!ReadsNegative(text));
  } else {
    Check(wide.size() <= 5 || ReadsNegative(text));
  }
  return 0;
}
