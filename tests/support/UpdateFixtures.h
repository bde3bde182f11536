#pragma once
// Fixtures of the update tests: builds with a version record newer or older
// than the unit tests' own (1.0.0.0), and a minisign key pair made in the test
// that writes public key lines and signature files as `minisign` does.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kv::test {

// The bytes of a program whose version record is newer (KORVANE_NEXT_VERSION)
// or older ("0.9.9.9") than the unit tests', followed by `tail` bytes of a
// simple sequence, so that a download spans several body pieces.
inline std::string VersionedBuild(bool newer, std::size_t tail) {
  std::ifstream in(newer ? KORVANE_NEWER_BUILD : KORVANE_OLDER_BUILD, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (std::size_t i = 0; i < tail; ++i) {
    bytes += static_cast<char>((i * 7919 + i / 251) & 0xFF);
  }
  return bytes;
}

inline std::string Base64(const std::vector<std::uint8_t>& bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

class MinisignTestKey {
 public:
  enum class Kind { kPlain, kPrehashed };

  MinisignTestKey() {
    if (sodium_init() < 0) {
      throw std::runtime_error("libsodium cannot start");
    }
    crypto_sign_keypair(public_.data(), secret_.data());
    randombytes_buf(keyId_.data(), keyId_.size());
  }

  const std::array<std::uint8_t, 8>& keyId() const { return keyId_; }
  void SetKeyId(const std::array<std::uint8_t, 8>& keyId) { keyId_ = keyId; }

  // The second line of a .pub file.
  std::string PublicKeyLine() const {
    std::vector<std::uint8_t> blob{'E', 'd'};
    blob.insert(blob.end(), keyId_.begin(), keyId_.end());
    blob.insert(blob.end(), public_.begin(), public_.end());
    return Base64(blob);
  }

  // A .minisig file for `content`.
  std::string Sign(std::string_view content, Kind kind = Kind::kPrehashed,
                   const std::string& trustedComment = "timestamp:1765500000") const {
    std::vector<std::uint8_t> message(content.begin(), content.end());
    if (kind == Kind::kPrehashed) {
      message.assign(crypto_generichash_BYTES_MAX, 0);
      crypto_generichash(message.data(), message.size(),
                         reinterpret_cast<const std::uint8_t*>(content.data()), content.size(),
                         nullptr, 0);
    }
    std::array<std::uint8_t, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret_.data());
    std::vector<std::uint8_t> blob{
        'E', kind == Kind::kPrehashed ? std::uint8_t{'D'} : std::uint8_t{'d'}};
    blob.insert(blob.end(), keyId_.begin(), keyId_.end());
    blob.insert(blob.end(), signature.begin(), signature.end());

    std::vector<std::uint8_t> global(signature.begin(), signature.end());
    global.insert(global.end(), trustedComment.begin(), trustedComment.end());
    std::array<std::uint8_t, crypto_sign_BYTES> globalSignature{};
    crypto_sign_detached(globalSignature.data(), nullptr, global.data(), global.size(),
                         secret_.data());
    return "untrusted comment: signature from minisign secret key\n" + Base64(blob) +
           "\ntrusted comment: " + trustedComment + "\n" +
           Base64({globalSignature.begin(), globalSignature.end()}) + "\n";
  }

 private:
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_{};
  std::array<std::uint8_t, 8> keyId_{};
};

}  // namespace kv::test
