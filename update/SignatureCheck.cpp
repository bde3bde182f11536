/*
 * Checks a parsed minisign signature against a public key using libsodium's Ed25519 and BLAKE2b.
 * Both entry points first compare key ids, then make sure libsodium is initialised, then hand the
 * signed bytes to VerifyPrepared. Those bytes are the content itself for the plain kind, or its
 * 64-byte digest for the prehashed kind. VerifyPrepared checks the file signature and then the
 * global signature over the trusted comment; both must pass for kValid.
 */
#include "update/SignatureCheck.h"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kv::update {

namespace {

using Digest = std::array<std::uint8_t, crypto_generichash_BYTES_MAX>;

bool SodiumReady() {
  // sodium_init returns 0, or 1 if it was already initialised, and -1 on failure. The
  // function-local static runs it only once, and a failure stays cached.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool VerifyDetached(const MinisignBytes64& signature, const std::uint8_t* message, std::size_t size,
                    const MinisignPublicKey& key) {
  // crypto_sign_verify_detached returns 0 only when the signature matches the message under this
  // key.
  return crypto_sign_verify_detached(signature.data(), message, size, key.key.data()) == 0;
}

// Everything after reading the signed bytes: `signed` is the file (plain
// kind) or its digest (prehashed kind).
SignatureVerdict VerifyPrepared(const MinisignPublicKey& key, const MinisignSignature& signature,
                                const std::uint8_t* message, std::size_t size) {
  // The file signature is checked first, so a tampered file reports kFileMismatch even if the
  // comment has also been changed.
  if (!VerifyDetached(signature.signature, message, size, key)) {
    return SignatureVerdict::kFileMismatch;
  }
  // The global message is the 64 signature bytes followed directly by the comment bytes, with no
  // separator or line end.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (!VerifyDetached(signature.globalSignature, global.data(), global.size(), key)) {
    return SignatureVerdict::kCommentMismatch;
  }
  return SignatureVerdict::kValid;
}

}  // namespace

SignatureVerdict VerifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                std::string_view content) {
  // The key id is compared before libsodium is touched, so a signature from another key reports
  // kOtherKey even when initialisation fails.
  if (signature.keyId != key.keyId) {
    return SignatureVerdict::kOtherKey;
  }
  if (!SodiumReady()) {
    return SignatureVerdict::kUnreadable;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
  if (signature.kind == MinisignKind::kPlain) {
    return VerifyPrepared(key, signature, bytes, content.size());
  }
  Digest digest{};
  // Unkeyed BLAKE2b with the maximum output length of 64 bytes, which must match the length the
  // streamed path below produces.
  crypto_generichash(digest.data(), digest.size(), bytes, content.size(), nullptr, 0);
  return VerifyPrepared(key, signature, digest.data(), digest.size());
}

SignatureVerdict VerifyMinisignFile(const MinisignPublicKey& key,
                                    const MinisignSignature& signature,
                                    const std::filesystem::path& file) {
  if (signature.keyId != key.keyId) {
    return SignatureVerdict::kOtherKey;
  }
  if (!SodiumReady()) {
    return SignatureVerdict::kUnreadable;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return SignatureVerdict::kUnreadable;
  }
  if (signature.kind == MinisignKind::kPlain) {
    // The plain kind signs the file itself, so it is held whole, as minisign does.
    const std::string content((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    if (in.bad()) {
      return SignatureVerdict::kUnreadable;
    }
    // This goes through VerifyMinisign again, which repeats the key id and initialisation checks
    // before verifying.
    return VerifyMinisign(key, signature, content);
  }
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> piece(64 * 1024);
  // A short final read sets failbit and ends the loop, but its gcount bytes are still hashed; at
  // end of file gcount is 0 and adds nothing.
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    crypto_generichash_update(&state, reinterpret_cast<const std::uint8_t*>(piece.data()),
                              static_cast<unsigned long long>(in.gcount()));
  }
  // End of file leaves failbit set, so only badbit marks a real read error.
  if (in.bad()) {
    return SignatureVerdict::kUnreadable;
  }
  Digest digest{};
  crypto_generichash_final(&state, digest.data(), digest.size());
  return VerifyPrepared(key, signature, digest.data(), digest.size());
}

}  // namespace kv::update
