/*
 * Turns minisign public-key lines and .minisig files into fixed-size byte arrays. Parsing runs
 * through strict base64 decoding, then size checks, then algorithm checks before any bytes are
 * copied out. NextLine consumes its input view in place, so the four lines of a signature file
 * must be taken in order. MinisignKeyIdText formats a key id for display.
 */
#include "update/Minisign.h"

#include <algorithm>
#include <cstring>

namespace kv::update {

namespace {

constexpr std::string_view kAlgorithmPlain = "Ed";
constexpr std::string_view kAlgorithmPrehashed = "ED";
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kAlgorithmSize = 2;
// 2 + 8 + 32 = 42 bytes: the algorithm tag, the key id and the Ed25519 public key.
constexpr std::size_t kPublicKeyBlobSize =
    kAlgorithmSize + kMinisignKeyIdSize + kMinisignPublicKeySize;
// 2 + 8 + 64 = 74 bytes: the algorithm tag, the key id and the signature.
constexpr std::size_t kSignatureBlobSize =
    kAlgorithmSize + kMinisignKeyIdSize + kMinisignSignatureSize;

// Maps the standard base64 alphabet to 0..63, for example 'a' to 26 and '/' to 63; any other
// character, '=' included, gives -1.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') {
    return c - 'A';
  }
  if (c >= 'a' && c <= 'z') {
    return c - 'a' + 26;
  }
  if (c >= '0' && c <= '9') {
    return c - '0' + 52;
  }
  if (c == '+') {
    return 62;
  }
  if (c == '/') {
    return 63;
  }
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && IsBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Takes the next line off `text` (without "\n" or "\r\n"); nullopt when no
// line end follows and nothing is left.
std::optional<std::string_view> NextLine(std::string_view& text) {
  // Once text is empty, every later call returns nullopt, which is what lets the caller check only
  // the last line taken.
  if (text.empty()) {
    return std::nullopt;
  }
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  // Without a '\n', the whole rest becomes the line, so a final line without a line end still
  // counts.
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
  }
  return line;
}

template <std::size_t N>
void CopyBytes(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& blob,
               std::size_t at) {
  // Precondition: at + N <= blob.size(); every caller checks the blob size before copying.
  std::copy_n(blob.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
}

std::optional<MinisignKind> KindOf(const std::vector<std::uint8_t>& blob) {
  // Reads the first two bytes, so the blob must hold at least two; the callers' size checks
  // guarantee this.
  const std::string_view algorithm(reinterpret_cast<const char*>(blob.data()), kAlgorithmSize);
  if (algorithm == kAlgorithmPlain) {
    return MinisignKind::kPlain;
  }
  if (algorithm == kAlgorithmPrehashed) {
    return MinisignKind::kPrehashed;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  // Padding is required, so the length is always a whole number of four-character groups; an empty
  // text yields an empty vector.
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    int values[4];
    int padding = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text[at + static_cast<std::size_t>(i)];
      // '=' is accepted only in positions 2 and 3 of the last group; anywhere else it fails as an
      // invalid character.
      if (c == '=' && last && i >= 2) {
        values[i] = 0;
        ++padding;
        continue;
      }
      // Stops a real character from following '=', as in "AB=C".
      if (padding > 0) {
        return std::nullopt;  // data after padding
      }
      values[i] = Base64Value(c);
      if (values[i] < 0) {
        return std::nullopt;
      }
    }
    // Four 6-bit values form 24 bits. For example, "TWFu" gives 19, 22, 5 and 46, which is
    // 0x4D616E, and that yields the bytes 0x4D, 0x61 and 0x6E.
    const std::uint32_t group = (static_cast<std::uint32_t>(values[0]) << 18) |
                                (static_cast<std::uint32_t>(values[1]) << 12) |
                                (static_cast<std::uint32_t>(values[2]) << 6) |
                                static_cast<std::uint32_t>(values[3]);
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    // One '=' drops the third byte and two drop the last two, so "TQ==" decodes to the single byte
    // 0x4D.
    if (padding < 2) {
      out.push_back(static_cast<std::uint8_t>(group >> 8));
    }
    if (padding < 1) {
      out.push_back(static_cast<std::uint8_t>(group));
    }
  }
  return out;
}

std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view line) {
  const auto blob = DecodeBase64(TrimBlanks(line));
  // The size check comes first so that KindOf never reads past a short blob.
  if (!blob || blob->size() != kPublicKeyBlobSize || KindOf(*blob) != MinisignKind::kPlain) {
    return std::nullopt;  // a public key always names the plain algorithm
  }
  MinisignPublicKey key;
  CopyBytes(key.keyId, *blob, kAlgorithmSize);
  CopyBytes(key.key, *blob, kAlgorithmSize + kMinisignKeyIdSize);
  return key;
}

std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text) {
  if (text.size() > kMaxMinisignFileSize) {
    return std::nullopt;
  }
  const auto untrusted = NextLine(text);
  const auto signatureLine = NextLine(text);
  const auto trusted = NextLine(text);
  const auto globalLine = NextLine(text);
  // Because NextLine returns nullopt only once the text is exhausted, a present fourth line means
  // the first three are present too, so dereferencing them is sound. Any non-blank text after the
  // fourth line rejects the file.
  if (!globalLine || !untrusted->starts_with(kUntrustedPrefix) ||
      !trusted->starts_with(kTrustedPrefix) || !TrimBlanks(text).empty()) {
    return std::nullopt;
  }
  // The signature lines are not trimmed; '\r' has already been removed, but any other trailing
  // blank makes the length not a multiple of 4, so decoding fails.
  const auto blob = DecodeBase64(*signatureLine);
  const auto global = DecodeBase64(*globalLine);
  if (!blob || blob->size() != kSignatureBlobSize || !global ||
      global->size() != kMinisignSignatureSize) {
    return std::nullopt;
  }
  const auto kind = KindOf(*blob);
  if (!kind) {
    return std::nullopt;
  }
  MinisignSignature signature;
  signature.kind = *kind;
  CopyBytes(signature.keyId, *blob, kAlgorithmSize);
  CopyBytes(signature.signature, *blob, kAlgorithmSize + kMinisignKeyIdSize);
  signature.trustedComment = std::string(trusted->substr(kTrustedPrefix.size()));
  CopyBytes(signature.globalSignature, *global, 0);
  return signature;
}

std::string MinisignKeyIdText(const MinisignKeyId& keyId) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Walking from the last byte gives the little-endian reading: the bytes 01 02 … 08 print as
  // "0807060504030201".
  for (auto byte = keyId.rbegin(); byte != keyId.rend(); ++byte) {
    text += kDigits[*byte >> 4];
    text += kDigits[*byte & 0x0F];
  }
  return text;
}

}  // namespace kv::update
