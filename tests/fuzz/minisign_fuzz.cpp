// Feeds arbitrary bytes to the minisign reader, as a signature file and as a
// public key line, and checks each signature it accepts against a fixed key.
// Besides crashes and hangs it catches: a signature that verifies although its
// key id is not the key's, one that verifies for another key id of the same
// key, for other bytes, or with its trusted comment changed; and a reader
// that accepts a trusted comment spanning lines.

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/FuzzSupport.h"
#include "update/Minisign.h"
#include "update/SignatureCheck.h"

namespace {

using kv::update::SignatureVerdict;

using kv::fuzz::Check;

// The key the seeds are signed with (tests/fuzz/make_minisign_seeds.py makes
// the same pair from the same seed).
constexpr char kContent[] = "korvane fuzz content\n";

const kv::update::MinisignPublicKey& FuzzKey() {
  static const kv::update::MinisignPublicKey key = [] {
    Check(sodium_init() >= 0);
    unsigned char seed[crypto_sign_SEEDBYTES];
    for (std::size_t i = 0; i < sizeof seed; ++i) {
      seed[i] = static_cast<unsigned char>(i * 3 + 1);
    }
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    kv::update::MinisignPublicKey made;
    crypto_sign_seed_keypair(made.key.data(), secret, seed);
    for (std::size_t i = 0; i < made.keyId.size(); ++i) {
      made.keyId[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    return made;
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto& key = FuzzKey();

  if (const auto line = kv::update::ParseMinisignPublicKey(text)) {
    Check(kv::update::MinisignKeyIdText(line->keyId).size() == 16);
  }

  const auto signature = kv::update::ParseMinisignSignature(text);
  if (!signature) {
    return 0;
  }
  Check(signature->trustedComment.find('\n') == std::string::npos);
  Check(size <= kv::update::kMaxMinisignFileSize);

  const SignatureVerdict verdict = kv::update::VerifyMinisign(key, *signature, kContent);
  if (signature->keyId != key.keyId) {
    Check(verdict == SignatureVerdict::kOtherKey);
  }
  if (verdict != SignatureVerdict::kValid) {
    return 0;
  }
  // A valid signature holds for exactly this key id, these bytes and this comment.
  auto otherId = key;
  otherId.keyId[size % otherId.keyId.size()] ^= 1;
  Check(kv::update::VerifyMinisign(otherId, *signature, kContent) == SignatureVerdict::kOtherKey);
  Check(kv::update::VerifyMinisign(key, *signature, "korvane fuzz content") !=
        SignatureVerdict::kValid);
  auto changed = *signature;
  changed.trustedComment += ' ';
  Check(kv::update::VerifyMinisign(key, changed, kContent) == SignatureVerdict::kCommentMismatch);
  return 0;
}
