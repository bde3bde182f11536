// The Windows build has no libsodium yet, so it is configured without an
// update key and never asks for a signature check. Should it ever be asked,
// nothing verifies: a download is refused rather than trusted unchecked.

#include "update/SignatureCheck.h"

namespace kv::update {

SignatureVerdict VerifyMinisign(const MinisignPublicKey&, const MinisignSignature&,
                                std::string_view) {
  return SignatureVerdict::kUnreadable;
}

SignatureVerdict VerifyMinisignFile(const MinisignPublicKey&, const MinisignSignature&,
                                    const std::filesystem::path&) {
  return SignatureVerdict::kUnreadable;
}

}  // namespace kv::update
