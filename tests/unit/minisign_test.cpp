// The minisign reader and the signature check: formats as `minisign` writes
// them, every way a key line or a signature file can be damaged, and every
// way a signature can fail to cover the bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/UpdateFixtures.h"
#include "tests/support/UpdateSandbox.h"
#include "update/Minisign.h"
#include "update/SignatureCheck.h"
#include "update/UpdateSupport.h"
#include "update/VersionOrder.h"

namespace {

namespace fs = std::filesystem;
using kv::test::MinisignTestKey;
using kv::update::MinisignKind;
using kv::update::ParseMinisignPublicKey;
using kv::update::ParseMinisignSignature;
using kv::update::SignatureVerdict;
using kv::update::VerifyMinisign;

// A throw-away key and two signatures of the file "hello\n" written by
// minisign 0.11 (`minisign -G -W`, `minisign -S` and `minisign -S -l`): the
// reader and the check must take minisign's own output.
constexpr char kToolKey[] = "RWRn7FGi4V1zaRuEQ7+olMjbpsUP4gO56LV79MJ6mjzDb6+HaDpKIbnh";
constexpr char kToolKeyId[] = "69735DE1A251EC67";
constexpr char kToolPrehashed[] =
    "untrusted comment: signature from minisign secret key\n"
    "RURn7FGi4V1zaeI8LMSZgEMztjpeRbiq2BQNYMttIJwKInLRDy9BRWXlti69tQWpsILM7rbLGcSAge8Hq+M9NGRDphYf"
    "9LwDWAs=\n"
    "trusted comment: timestamp:1797115712\tfile:hello\thashed\n"
    "b3EuxT7d4r/ZZ79BCluJV2I5Vi9dYfmPwwgMW5klnaStKzecFfeb+tFhrzIcPzLtS1gD/6ZjQRAYtmW8+gRJCQ==\n";
constexpr char kToolPlain[] =
    "untrusted comment: signature from minisign secret key\n"
    "RWRn7FGi4V1zaRWkNqQBSQVoQ+Bm9M2Cbxgv42Y6B7coec/Xlr0uKEPyU4o5EoEI5+9nK+9JAPCSjOQe+5kFwVphMLQy"
    "1K89ygo=\n"
    "trusted comment: timestamp:1797115714\tfile:hello\n"
    "qAQWiF8T2CmhZBkump+NLDjvKrUQFb2EyHbEb6p1hfEdccsAhqQUfvCx9mvy5nukvkTG0CSY32Z3FjcsbreRDQ==\n";

TEST(MinisignReaderTest, MinisignToolOutput) {
  const auto key = ParseMinisignPublicKey(kToolKey);
  ASSERT_TRUE(key.has_value());
  for (const char* text : {kToolPrehashed, kToolPlain}) {
    const auto signature = ParseMinisignSignature(text);
    ASSERT_TRUE(signature.has_value()) << text;
    EXPECT_EQ(signature->keyId, key->keyId);
    EXPECT_EQ(signature->kind,
              text == kToolPlain ? MinisignKind::kPlain : MinisignKind::kPrehashed);
    EXPECT_EQ(VerifyMinisign(*key, *signature, "hello\n"), SignatureVerdict::kValid) << text;
    EXPECT_EQ(VerifyMinisign(*key, *signature, "hello"), SignatureVerdict::kFileMismatch) << text;
  }
}

TEST(MinisignReaderTest, PublicKeyLine) {
  const auto key = ParseMinisignPublicKey(kToolKey);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(kv::update::MinisignKeyIdText(key->keyId), kToolKeyId);
  EXPECT_TRUE(ParseMinisignPublicKey(std::string("  ") + kToolKey + "\r\n").has_value());

  const std::string good = kToolKey;
  const struct {
    const char* name;
    std::string line;
  } bad[] = {
      {"empty", ""},
      {"one character short", good.substr(0, good.size() - 1)},
      {"one group short", good.substr(0, good.size() - 4)},
      {"one group more", good + "AAAA"},
      {"a character outside base64", good.substr(0, 10) + "*" + good.substr(11)},
      {"a blank inside", good.substr(0, 10) + " " + good.substr(11)},
      {"padding inside", good.substr(0, 10) + "=" + good.substr(11)},
      {"the prehashed algorithm", "RU" + good.substr(2)},
      {"the whole .pub file", "untrusted comment: minisign public key\n" + good},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(ParseMinisignPublicKey(c.line).has_value()) << c.name;
  }
}

TEST(MinisignReaderTest, Base64) {
  const struct {
    const char* text;
    std::optional<std::string> bytes;
  } cases[] = {
      {"", ""},
      {"TQ==", "M"},
      {"TWE=", "Ma"},
      {"TWFu", "Man"},
      {"TWFuTQ==", "ManM"},
      {"TQ=", std::nullopt},
      {"T===", std::nullopt},
      {"TQ==TWFu", std::nullopt},
      {"TW=u", std::nullopt},
      {"TWF\n", std::nullopt},
      {"-_==", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decoded = kv::update::DecodeBase64(c.text);
    ASSERT_EQ(decoded.has_value(), c.bytes.has_value()) << c.text;
    if (decoded) {
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << c.text;
    }
  }
}

TEST(MinisignReaderTest, SignatureFile) {
  const MinisignTestKey key;
  const std::string file = key.Sign("content", MinisignTestKey::Kind::kPrehashed, "a comment");
  const auto signature = ParseMinisignSignature(file);
  ASSERT_TRUE(signature.has_value());
  EXPECT_EQ(signature->kind, MinisignKind::kPrehashed);
  EXPECT_EQ(signature->keyId, key.keyId());
  EXPECT_EQ(signature->trustedComment, "a comment");
  const auto plain = ParseMinisignSignature(key.Sign("content", MinisignTestKey::Kind::kPlain));
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->kind, MinisignKind::kPlain);

  // Line by line: 0 untrusted comment, 1 signature, 2 trusted comment, 3 global signature.
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find('\n', at);
    lines.push_back(file.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u);
  auto join = [](const std::vector<std::string>& parts, const std::string& end) {
    std::string text;
    for (const auto& part : parts) {
      text += part + end;
    }
    return text;
  };
  auto with = [&](std::size_t index, const std::string& line) {
    std::vector<std::string> changed = lines;
    changed[index] = line;
    return join(changed, "\n");
  };
  const std::string sig = lines[1];
  const struct {
    const char* name;
    std::string text;
    bool valid;
  } cases[] = {
      {"CR LF line ends", join(lines, "\r\n"), true},
      {"no final line end", file.substr(0, file.size() - 1), true},
      {"blank lines after", file + "\n\n", true},
      {"empty trusted comment", with(2, "trusted comment: "), true},
      {"empty", "", false},
      {"three lines", join({lines[0], lines[1], lines[2]}, "\n"), false},
      {"text after the fourth line", file + "more\n", false},
      {"no untrusted comment prefix", with(0, "comment: x"), false},
      {"no trusted comment prefix", with(2, "trusted: x"), false},
      {"unknown algorithm", with(1, "RX" + sig.substr(2)), false},
      {"signature line one group short", with(1, sig.substr(0, sig.size() - 4)), false},
      {"signature line one group long", with(1, sig + "AAAA"), false},
      {"signature line not base64", with(1, sig.substr(0, 20) + "!" + sig.substr(21)), false},
      {"global signature one group short", with(3, lines[3].substr(4)), false},
      {"global signature missing", with(3, ""), false},
      {"too long", with(2, "trusted comment: " + std::string(4096, 'c')), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseMinisignSignature(c.text).has_value(), c.valid) << c.name;
  }
}

TEST(MinisignVerifyTest, EveryChangeFailsTheCheck) {
  const MinisignTestKey key;
  const MinisignTestKey other;
  MinisignTestKey sameIdOtherKey;
  sameIdOtherKey.SetKeyId(key.keyId());
  const auto publicKey = ParseMinisignPublicKey(key.PublicKeyLine());
  ASSERT_TRUE(publicKey.has_value());
  const std::string content = "the new launcher\n" + std::string(1000, '\x7f');

  for (const auto kind : {MinisignTestKey::Kind::kPrehashed, MinisignTestKey::Kind::kPlain}) {
    const bool prehashed = kind == MinisignTestKey::Kind::kPrehashed;
    SCOPED_TRACE(prehashed ? "prehashed" : "plain");
    auto signature = [&](const MinisignTestKey& signer) {
      return *ParseMinisignSignature(signer.Sign(content, kind));
    };
    auto changed = [&](auto change) {
      auto s = signature(key);
      change(s);
      return s;
    };
    const struct {
      const char* name;
      kv::update::MinisignSignature signature;
      std::string content;
      SignatureVerdict verdict;
    } cases[] = {
        {"as signed", signature(key), content, SignatureVerdict::kValid},
        {"one byte of the file changed", signature(key), content.substr(1) + "x",
         SignatureVerdict::kFileMismatch},
        {"the file one byte longer", signature(key), content + '\0',
         SignatureVerdict::kFileMismatch},
        {"signed by another key", signature(other), content, SignatureVerdict::kOtherKey},
        {"another key with the same key id", signature(sameIdOtherKey), content,
         SignatureVerdict::kFileMismatch},
        {"trusted comment changed", changed([](auto& s) { s.trustedComment += " file:other"; }),
         content, SignatureVerdict::kCommentMismatch},
        {"global signature changed", changed([](auto& s) { s.globalSignature[5] ^= 1; }), content,
         SignatureVerdict::kCommentMismatch},
        {"kind changed", changed([&](auto& s) {
           s.kind = prehashed ? MinisignKind::kPlain : MinisignKind::kPrehashed;
         }),
         content, SignatureVerdict::kFileMismatch},
        {"signature changed", changed([](auto& s) { s.signature[0] ^= 0x80; }), content,
         SignatureVerdict::kFileMismatch},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(VerifyMinisign(*publicKey, c.signature, c.content), c.verdict) << c.name;
    }

    // The file form reads the same bytes in pieces.
    const fs::path file = kv::test::UpdateSandboxDataHome() / "signed-file";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content << std::string(200000, 'z');
    const auto big = *ParseMinisignSignature(key.Sign(content + std::string(200000, 'z'), kind));
    EXPECT_EQ(kv::update::VerifyMinisignFile(*publicKey, big, file), SignatureVerdict::kValid);
    EXPECT_EQ(kv::update::VerifyMinisignFile(*publicKey, big, file.string() + "-missing"),
              SignatureVerdict::kUnreadable);
    fs::remove(file);
  }
}

TEST(UpdateSupportTest, SignatureUrl) {
  const struct {
    const char* url;
    const char* signature;
  } cases[] = {
      {"http://h/k", "http://h/k.minisig"},
      {"https://h:8/a/b.exe?v=1&x=/y", "https://h:8/a/b.exe.minisig?v=1&x=/y"},
      {"http://h/a#frag", "http://h/a.minisig#frag"},
      {"http://h/a?q#f", "http://h/a.minisig?q#f"},
      {"http://h", "http://h.minisig"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kv::update::SignatureUrl(c.url), c.signature) << c.url;
  }
}

TEST(VersionOrderTest, ParseAndCompare) {
  using kv::update::ParseDottedVersion;
  const struct {
    const char* text;
    std::optional<std::vector<std::uint32_t>> parts;
  } parsed[] = {
      {"1.0.0.9", std::vector<std::uint32_t>{1, 0, 0, 9}},
      {"7", std::vector<std::uint32_t>{7}},
      {"4294967295.0", std::vector<std::uint32_t>{4294967295u, 0}},
      {"", std::nullopt},
      {"1..0", std::nullopt},
      {"1.0.", std::nullopt},
      {".1", std::nullopt},
      {"1.0.0.0.0", std::nullopt},
      {"1.0.0.a", std::nullopt},
      {"1.-1", std::nullopt},
      {" 1.0", std::nullopt},
      {"4294967296", std::nullopt},
      {"None VerSion Supprot", std::nullopt},
  };
  for (const auto& c : parsed) {
    EXPECT_EQ(ParseDottedVersion(c.text), c.parts) << c.text;
  }

  const struct {
    const char* candidate;
    const char* running;
    bool newer;
  } order[] = {
      {"1.0.0.9", "1.0.0.0", true},     {"1.0.0.0", "1.0.0.0", false},
      {"0.9.9.9", "1.0.0.0", false},    {"1.0.0.10", "1.0.0.9", true},
      {"1.0.0.9", "1.0.0.10", false},   {"2", "1.9.9.9", true},
      {"1.0", "1.0.0.0", false},        {"1.0.0.1", "1", true},
      {"10.0.0.0", "9.99.99.99", true},
  };
  for (const auto& c : order) {
    EXPECT_EQ(kv::update::IsNewerVersion(*ParseDottedVersion(c.candidate),
                                         *ParseDottedVersion(c.running)),
              c.newer)
        << c.candidate << " after " << c.running;
  }
}

}  // namespace
