#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>

#include "app/FileUtil.h"
#include "app/Md5.h"
#include "app/Md5Worker.h"
#include "tests/support/Md5Vectors.h"
#include "tests/support/TempFolder.h"

namespace {

using kv::app::Md5;
using kv::app::Md5Worker;

std::string Md5Of(const std::string& bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.FinishHex();
}

TEST(Md5, TheReferenceSuite) {
  for (const auto& c : kv::test::Md5Vectors()) {
    EXPECT_EQ(Md5Of(c.input), c.digest) << c.input.size() << " bytes";
  }
}

// The digest must not depend on how the bytes are cut into pieces, around the
// 64-byte block and the 56-byte padding edge above all, nor on whether it is
// computed here or on the worker's thread (whose blocks of 256 KiB are filled
// across pieces); it must agree with the digest read back from a file of the
// same bytes.
TEST(Md5, PiecesOfAnySizeGiveTheDigestOfTheWholeFile) {
  std::mt19937 random(20261213);
  const kv::test::TempFolder folder;
  for (std::size_t size :
       std::initializer_list<std::size_t>{0, 55, 56, 57, 63, 64, 65, 119, 120, 128, 100000,
                                          Md5Worker::kBlockSize, Md5Worker::kBlockSize * 11 + 5}) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
      byte = static_cast<char>(random());
    }
    const auto file = folder / "bytes";
    kv::test::WriteTestFile(file, bytes);
    std::string expected;
    ASSERT_TRUE(kv::app::GetFileMd5(file.string(), expected));
    EXPECT_EQ(Md5Of(bytes), expected) << size;
    for (std::size_t piece : {1u, 3u, 55u, 64u, 1000u, 16384u}) {
      Md5 md5;
      for (std::size_t at = 0; at < size; at += piece) {
        md5.Update(std::string_view(bytes).substr(at, piece));
      }
      EXPECT_EQ(md5.FinishHex(), expected) << size << " in pieces of " << piece;
      Md5Worker worker;
      for (std::size_t at = 0; at < size; at += piece) {
        worker.Update(std::string_view(bytes).substr(at, piece));
      }
      EXPECT_EQ(worker.FinishHex(), expected) << size << " on the worker, in pieces of " << piece;
    }
  }
}

}  // namespace
