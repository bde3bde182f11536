#pragma once
// Verification of a minisign signature with libsodium, as `minisign -V` does:
// the key ids must match, the signature must cover the file (or, for the
// prehashed kind, its BLAKE2b-512 digest), and the global signature must cover
// the signature and the trusted comment.

#include <filesystem>
#include <string_view>

#include "update/Minisign.h"

namespace kv::update {

enum class SignatureVerdict {
  kValid,
  kOtherKey,         // the signature names another key id
  kFileMismatch,     // the signature does not cover these bytes
  kCommentMismatch,  // the global signature does not cover the trusted comment
  kUnreadable,       // the file could not be read
};

SignatureVerdict VerifyMinisign(const MinisignPublicKey& key, const MinisignSignature& signature,
                                std::string_view content);
SignatureVerdict VerifyMinisignFile(const MinisignPublicKey& key,
                                    const MinisignSignature& signature,
                                    const std::filesystem::path& file);

// A short English text for the run log.
std::string_view VerdictText(SignatureVerdict verdict);

}  // namespace kv::update
