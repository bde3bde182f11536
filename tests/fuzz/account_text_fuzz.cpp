// Feeds arbitrary text to the decoding of the saved account values. The first
// input byte picks how the rest is used:
// - even: as the stored value itself. The result must be clean UTF-8 without a
//   NUL, from at most 1023 decoded bytes.
// - odd: as the account bytes, which the target encodes as standard Base64 (with
//   a line break or blank now and then, which decoding skips). Decoding must
//   give the bytes back: their first 1023, up to the first NUL, with bytes that
//   are not UTF-8 replaced as in any other text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Settings.h"
#include "app/Text.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

constexpr std::size_t kMaxAccountBytes = 1023;

using kv::fuzz::Check;

std::string Clean(std::string_view bytes) {
  return kv::app::Utf16ToUtf8(kv::app::Utf8ToUtf16(bytes));
}

// Standard Base64 with '=' fill; after every `every` characters (0: never) one
// character that is not in the alphabet is put in.
std::string Encode(std::string_view bytes, std::size_t every) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static constexpr char kSkipped[] = "\r\n \t.-_";
  std::string out;
  auto put = [&](char c) {
    out += c;
    if (every != 0 && out.size() % (every + 1) == every) {
      out += kSkipped[out.size() % (sizeof kSkipped - 1)];
    }
  };
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      put(k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=');
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const std::string decoded = kv::app::DecodeAccountText(rest);
    Check(Clean(decoded) == decoded);
    Check(decoded.find('\0') == std::string::npos);
    // At most 1023 bytes, each giving at most one UTF-16 unit.
    Check(kv::app::Utf8ToUtf16(decoded).size() <= kMaxAccountBytes);
    return 0;
  }
  const std::string stored = Encode(rest, data[0] >> 1);
  std::string_view expected = rest.substr(0, kMaxAccountBytes);
  expected = expected.substr(0, expected.find('\0'));
  Check(kv::app::DecodeAccountText(stored) == Clean(expected));
  return 0;
}
