#pragma once
// Reader of minisign's text formats: the public key line and the signature
// file. Pure parsing, no cryptography: the result says which key made the
// signature, of which kind it is, and holds the bytes a verifier needs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::update {

inline constexpr std::size_t kMinisignKeyIdSize = 8;
inline constexpr std::size_t kMinisignPublicKeySize = 32;
inline constexpr std::size_t kMinisignSignatureSize = 64;
// The longest signature file read; minisign's own files are about 300 bytes.
inline constexpr std::size_t kMaxMinisignFileSize = 4096;

using MinisignKeyId = std::array<std::uint8_t, kMinisignKeyIdSize>;
using MinisignBytes64 = std::array<std::uint8_t, kMinisignSignatureSize>;

struct MinisignPublicKey {
  MinisignKeyId keyId{};
  std::array<std::uint8_t, kMinisignPublicKeySize> key{};
};

enum class MinisignKind {
  kPlain,      // "Ed": Ed25519 over the file itself
  kPrehashed,  // "ED": Ed25519 over the file's BLAKE2b-512 digest (minisign's default)
};

struct MinisignSignature {
  MinisignKind kind = MinisignKind::kPrehashed;
  MinisignKeyId keyId{};
  MinisignBytes64 signature{};
  // The text after "trusted comment: ", without the line end.
  std::string trustedComment;
  // Ed25519 over signature + trustedComment.
  MinisignBytes64 globalSignature{};
};

// Standard base64 with padding, nothing else (no blanks, no line breaks);
// nullopt for anything that is not exactly that.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

// The base64 line of a minisign public key ("RW..."), as the second line of a
// `minisign -G` .pub file holds it; blanks and a line end around it are allowed.
std::optional<MinisignPublicKey> ParseMinisignPublicKey(std::string_view line);

// A .minisig file: "untrusted comment: " line, base64 signature line (kind,
// key id, signature), "trusted comment: " line, base64 global signature line.
// Lines end with "\n" or "\r\n"; only blank lines may follow the fourth.
std::optional<MinisignSignature> ParseMinisignSignature(std::string_view text);

// The key id as minisign prints it: 16 upper-case hexadecimal digits, the
// bytes read as a little-endian number.
std::string MinisignKeyIdText(const MinisignKeyId& keyId);

}  // namespace kv::update
