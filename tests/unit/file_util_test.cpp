/*
 * Checks two file helpers against real files in a temporary folder. GetFileMd5 must append the
 * lowercase hex MD5 of a file's bytes to the given text and report success. IsFolderEmpty must
 * call a path empty unless it can list at least one entry in it. Each test builds its own folder,
 * so no test depends on another's files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/FileUtil.h"
#include "tests/support/Md5Vectors.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using kv::app::GetFileMd5;
using kv::app::IsFolderEmpty;
using kv::test::TempFolder;
using kv::test::WriteTestFile;

TEST(FileMd5, KnownDigests) {
  TempFolder folder;
  for (const auto& c : kv::test::Md5Vectors()) {
    // The same file is rewritten for each vector, so each digest covers only that vector's bytes;
    // the failure messages name the input by its size.
    WriteTestFile(folder / "file", c.input);
    std::string digest;
    EXPECT_TRUE(GetFileMd5((folder / "file").string(), digest)) << c.input.size();
    EXPECT_EQ(digest, c.digest) << "content of " << c.input.size() << " bytes";
  }
}

TEST(FileMd5, AppendsToTheGivenText) {
  TempFolder folder;
  WriteTestFile(folder / "file", "abc");
  // The prefix must survive because the digest is appended to the text, not assigned to it.
  std::string digest = "md5=";
  EXPECT_TRUE(GetFileMd5((folder / "file").string(), digest));
  EXPECT_EQ(digest, "md5=900150983cd24fb0d6963f7d28e17f72");
}

TEST(FileMd5, UnreadableInputFailsAndLeavesTheTextAlone) {
  TempFolder folder;
  fs::create_directory(folder / "folder");
  WriteTestFile(folder / "file", "x");
  // A missing file, a path through a missing folder, a folder, a path through a regular file and
  // an empty path must all fail without touching the text.
  const fs::path cases[] = {folder / "absent", folder / "absent/deeper", folder / "folder",
                            folder / "file/below-a-file", ""};
  for (const fs::path& path : cases) {
    std::string digest = "kept";
    EXPECT_FALSE(GetFileMd5(path.string(), digest)) << path;
    EXPECT_EQ(digest, "kept") << path;
  }
}

TEST(FolderEmpty, OnlyAFolderWithoutEntriesIsEmpty) {
  struct Case {
    const char* name;
    const char* path;
    bool empty;
  } const cases[] = {
      {"empty folder", "empty", true},
      {"missing folder", "absent", true},
      {"below a missing folder", "absent/deeper", true},
      {"a file cannot be listed", "file", true},
      {"holding only an empty sub-folder", "parent", false},
      {"holding a file", "with-file", false},
      {"holding only a hidden file", "with-hidden", false},
      {"holding only a dangling link", "with-link", false},
      {"trailing separator", "parent/", false},
  };
  TempFolder folder;
  fs::create_directories(folder / "empty");
  fs::create_directories(folder / "parent/child");
  fs::create_directories(folder / "with-file");
  WriteTestFile(folder / "with-file/a", "");
  fs::create_directories(folder / "with-hidden");
  WriteTestFile(folder / "with-hidden/.a", "");
  fs::create_directories(folder / "with-link");
  // The link's target does not exist, so the entry itself, not what it points to, must keep the
  // folder from counting as empty.
  fs::create_symlink("nowhere", folder / "with-link/link");
  WriteTestFile(folder / "file", "x");
  for (const Case& c : cases) {
    // Paths are joined as text so that the trailing separator case reaches the helper unchanged.
    EXPECT_EQ(IsFolderEmpty(folder.path().string() + "/" + c.path), c.empty) << c.name;
  }
}

}  // namespace
