// Starting processes with an exact command line, and the modes of korvane.exe
// that need no window: the hand-over (-d) and the uninstall's removal stage (-u).

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/FileUtil.h"
#include "app/Paths.h"
#include "app/RunLog.h"
#include "app/Text.h"
#include "platform/Os.h"
#include "platform/win32/Handles.h"
#include "platform/win32/WideText.h"
#include "tests/win32/WinTestSupport.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

// Runs `program` with `commandLine` after its quoted name; its exit code, or -1.
int RunAndWait(const std::filesystem::path& program, const std::string& commandLine) {
  // The program name is quoted so a path with blanks parses as one argument. The rest follows
  // unchanged, so the child sees commandLine exactly. CreateProcessW may write into the buffer,
  // which is why it gets the std::wstring's mutable data.
  std::wstring line = L"\"" + program.wstring() + L"\" " + platform::win32::Widen(commandLine);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    return -1;
  }
  // Both returned handles are wrapped so they are closed on every return path below.
  platform::win32::Handle process(info.hProcess);
  platform::win32::Handle thread(info.hThread);
  // Waits up to 60 s. On a timeout or a failed wait the child is killed with code 99, and -1 is
  // returned as for a failed start, so a hung child cannot stall the suite.
  if (::WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.get(), 99);
    return -1;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  return static_cast<int>(code);
}

// Decodes the run log as little-endian UTF-16, then keeps what follows "UpdateModule\t" on each
// line (13 is that tag's length with the tab). Lines without the tag are kept whole. Text after
// the last CRLF is dropped, and so is an odd final byte.
std::vector<std::string> RunLogMessages(const std::filesystem::path& log) {
  const std::string bytes = ReadTestFile(log);
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  const std::string utf8 = app::Utf16ToUtf8(text);
  std::vector<std::string> messages;
  std::size_t start = 0;
  for (std::size_t end; (end = utf8.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = utf8.substr(start, end - start);
    const std::size_t tag = line.find("UpdateModule\t");
    messages.push_back(tag == std::string::npos ? line : line.substr(tag + 13));
  }
  return messages;
}

// The helper is copied into a folder with blanks to test the quoting. The cases are an empty line,
// an unquoted path with blanks, embedded quotes with double blanks, and non-ASCII text with URL
// characters.
TEST(WinStartProcess, TheChildGetsExactlyTheCommandLine) {
  TempFolder scratch;
  const auto folder = scratch / "folder with blanks";
  std::filesystem::create_directory(folder);
  const auto helper = folder / "recorder.exe";
  std::filesystem::copy_file(ProgramDir() / "kv_record_args.exe", helper);
  // The recorder writes to the file named by KV_RECORD_FILE, which is set in this process's
  // environment so each started child inherits it.
  const auto record = scratch / "record.txt";
  ::SetEnvironmentVariableW(L"KV_RECORD_FILE", record.c_str());

  const std::string cases[] = {
      "",
      "-d C:\\Program Files\\Game\\korvane.exe",
      "-u \"quoted\" and  two  blanks",
      "-frameWnd=1234 -gameurl=http://127.0.0.1:1/游戏?a=1&b=2",
  };
  for (const std::string& commandLine : cases) {
    SCOPED_TRACE(commandLine);
    // The old record is removed so the existence check below refers only to this pass's child.
    std::filesystem::remove(record);
    ASSERT_TRUE(platform::StartProcess(helper, commandLine));
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(record); }, 30s));
    std::string seen;
    // The helper may still be writing: the file is complete once it has the whole text.
    WaitFor([&] { return (seen = ReadTestFile(record)) == commandLine; }, 5s);
    EXPECT_EQ(seen, commandLine);
  }
  // Starting a program that does not exist returns false.
  EXPECT_FALSE(platform::StartProcess(scratch / "missing.exe", ""));
}

// SetUp takes the program folder from GetProgramFolder and creates its res subfolder. It deletes
// any run log left over from earlier, so each test reads only its own lines.
class WinLauncherModes : public ::testing::Test {
 protected:
  void SetUp() override {
    programFolder_ = app::GetProgramFolder();
    std::filesystem::create_directories(std::filesystem::path(programFolder_) / "res");
    log_ = app::GetRunLogPath();
    std::error_code ignored;
    std::filesystem::remove(log_, ignored);
  }

  std::string programFolder_;
  std::filesystem::path log_;
};

// Run with -d and the installed path, the downloaded newer copy replaces the installed one with
// its own bytes. It logs the installed file's MD5, the version from its resource and a separator
// line, then exits 0.
TEST_F(WinLauncherModes, HandOverReplacesTheInstalledCopyAndLogsTheNewVersion) {
  TempFolder scratch;
  const auto installed = std::filesystem::path(programFolder_) / "korvane.exe";
  std::filesystem::copy_file(ProgramDir() / "korvane.exe", installed,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::create_directory(scratch / "cache");
  const auto downloaded = scratch / "cache" / "q7kovrtmp.exe";
  std::filesystem::copy_file(ProgramDir() / "korvane-next.exe", downloaded);

  EXPECT_EQ(RunAndWait(downloaded, "-d " + installed.string()), 0);
  EXPECT_EQ(ReadTestFile(installed), ReadTestFile(ProgramDir() / "korvane-next.exe"));
  std::string digest;
  // The digest is taken from the installed file after the replacement, so the logged MD5 must be
  // that of the new bytes.
  ASSERT_TRUE(app::GetFileMd5(installed.string(), digest));
  EXPECT_EQ(RunLogMessages(log_),
            (std::vector<std::string>{"Finish download,current file md5=" + digest,
                                      "Update success.Current Version:1.0.0.9",
                                      "====================="}));
  // The downloaded copy stays in the cache folder.
  EXPECT_TRUE(std::filesystem::exists(downloaded));
  // The started copy ends by itself (no window backend), which frees the file.
  std::error_code error;
  // Deletion is retried for up to 30 s, because the started copy holds the file until it exits.
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::remove(installed, error); }, 30s))
      << error.message();
}

// The driver stands as the downloaded copy. After replacing the installed copy it must start it,
// and the record "started:" with nothing after the colon shows that the command line was empty.
TEST_F(WinLauncherModes, HandOverStartsTheReplacedCopyWithAnEmptyCommandLine) {
  TempFolder scratch;
  const auto installed = std::filesystem::path(programFolder_) / "korvane.exe";
  std::filesystem::copy_file(ProgramDir() / "korvane.exe", installed,
                             std::filesystem::copy_options::overwrite_existing);
  const auto downloaded = scratch / "q7kovrtmp.exe";
  std::filesystem::copy_file(ProgramDir() / "kv_handover_driver.exe", downloaded);
  const auto record = scratch / "started.txt";
  ::SetEnvironmentVariableW(L"KV_RECORD_FILE", record.c_str());

  EXPECT_EQ(RunAndWait(downloaded, "-d " + installed.string()), 0);
  EXPECT_EQ(ReadTestFile(installed), ReadTestFile(ProgramDir() / "kv_handover_driver.exe"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(record); }, 30s))
      << "the installed copy was not started";
  EXPECT_EQ(ReadTestFile(record), "started:");
  std::error_code error;
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::remove(installed, error); }, 30s))
      << error.message();
}

// Both failures log the error code and a separator line, and the run exits 2 through the ordinary
// launcher. The folder at the target stays a folder.
TEST_F(WinLauncherModes, HandOverThatCannotReplaceLogsTheErrorCode) {
  TempFolder scratch;
  const auto downloaded = scratch / "q7kovrtmp.exe";
  std::filesystem::copy_file(ProgramDir() / "korvane-next.exe", downloaded);
  // A folder at the installed copy's place cannot be replaced (ERROR_ACCESS_DENIED);
  // a target outside the program folder is refused before anything is written (EACCES).
  const auto inTheWay = std::filesystem::path(programFolder_) / "in the way.exe";
  std::filesystem::create_directory(inTheWay);
  std::filesystem::create_directory(scratch / "elsewhere.exe");
  struct Case {
    std::filesystem::path target;
    const char* logged;
  };
  const Case cases[] = {
      {inTheWay, "Update failure.Error Code:5"},
      {scratch / "elsewhere.exe", "Update failure.Error Code:13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.string());
    std::error_code ignored;
    // The log is cleared on each pass so the comparison sees only this case's lines.
    std::filesystem::remove(log_, ignored);
    // Falls back to the ordinary launcher, which needs the window backend.
    EXPECT_EQ(RunAndWait(downloaded, "-d " + c.target.string()), 2);
    EXPECT_EQ(RunLogMessages(log_), (std::vector<std::string>{c.logged, "====================="}));
    EXPECT_TRUE(std::filesystem::is_directory(c.target));
  }
  // inTheWay lies in the shared program folder, not in scratch, so it must be removed here.
  std::filesystem::remove(inTheWay);
}

// Run with -u and the installed path, a renamed copy removes the installed program and the res
// folder. Under Wine, res is found in the trash, so it was moved to the recycle bin, not deleted.
TEST_F(WinLauncherModes, RemovalStageTakesAwayTheInstalledCopyAndItsResources) {
  TempFolder scratch;
  const auto installed = std::filesystem::path(programFolder_) / "korvane.exe";
  std::filesystem::copy_file(ProgramDir() / "korvane.exe", installed,
                             std::filesystem::copy_options::overwrite_existing);
  WriteTestFile(std::filesystem::path(programFolder_) / "res" / "systemset.ini", "[set]\n");
  const auto remover = scratch / "q7kovruninst.exe";
  // The remover runs from scratch under another name, so the file it removes is not the running
  // program.
  std::filesystem::copy_file(ProgramDir() / "korvane.exe", remover);

  EXPECT_EQ(RunAndWait(remover, "-u " + installed.string()), 0);
  EXPECT_FALSE(std::filesystem::exists(installed));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(programFolder_) / "res"));
  wchar_t trash[MAX_PATH];
  if (RunningUnderWine() && ::GetEnvironmentVariableW(L"KV_TRASH_FILES", trash, MAX_PATH) > 0) {
    EXPECT_EQ(ReadTestFile(std::filesystem::path(trash) / "res" / "systemset.ini"), "[set]\n");
  }
}

// Without the window backend, each mode that needs a window exits 2, including -u with no path.
TEST(WinLauncherWindowModes, SayTheWindowBackendIsMissingAndFail) {
  for (const char* commandLine : {"", "-u", "-frameWnd=12 -gameurl=http://127.0.0.1:1/"}) {
    SCOPED_TRACE(commandLine);
    EXPECT_EQ(RunAndWait(ProgramDir() / "korvane.exe", commandLine), 2);
  }
}

}  // namespace
}  // namespace kv::test
