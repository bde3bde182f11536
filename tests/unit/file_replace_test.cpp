/*
 * Tests ReplaceFileAtomically, which puts a copy of a source file at a target path and returns 0
 * or an errno value. Each case works in its own TempFolder and afterwards checks the target's
 * bytes and permission bits, and that the folder holds no names beyond those the test made, so no
 * temporary file is left on success or on failure. Further cases cover a target whose program is
 * running, a symbolic link at the target, a file copied onto itself and a target name near the
 * length limit.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Os.h"
#include "tests/support/TempFolder.h"

// The process environment, passed to posix_spawn so the child starts with the test's own
// variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using kv::platform::ReplaceFileAtomically;
using kv::test::FolderNames;
using kv::test::ReadTestFile;
using kv::test::TempFolder;
using kv::test::WriteTestFile;

mode_t PermissionBits(const fs::path& file) {
  struct stat status {};
  ::stat(file.c_str(), &status);
  // Masks the file-type bits away, keeping permission, set-id and sticky bits, for comparison with
  // octal modes such as 0755.
  return status.st_mode & 07777;
}

// Content longer than one copy piece, with every byte value.
std::string LargeContent() {
  std::string bytes(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 131) >> 3);
  }
  return bytes;
}

TEST(ReplaceFileAtomically, CopiesBytesAndPermissions) {
  struct Case {
    const char* name;
    std::string content;
    mode_t sourceMode;
    bool targetExists;
  } const cases[] = {
      {"new target, executable", "new launcher", 0755, false},
      {"existing target replaced", "new launcher", 0755, true},
      {"owner-only executable", "x", 0700, true},
      {"empty source", "", 0755, true},
      {"larger than one copy piece", LargeContent(), 0750, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const fs::path source = folder / "download.exe";
    const fs::path target = folder / "korvane";
    WriteTestFile(source, c.content);
    ::chmod(source.c_str(), c.sourceMode);
    if (c.targetExists) {
      WriteTestFile(target, "old launcher, longer than the new one to catch a missing truncation");
      ::chmod(target.c_str(), 0600);
    }
    EXPECT_EQ(ReplaceFileAtomically(source, target), 0) << c.name;
    // EXPECT_TRUE with == avoids printing both strings, over 3 MiB in one case, when they differ.
    EXPECT_TRUE(ReadTestFile(target) == c.content) << c.name;
    // The mode comes from the source: the old target's 0600 must give way to the source's mode.
    EXPECT_EQ(PermissionBits(target), c.sourceMode) << c.name;
    EXPECT_EQ(FolderNames(folder.path()), (std::set<std::string>{"download.exe", "korvane"}))
        << c.name << ": no temporary file may be left";
  }
}

TEST(ReplaceFileAtomically, FailuresReportErrnoAndLeaveNothingBehind) {
  struct Case {
    const char* name;
    const char* source;
    const char* target;
    int error;
  } const cases[] = {
      {"missing source", "absent.exe", "installed/korvane", ENOENT},
      {"target folder missing", "download.exe", "nowhere/korvane", ENOENT},
      {"target's parent is a file", "download.exe", "plain-file/korvane", ENOTDIR},
      {"target is a folder", "download.exe", "installed/occupied", EISDIR},
      {"target is a folder path", "download.exe", "installed/", ENOTDIR},
      {"source is a folder", "installed", "installed/korvane", EISDIR},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    WriteTestFile(folder / "download.exe", "new launcher");
    WriteTestFile(folder / "plain-file", "not a folder");
    fs::create_directories(folder / "installed/occupied/inside");
    WriteTestFile(folder / "installed/korvane", "old launcher");
    // Recorded before the call, so any entry a failed call creates or removes in the target folder
    // shows up.
    const auto before = FolderNames(folder / "installed");

    // A target ending in a slash names a folder path, which gives ENOTDIR even though installed
    // exists.
    const fs::path target = folder.path().string() + "/" + c.target;
    EXPECT_EQ(ReplaceFileAtomically(folder / c.source, target), c.error) << c.name;
    // Every failure leaves the old launcher's bytes in place.
    EXPECT_EQ(ReadTestFile(folder / "installed/korvane"), "old launcher") << c.name;
    EXPECT_EQ(FolderNames(folder / "installed"), before) << c.name;
    EXPECT_EQ(FolderNames(folder.path()),
              (std::set<std::string>{"download.exe", "installed", "plain-file"}))
        << c.name;
  }
}

TEST(ReplaceFileAtomically, EmptyTargetFails) {
  TempFolder folder;
  WriteTestFile(folder / "download.exe", "new launcher");
  // An empty target gives ENOENT, like a missing folder.
  EXPECT_EQ(ReplaceFileAtomically(folder / "download.exe", ""), ENOENT);
}

TEST(ReplaceFileAtomically, ReplacesAnExecutableThatIsRunning) {
  TempFolder folder;
  const fs::path target = folder / "korvane";
  fs::copy_file("/bin/sleep", target);
  ::chmod(target.c_str(), 0755);
  char program[] = "korvane";
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, target.c_str(), nullptr, nullptr, argv, environ), 0);
  // Writing into the file of a running program fails with ETXTBSY; wait until the
  // child really executes it, so that the replacement below meets that situation.
  for (int i = 0; i < 500; ++i) {
    std::error_code error;
    // Polls up to 500 times at 10 ms, about 5 s, until /proc shows the child running the target
    // file; if it never does, the test still goes on.
    if (fs::read_symlink("/proc/" + std::to_string(child) + "/exe", error) == target) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  WriteTestFile(folder / "download.exe", "new launcher");
  ::chmod((folder / "download.exe").c_str(), 0755);

  // Must return 0 and give the target the new bytes while the old program still runs.
  EXPECT_EQ(ReplaceFileAtomically(folder / "download.exe", target), 0);
  EXPECT_EQ(ReadTestFile(target), "new launcher");
  // Signal 0 only checks that the child still exists.
  EXPECT_EQ(::kill(child, 0), 0) << "the running old copy is untouched";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// A symbolic link at the target is an entry like any other: it is replaced
// by the new file, and whatever it points to, a file outside the folder
// above all, keeps every byte and its mode.
TEST(ReplaceFileAtomically, ReplacesALinkAtTheTargetNeverWhatItPointsTo) {
  struct Case {
    const char* name;
    const char* linkText;  // relative to the folder, or absolute under "outside"
    bool absolute;
  } const cases[] = {
      {"link to a file beside it", "notes.sh", false},
      {"link to a file in another folder", "outside/notes.sh", true},
      {"link through a parent step", "../outside/notes.sh", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path program = temp / "program";
    fs::create_directories(program);
    fs::create_directories(temp / "outside");
    // Only the first case points inside the program folder; the other two reach the same file
    // under outside.
    const fs::path pointed =
        std::string(c.linkText) == "notes.sh" ? program / "notes.sh" : temp / "outside/notes.sh";
    WriteTestFile(pointed, "#!/bin/sh\necho mine\n");
    ::chmod(pointed.c_str(), 0640);
    // The relative texts are read from the program folder, so ../outside/notes.sh also reaches
    // temp/outside/notes.sh.
    const fs::path linkText = c.absolute ? temp / c.linkText : fs::path(c.linkText);
    fs::create_symlink(linkText, program / "korvane");
    WriteTestFile(temp / "download.exe", "new launcher");
    ::chmod((temp / "download.exe").c_str(), 0755);

    EXPECT_EQ(ReplaceFileAtomically(temp / "download.exe", program / "korvane"), 0);
    // The link itself is gone, replaced by a plain file with the download's mode.
    EXPECT_FALSE(fs::is_symlink(program / "korvane"));
    EXPECT_EQ(ReadTestFile(program / "korvane"), "new launcher");
    EXPECT_EQ(PermissionBits(program / "korvane"), 0755u);
    EXPECT_EQ(ReadTestFile(pointed), "#!/bin/sh\necho mine\n");
    EXPECT_EQ(PermissionBits(pointed), 0640u);
  }
}

TEST(ReplaceFileAtomically, CopiesAFileOntoItselfUnchanged) {
  TempFolder folder;
  WriteTestFile(folder / "korvane", "launcher");
  // Source and target are the same file; the call must still return 0 without truncating it.
  EXPECT_EQ(ReplaceFileAtomically(folder / "korvane", folder / "korvane"), 0);
  EXPECT_EQ(ReadTestFile(folder / "korvane"), "launcher");
  // No temporary copy may remain beside it.
  EXPECT_EQ(FolderNames(folder.path()), std::set<std::string>{"korvane"});
}

TEST(ReplaceFileAtomically, LongTargetNameStillGetsATemporaryFile) {
  TempFolder folder;
  // 250 bytes leaves only 5 under the 255-byte name limit of common Linux file systems, so a
  // temporary name made by adding more than 5 bytes to the target's name would not fit.
  const std::string name(250, 'k');
  WriteTestFile(folder / "download.exe", "new launcher");
  EXPECT_EQ(ReplaceFileAtomically(folder / "download.exe", folder / name), 0);
  EXPECT_EQ(ReadTestFile(folder / name), "new launcher");
}

}  // namespace
