// The update's private cache folder and download file, and the cache
// clearing's tree walk, on Windows: reparse points are refused or removed as
// links, never followed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/FolderTree.h"
#include "platform/PrivateFile.h"
#include "tests/win32/WinTestSupport.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// MakePrivateFolder returns 0 when it makes the folder with its missing parents, and also when the
// folder already exists. It returns ENOTDIR for a plain file, which keeps its bytes, and for a
// junction, so a reparse point is never taken as the folder.
TEST(WinPrivateFolder, MadeWithItsParentsAndNeverALinkOrAFile) {
  TempFolder scratch;
  const fs::path cache = scratch / "local" / "cache";
  EXPECT_EQ(platform::MakePrivateFolder(cache), 0);
  EXPECT_TRUE(fs::is_directory(cache));
  EXPECT_EQ(platform::MakePrivateFolder(cache), 0) << "an existing folder is fine";

  WriteTestFile(scratch / "file", "x");
  EXPECT_EQ(platform::MakePrivateFolder(scratch / "file"), ENOTDIR);
  EXPECT_EQ(ReadTestFile(scratch / "file"), "x");

  fs::create_directory(scratch / "elsewhere");
  // MakeJunction comes from the test support. If it fails, the junction case is skipped, not
  // failed.
  if (!MakeJunction(scratch / "junction", scratch / "elsewhere")) {
    GTEST_SKIP() << "this system makes no junctions";
  }
  EXPECT_EQ(platform::MakePrivateFolder(scratch / "junction"), ENOTDIR);
}

// Open returns 0 or an errno value. InitialSize gives the bytes already present so a download can
// resume. Write and Close return 0 on success, and IsOpen turns false after Close.
TEST(WinPrivateFileWriter, CreatesAppendsAndRefusesWhatIsNotPlainlyOurs) {
  TempFolder scratch;
  const fs::path file = scratch / "q7kovrtmp.exe";
  {
    platform::PrivateFileWriter writer;
    ASSERT_EQ(writer.Open(file), 0);
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.InitialSize(), 0);
    EXPECT_EQ(writer.Write("first part "), 0);
    EXPECT_EQ(writer.Close(), 0);
    EXPECT_FALSE(writer.IsOpen());
  }
  {
    // A file left by an earlier attempt is continued, never overwritten.
    platform::PrivateFileWriter writer;
    ASSERT_EQ(writer.Open(file), 0);
    // 11 is the length of "first part ", so the second Open kept the earlier bytes and positioned
    // writes after them instead of truncating.
    EXPECT_EQ(writer.InitialSize(), 11);
    EXPECT_EQ(writer.Write(std::string(100000, 'z')), 0);
  }  // closed by the holder
  EXPECT_EQ(ReadTestFile(file), "first part " + std::string(100000, 'z'));

  // A second name for the file: refused, both names keep their bytes.
  WriteTestFile(scratch / "user.dat", "user data");
  // The hard link gives user.dat a second name. Opening that name is refused with EEXIST, even
  // though it is a regular file, and user.dat is read back afterwards to show nothing was written
  // through it.
  ASSERT_TRUE(
      ::CreateHardLinkW((scratch / "linked.exe").c_str(), (scratch / "user.dat").c_str(), nullptr));
  // A folder at the file's place, and a place whose folder is missing.
  fs::create_directory(scratch / "folder.exe");
  struct Case {
    fs::path target;
    int error;
  };
  // A negative error in the table means any nonzero result is accepted, because the code for a
  // folder at the file's place differs between systems.
  const Case cases[] = {
      {scratch / "linked.exe", EEXIST},
      {scratch / "folder.exe", -1},  // refused, the number differs by system
      {scratch / "missing" / "file.exe", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    platform::PrivateFileWriter writer;
    const int error = writer.Open(c.target);
    if (c.error < 0) {
      EXPECT_NE(error, 0);
    } else {
      EXPECT_EQ(error, c.error);
    }
    // After any failed Open the writer holds nothing open.
    EXPECT_FALSE(writer.IsOpen());
  }
  EXPECT_EQ(ReadTestFile(scratch / "user.dat"), "user data");
  EXPECT_TRUE(fs::is_directory(scratch / "folder.exe"));

  // A symbolic link at the file's place is refused as a link.
  const fs::path link = scratch / "symlink.exe";
  // Skipped both when creation fails and when the created link is not seen as one by the file API.
  if (!::CreateSymbolicLinkW(link.c_str(), (scratch / "user.dat").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      !fs::is_symlink(link)) {
    GTEST_SKIP() << "this system makes no symbolic links the file API sees";
  }
  platform::PrivateFileWriter writer;
  // A symbolic link is refused with ELOOP, and its target keeps its bytes.
  EXPECT_EQ(writer.Open(link), ELOOP);
  EXPECT_EQ(ReadTestFile(scratch / "user.dat"), "user data");
}

// Records the callbacks EmptyFolderTree makes. How builds a TreeEmptying whose keep predicate
// spares the names in the given set and whose refuse hook returns EPERM for the one given file
// name. Its entering and removed hooks append to this Walk's lists.
struct Walk {
  std::vector<fs::path> entered;
  std::multiset<std::pair<std::string, int>> removed;
  platform::TreeEmptying How(const std::set<std::string>& keep, const std::string& refuse) {
    platform::TreeEmptying how;
    how.keep = [keep](std::string_view name) { return keep.count(std::string(name)) != 0; };
    // The hooks capture this, so the Walk must outlive every call that uses the returned
    // TreeEmptying.
    how.entering = [this](const fs::path& folder) { entered.push_back(folder); };
    // Returning 0 lets the entry go; a nonzero errno value refuses it and is reported back through
    // removed.
    how.refuse = [refuse](const fs::path& entry) { return entry.filename() == refuse ? EPERM : 0; };
    // Each reported entry comes with its outcome: 0 for removed, otherwise an errno value. A
    // multiset keeps repeated names.
    how.removed = [this](std::string_view name, int error) {
      removed.emplace(std::string(name), error);
    };
    return how;
  }
};

// Lists every entry under folder as a relative path with forward slashes. By default the iterator
// does not descend through directory links.
std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return names;
}

// Kept names are spared at any depth, whether file or folder, with a kept folder's contents. The
// refused file and the read-only file (EACCES) stay. sub stays because it still holds kept
// entries, and deep goes. Only non-folder entries and the junction are reported as removed, and
// neither the kept folder nor the junction is entered.
TEST(WinFolderTree, EmptiesTheTreeKeepsWhatItIsToldAndNeverFollowsAJunction) {
  TempFolder scratch;
  const fs::path top = scratch / "cache";
  const fs::path outside = scratch / "outside";
  fs::create_directories(top / "sub" / "deep");
  fs::create_directories(top / "sub" / "keep.me");
  fs::create_directories(outside);
  WriteTestFile(outside / "precious.txt", "user data");
  WriteTestFile(top / "a.txt", "a");
  WriteTestFile(top / "keep.me", "kept at the top");
  WriteTestFile(top / "refused.txt", "r");
  WriteTestFile(top / "sub" / "b.txt", "b");
  WriteTestFile(top / "sub" / "keep.me" / "c.txt", "kept with its folder");
  WriteTestFile(top / "sub" / "deep" / "d.txt", "d");
  WriteTestFile(top / "read-only.txt", "ro");
  ::SetFileAttributesW((top / "read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // second-name.txt is a second name for the outside file. Removing it deletes only that name,
  // which the checks on precious.txt confirm.
  ASSERT_TRUE(::CreateHardLinkW((top / "second-name.txt").c_str(),
                                (outside / "precious.txt").c_str(), nullptr));
  // Junction creation may fail. Its result decides whether "junction" is expected among the
  // removed entries.
  const bool junction = MakeJunction(top / "sub" / "junction", outside);

  Walk walk;
  // The walk returns true even though two entries could not be removed.
  EXPECT_TRUE(platform::EmptyFolderTree(top, walk.How({"keep.me"}, "refused.txt")));
  ::SetFileAttributesW((top / "read-only.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_EQ(Names(top), (std::set<std::string>{"keep.me", "read-only.txt", "refused.txt", "sub",
                                               "sub/keep.me", "sub/keep.me/c.txt"}));
  EXPECT_EQ(Names(outside), (std::set<std::string>{"precious.txt"}));
  EXPECT_EQ(ReadTestFile(outside / "precious.txt"), "user data");
  std::multiset<std::pair<std::string, int>> removed = {{"a.txt", 0},
                                                        {"b.txt", 0},
                                                        {"d.txt", 0},
                                                        {"refused.txt", EPERM},
                                                        {"read-only.txt", EACCES},
                                                        {"second-name.txt", 0}};
  if (junction) {
    removed.emplace("junction", 0);
  }
  EXPECT_EQ(walk.removed, removed);
  // Sorted first because the order in which folders are entered is not fixed.
  std::sort(walk.entered.begin(), walk.entered.end());
  EXPECT_EQ(walk.entered, (std::vector<fs::path>{top, top / "sub", top / "sub" / "deep"}));
}

// For a plain file, a missing path or a junction, EmptyFolderTree returns false without calling
// any hook. The junction's target keeps its contents.
TEST(WinFolderTree, WhatIsNoFolderIsLeftAlone) {
  TempFolder scratch;
  fs::create_directory(scratch / "outside");
  WriteTestFile(scratch / "outside" / "precious.txt", "user data");
  WriteTestFile(scratch / "file", "x");
  std::vector<fs::path> places = {scratch / "file", scratch / "missing"};
  if (MakeJunction(scratch / "junction", scratch / "outside")) {
    places.push_back(scratch / "junction");
  }
  for (const fs::path& place : places) {
    SCOPED_TRACE(place.string());
    Walk walk;
    EXPECT_FALSE(platform::EmptyFolderTree(place, walk.How({}, "")));
    EXPECT_TRUE(walk.entered.empty());
    EXPECT_TRUE(walk.removed.empty());
  }
  EXPECT_EQ(ReadTestFile(scratch / "outside" / "precious.txt"), "user data");
  EXPECT_EQ(ReadTestFile(scratch / "file"), "x");
}

}  // namespace
}  // namespace kv::test
