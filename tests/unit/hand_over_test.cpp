// The update hand-over on paths it must not touch: anything but the installed
// copy in the program folder is refused, logged as a failure, and left byte
// for byte as it was; nothing is started and the process goes on.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Paths.h"
#include "install/HandOver.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/SandboxEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UpdateSandbox.h"

namespace {

namespace fs = std::filesystem;
using kv::test::ReadTestFile;
using kv::test::WriteTestFile;

constexpr int kReturned = 37;
constexpr char kUserScript[] = "#!/bin/sh\necho mine\n";

unsigned PermissionBits(const fs::path& file) {
  struct stat status {};
  ::stat(file.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(UpdateHandOver, RefusesEveryPathButTheInstalledCopy) {
  // Forked without a new start, so the child shares this sandbox and its program folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  kv::test::UpdateSandboxDataHome();
  const fs::path program = kv::app::GetProgramFolder();
  const fs::path outside = kv::test::MakeScratchFolder("hand-over-outside");
  fs::create_directories(program / "res");
  fs::create_directories(program / "sub");
  fs::create_directory_symlink(outside, program / "sub" / "out");

  struct Case {
    const char* name;
    std::string path;   // what follows "-d "
    fs::path userFile;  // the file that must stay as it was
  } const cases[] = {
      {"a script in the user's files", (outside / "notes.sh").string(), outside / "notes.sh"},
      {"out of the program folder by parent steps",
       (program / ".." / ".." / ".." /
        fs::relative(outside, program.parent_path().parent_path().parent_path()) / "escape.sh")
           .string(),
       outside / "escape.sh"},
      {"a folder below the program folder", (program / "res" / "systemset.ini").string(),
       program / "res" / "systemset.ini"},
      {"through a link below the program folder", (program / "sub" / "out" / "linked.sh").string(),
       outside / "linked.sh"},
      {"a relative name", "notes.sh", fs::current_path() / "notes.sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteTestFile(c.userFile, kUserScript);
    fs::permissions(c.userFile, fs::perms::owner_read | fs::perms::owner_write);
    const std::size_t logBefore = fs::exists(program / "res" / "update.log")
                                      ? fs::file_size(program / "res" / "update.log")
                                      : 0;
    // A copy started by mistake would be this test program: it is told to run no test.
    EXPECT_EXIT(
        {
          kv::test::EnvOverride noTests("GTEST_FILTER", "-*");
          kv::install::RunUpdateHandOver(c.path);
          std::_Exit(kReturned);  // no exit handlers: they belong to the parent
        },
        ::testing::ExitedWithCode(kReturned), "");
    EXPECT_TRUE(ReadTestFile(c.userFile) == kUserScript) << "the file was written";
    EXPECT_EQ(PermissionBits(c.userFile), 0600u);
    EXPECT_EQ(kv::test::ReadRunLogMessages(logBefore),
              (std::vector<std::string>{"Update failure.Error Code:13", "====================="}));
    fs::remove(c.userFile);
  }
}

}  // namespace
