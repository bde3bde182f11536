// The Windows OS services behind platform/Os.h, FileReplace.h, FileTimes.h
// and VersionRecord.h, on the real system calls.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/FileUtil.h"
#include "app/RunLog.h"
#include "app/Text.h"
#include "platform/FileReplace.h"
#include "platform/FileTimes.h"
#include "platform/Os.h"
#include "platform/VersionRecord.h"
#include "platform/win32/WideText.h"
#include "tests/win32/WinTestSupport.h"

namespace kv::test {
namespace {

// Asks the shell for the known folder's path. On failure the result stays empty, so the comparison
// that uses it fails instead of the test crashing. The shell string must be freed with
// CoTaskMemFree whether or not the call succeeded, and freeing null does nothing.
std::filesystem::path KnownFolderForTest(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  std::filesystem::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &text))) {
    folder = text;
  }
  ::CoTaskMemFree(text);
  return folder;
}

// Each platform folder getter is checked three ways: the path is absolute, it equals what the
// shell reports for the matching known folder, and the folder exists on disk. The data home and
// the config home both map to the roaming application data folder.
TEST(WinFolders, AreTheUsersKnownFoldersAndExist) {
  struct Case {
    const char* name;
    std::filesystem::path (*get)();
    const KNOWNFOLDERID* id;
  };
  const Case cases[] = {
      {"data home", &platform::UserDataHome, &FOLDERID_RoamingAppData},
      {"config home", &platform::UserConfigHome, &FOLDERID_RoamingAppData},
      {"machine config", &platform::MachineConfigFolder, &FOLDERID_ProgramData},
      {"desktop", &platform::DesktopFolder, &FOLDERID_Desktop},
      {"programs menu", &platform::ProgramsMenuFolder, &FOLDERID_Programs},
  };
  for (const Case& c : cases) {
    // The same three expectations run for every row, so the trace tags each failure with the case
    // it came from.
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = c.get();
    EXPECT_TRUE(folder.is_absolute()) << folder;
    // If the shell lookup failed, KnownFolderForTest returned an empty path and this expectation
    // fails.
    EXPECT_EQ(folder, KnownFolderForTest(*c.id));
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
  }
}

// ExecutablePath must name the running test binary itself, and its folder must be the one
// ProgramDir gives for the built programs.
TEST(WinFolders, ExecutablePathIsThisProgram) {
  const std::filesystem::path self = platform::ExecutablePath();
  EXPECT_EQ(self.filename(), "korvane_win_tests.exe");
  EXPECT_TRUE(std::filesystem::is_regular_file(self));
  EXPECT_EQ(self.parent_path(), ProgramDir());
}

// GetFileVersionText is checked on built programs, on a file with no version resource and on a
// missing file. ReadVersionRecord is then compared as a whole against one program's record, so no
// extra key may appear.
TEST(WinVersionRecord, ReadsTheVersionResourceOfBuiltPrograms) {
  TempFolder scratch;
  WriteTestFile(scratch / "plain.txt", "no program at all");
  struct Case {
    std::filesystem::path file;
    std::string versionText;
  };
  // The two non-program inputs get different answers: the text file yields the literal "None
  // VerSion Supprot" and the missing file yields an empty string, so a caller can tell them apart.
  const Case cases[] = {
      {ProgramDir() / "korvane.exe", "1.0.0.0"},
      {ProgramDir() / "korvane-next.exe", "1.0.0.9"},
      {ProgramDir() / "korvane_win_tests.exe", "1.0.0.0"},
      {scratch / "plain.txt", "None VerSion Supprot"},
      {scratch / "missing.exe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    EXPECT_EQ(app::GetFileVersionText(c.file.string()), c.versionText);
  }
  const auto record = platform::ReadVersionRecord(ProgramDir() / "korvane-next.exe");
  ASSERT_TRUE(record.has_value());
  // Apart from the "Translation" entry, each key is the translation text, a slash and the value's
  // name.
  const platform::VersionRecord expected = {{"Translation", "080403a8"},
                                            {"080403a8/FileVersion", "1.0.0.9"},
                                            {"080403a8/ProductVersion", "1.0.0.9"}};
  EXPECT_EQ(*record, expected);
  // A file without a version resource gives no record at all, not an empty one.
  EXPECT_FALSE(platform::ReadVersionRecord(scratch / "plain.txt").has_value());
}

TEST(WinFileReplace, ReplacesWholeAndLeavesNoTemporaryFiles) {
  TempFolder scratch;
  // The length is a little past three mebibytes, not a round size, so a partial copy or a dropped
  // tail shows as a content mismatch.
  const std::string bigger(3 * 1024 * 1024 + 17, 'n');
  WriteTestFile(scratch / "source.bin", bigger);
  WriteTestFile(scratch / "target.exe", "old contents");
  // ReplaceFileAtomically returns 0 on success and a Windows error code otherwise.
  ASSERT_EQ(platform::ReplaceFileAtomically(scratch / "source.bin", scratch / "target.exe"), 0);
  EXPECT_EQ(ReadTestFile(scratch / "target.exe"), bigger);
  // source.bin is still listed, so the source is copied, not moved. No third name may appear, so
  // any temporary file used on the way was renamed or removed.
  EXPECT_EQ(FolderNames(scratch.path()), (std::set<std::string>{"source.bin", "target.exe"}));

  // A missing target is created.
  ASSERT_EQ(platform::ReplaceFileAtomically(scratch / "source.bin", scratch / "new.exe"), 0);
  EXPECT_EQ(ReadTestFile(scratch / "new.exe"), bigger);
}

// In every failing case the return value is the Windows error code, target.exe keeps its old bytes
// and the folder holds no leftover temporary file.
TEST(WinFileReplace, FailuresReportTheErrorCodeAndKeepTheTarget) {
  TempFolder scratch;
  WriteTestFile(scratch / "source.bin", "new");
  WriteTestFile(scratch / "target.exe", "old");
  std::filesystem::create_directory(scratch / "folder");
  struct Case {
    const char* name;
    std::filesystem::path source;
    std::filesystem::path target;
    int error;
  };
  // The three failures: the source does not exist (file not found), the target's folder does not
  // exist (path not found), and a directory sits at the target (access denied).
  const Case cases[] = {
      {"missing source", scratch / "none.bin", scratch / "target.exe", ERROR_FILE_NOT_FOUND},
      {"missing folder", scratch / "source.bin", scratch / "no" / "target.exe",
       ERROR_PATH_NOT_FOUND},
      {"folder in the way", scratch / "source.bin", scratch / "folder", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ReplaceFileAtomically(c.source, c.target), c.error);
    // target.exe is checked even in cases whose target lies elsewhere, which shows that no failing
    // call touched other files.
    EXPECT_EQ(ReadTestFile(scratch / "target.exe"), "old");
    // The set includes "folder", made at the start. A temporary file left by a failed attempt
    // would add a name.
    EXPECT_EQ(FolderNames(scratch.path()),
              (std::set<std::string>{"folder", "source.bin", "target.exe"}));
  }
}

// None of the three writers may follow a symbolic link at the target. ReplaceFileAtomically
// returns ERROR_CANT_RESOLVE_FILENAME, and the other two return false. The linked file keeps its
// bytes and the link stays a link.
TEST(WinFileReplace, NeverWritesThroughAReparsePoint) {
  TempFolder scratch;
  WriteTestFile(scratch / "source.bin", "new");
  WriteTestFile(scratch / "elsewhere.exe", "old");
  const auto link = scratch / "linked.exe";
  // The unprivileged flag lets a non-administrator make the link where the system allows it. If
  // creation fails, the test is skipped, not failed.
  if (!::CreateSymbolicLinkW(link.c_str(), (scratch / "elsewhere.exe").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    GTEST_SKIP() << "this system makes no symbolic links for this user";
  }
  if (!std::filesystem::is_symlink(link)) {
    // Wine 8 reports success but makes no link the file API can see.
    GTEST_SKIP() << "the link made is not seen as one";
  }
  EXPECT_EQ(platform::ReplaceFileAtomically(scratch / "source.bin", link),
            ERROR_CANT_RESOLVE_FILENAME);
  EXPECT_FALSE(platform::ReplaceFileContents(link, "new"));
  EXPECT_FALSE(platform::WriteFileAtomically(link, "new", 0644));
  EXPECT_EQ(ReadTestFile(scratch / "elsewhere.exe"), "old");
  // This also shows that no writer replaced the link with a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// ReplaceFileContents and WriteFileAtomically accept an existing file and leave only the new text.
// CreateFileOnce writes only when the name is free.
TEST(WinFileReplace, SmallFilesAreWrittenWholeOrCreatedOnce) {
  TempFolder scratch;
  const auto file = scratch / "entry.ini";
  EXPECT_TRUE(platform::ReplaceFileContents(file, "first"));
  EXPECT_TRUE(platform::ReplaceFileContents(file, "second, longer"));
  EXPECT_EQ(ReadTestFile(file), "second, longer");
  // A missing parent folder makes the write fail. No folder is created for it, as the name check
  // further down shows.
  EXPECT_FALSE(platform::ReplaceFileContents(scratch / "no" / "x.ini", "x"));

  EXPECT_TRUE(platform::WriteFileAtomically(scratch / "a.lnk", "A", 0644));
  EXPECT_TRUE(platform::WriteFileAtomically(scratch / "a.lnk", "B", 0644));
  EXPECT_EQ(ReadTestFile(scratch / "a.lnk"), "B");

  // CreateFileOnce has three outcomes: kCreated on the first call, kExists on the second (the
  // first contents stay), and kFailed when the parent folder is missing.
  EXPECT_EQ(platform::CreateFileOnce(scratch / "once", "1", 0644),
            platform::CreateOnceResult::kCreated);
  EXPECT_EQ(platform::CreateFileOnce(scratch / "once", "2", 0644),
            platform::CreateOnceResult::kExists);
  EXPECT_EQ(ReadTestFile(scratch / "once"), "1");
  EXPECT_EQ(platform::CreateFileOnce(scratch / "no" / "once", "1", 0644),
            platform::CreateOnceResult::kFailed);
  // Neither a temporary file nor the "no" folder may be left by any of the calls above.
  EXPECT_EQ(FolderNames(scratch.path()), (std::set<std::string>{"a.lnk", "entry.ini", "once"}));

  // CreateNewFile returns an open FILE* only when the name did not exist. The caller must fclose
  // it, and a second call on the same name gets nullptr.
  std::FILE* fresh = platform::CreateNewFile(scratch / "fresh");
  ASSERT_NE(fresh, nullptr);
  std::fclose(fresh);
  EXPECT_EQ(platform::CreateNewFile(scratch / "fresh"), nullptr);
}

// The third argument of SetFileTimes sets the modification time and the second sets another time.
// An empty optional leaves that time as it is.
TEST(WinFileTimes, SetsModificationAndKeepsWhatIsLeftEmpty) {
  TempFolder scratch;
  const auto file = scratch / "stamped";
  WriteTestFile(file, "x");
  using namespace std::chrono;
  // A fixed instant in whole seconds, so flooring both sides to seconds loses nothing from the
  // expected value.
  const platform::FileTimePoint when = sys_days{year{2009} / 7 / 14} + hours{10} + seconds{7};
  ASSERT_TRUE(platform::SetFileTimes(file, std::nullopt, when));
  const auto written = std::filesystem::last_write_time(file);
  // The file clock and the system clock have different epochs, so the file time is converted
  // before the comparison. It is floored to seconds because file times are kept in finer units.
  const auto asSystem = file_clock::to_sys(written);
  EXPECT_EQ(floor<seconds>(asSystem.time_since_epoch()), floor<seconds>(when.time_since_epoch()));
  ASSERT_TRUE(platform::SetFileTimes(file, when, std::nullopt));
  // Setting only the other time must leave the modification time exactly equal to its earlier
  // value.
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
  // A missing file makes the call fail.
  EXPECT_FALSE(platform::SetFileTimes(scratch / "missing", when, when));
}

// Four threads append 50 lines each at once. The log must decode as UTF-16 made only of whole
// CRLF-ended lines, 200 in all, each holding the module tag and ending with the non-ASCII tail. So
// no two writes interleaved and no character was split.
TEST(WinRunLog, ConcurrentWritersAppendWholeUtf16Lines) {
  TempFolder scratch;
  const auto log = scratch / "update.log";
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) {
        app::AppendLogLine(log,
                           "writer " + std::to_string(t) + " line " + std::to_string(i) + " 更新");
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  const std::string bytes = ReadTestFile(log);
  // A write cut in the middle of a 16-bit unit would leave an odd byte count.
  ASSERT_EQ(bytes.size() % 2, 0u);
  // Each pair of bytes becomes one unit with the low byte first, that is, little-endian UTF-16.
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  const std::string utf8 = app::Utf16ToUtf8(text);
  int lines = 0;
  std::size_t start = 0;
  // Splits on CRLF, and start moves past each terminator. Text after the last CRLF is not counted
  // here but is caught by the check on start below.
  for (std::size_t end; (end = utf8.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = utf8.substr(start, end - start);
    // The message is found after an "UpdateModule" field and a tab, so AppendLogLine writes that
    // prefix before each message.
    EXPECT_NE(line.find("UpdateModule\twriter "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" 更新")) << line;
    ++lines;
  }
  // start equals the size only when the file ends right after a CRLF, with no partial trailing
  // line.
  EXPECT_EQ(start, utf8.size());
  EXPECT_EQ(lines, kThreads * kLines);
}

// GetFileMd5 returns true and writes the lowercase hex digest through its out parameter. The
// inputs are an empty file, "abc" and a million 'a' bytes, with their commonly used reference
// digests.
TEST(WinFileDigest, Md5OfKnownContents) {
  TempFolder scratch;
  struct Case {
    std::string bytes;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const Case& c : cases) {
    // The same file is rewritten on each pass, so each digest covers only that case's bytes.
    WriteTestFile(scratch / "data", c.bytes);
    std::string digest;
    ASSERT_TRUE(app::GetFileMd5((scratch / "data").string(), digest));
    EXPECT_EQ(digest, c.digest);
  }
  std::string none;
  // A missing file returns false.
  EXPECT_FALSE(app::GetFileMd5((scratch / "missing").string(), none));
}

// MoveToTrash takes a file and a whole folder tree and returns false for a missing path.
// Afterwards the scratch folder must be empty, so nothing was left behind.
TEST(WinRecycleBin, MovesFilesAndFoldersThere) {
  TempFolder scratch;
  WriteTestFile(scratch / "kv-trash-file.txt", "restore me");
  std::filesystem::create_directories(scratch / "kv-trash-folder" / "inner");
  WriteTestFile(scratch / "kv-trash-folder" / "inner" / "x", "x");

  EXPECT_TRUE(platform::MoveToTrash(scratch / "kv-trash-file.txt"));
  EXPECT_TRUE(platform::MoveToTrash(scratch / "kv-trash-folder"));
  EXPECT_FALSE(platform::MoveToTrash(scratch / "missing"));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));

  // Wine keeps its recycle bin in the XDG trash of the Unix side; the test
  // script names that folder.
  wchar_t trash[MAX_PATH];
  // Only under Wine, with the variable set by the test script, can the test look inside the bin
  // and check the contents arrived intact. On Windows only the removal is checked.
  // GetEnvironmentVariableW returns 0 when the variable is unset.
  if (RunningUnderWine() && ::GetEnvironmentVariableW(L"KV_TRASH_FILES", trash, MAX_PATH) > 0) {
    const std::filesystem::path files(trash);
    EXPECT_EQ(ReadTestFile(files / "kv-trash-file.txt"), "restore me");
    EXPECT_EQ(ReadTestFile(files / "kv-trash-folder" / "inner" / "x"), "x");
  }
}

}  // namespace
}  // namespace kv::test
