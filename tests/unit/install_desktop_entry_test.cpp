// Desktop entries that stand in for shell links: the escaping and quoting
// rules, the file the setup writes, and a round trip through the freedesktop
// tools (desktop-file-validate checks the file, `gio launch` starts it the way
// a GLib desktop does).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "install/DesktopEntry.h"
#include "install/Setup.h"
#include "tests/support/SandboxEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

using kv::install::ComposeDesktopEntry;
using kv::install::DesktopExecValue;
using kv::install::EscapeDesktopString;
using kv::install::QuoteExecArgument;
using kv::test::ReadTestFile;

// Shared input and expected output for the single-argument text functions below.
struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(DesktopEntry, EscapesStringValues) {
  // Only leading and trailing blanks become \s; inner blanks stay. For example, "a " gives "a\s"
  // and "  " gives "\s\s".
  const TextCase cases[] = {
      {"plain text", "Korvane", "Korvane"},
      {"non-ASCII", "《Korvane》", "《Korvane》"},
      {"backslash", "a\\b", "a\\\\b"},
      {"newline", "a\nb", "a\\nb"},
      {"tab", "a\tb", "a\\tb"},
      {"carriage return", "a\rb", "a\\rb"},
      {"inner blank kept", "a b", "a b"},
      {"leading blanks", "  a", "\\s\\sa"},
      {"trailing blank", "a ", "a\\s"},
      {"only blanks", "  ", "\\s\\s"},
      {"empty", "", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(EscapeDesktopString(c.input), c.expected) << c.name;
  }
}

TEST(DesktopEntry, QuotesExecArguments) {
  const TextCase cases[] = {
      {"plain path", "/a/korvane", "\"/a/korvane\""},
      {"blank", "/a b/k", "\"/a b/k\""},
      {"double quote", "/a\"b", "\"/a\\\"b\""},
      {"dollar", "/$HOME/k", "\"/\\$HOME/k\""},
      {"backtick", "/a`b`", "\"/a\\`b\\`\""},
      {"backslash", "/a\\b", "\"/a\\\\b\""},
      {"single quote needs nothing", "/a'b", "\"/a'b\""},
      {"percent is not a quoting matter", "/100%", "\"/100%\""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(QuoteExecArgument(c.input), c.expected) << c.name;
  }
}

TEST(DesktopEntry, ExecValueQuotesTheProgramAndEscapesTheLine) {
  struct Case {
    const char* name;
    std::string program;
    std::string arguments;
    std::string expected;
  };
  const Case cases[] = {
      {"program shortcut", "/d/kovr/korvane", "1", "\"/d/kovr/korvane\" 1"},
      {"uninstall shortcut", "/d/kovr/korvane", "-u", "\"/d/kovr/korvane\" -u"},
      {"no arguments", "/d/k", "", "\"/d/k\""},
      {"percent doubled", "/d/100%/k", "1", "\"/d/100%%/k\" 1"},
      // Quoting gives "\\", the string escape doubles it again.
      {"backslash written four times", "/d\\e/k", "1", "\"/d\\\\\\\\e/k\" 1"},
      {"quote inside", "/d\"e/k", "1", "\"/d\\\\\"e/k\" 1"},
      {"newline inside", "/d\ne/k", "1", "\"/d\\ne/k\" 1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopExecValue(c.program, c.arguments), c.expected) << c.name;
  }
}

TEST(DesktopEntry, ComposesTheWholeFile) {
  kv::install::DesktopShortcut program;
  program.name = "Korvane";
  program.program = "/d/kovr/korvane";
  program.arguments = "1";
  // Without an icon or window class, the Icon and StartupWMClass keys are left out entirely.
  EXPECT_EQ(ComposeDesktopEntry(program),
            "[Desktop Entry]\nType=Application\nName=Korvane\nExec=\"/d/kovr/korvane\" 1\n"
            "Terminal=false\n");

  kv::install::DesktopShortcut grouped = program;
  grouped.iconPath = "/d/kovr/res/korvane.png";
  // The leading blank of the window class is escaped to \s, like any string value.
  grouped.windowClass = " Korvane";
  EXPECT_EQ(ComposeDesktopEntry(grouped),
            "[Desktop Entry]\nType=Application\nName=Korvane\nExec=\"/d/kovr/korvane\" 1\n"
            "Icon=/d/kovr/res/korvane.png\nStartupWMClass=\\sKorvane\nTerminal=false\n");

  kv::install::DesktopShortcut uninstall = program;
  uninstall.name = "卸载-Korvane";
  uninstall.arguments = "-u";
  uninstall.iconPath = "/d/kovr/res/uninstall.ico";
  EXPECT_EQ(ComposeDesktopEntry(uninstall),
            "[Desktop Entry]\nType=Application\nName=卸载-Korvane\nExec=\"/d/kovr/korvane\" -u\n"
            "Icon=/d/kovr/res/uninstall.ico\nTerminal=false\n");
}

// Name comes from the link file name without .desktop. The icon is res/korvane.png or
// res/uninstall.ico next to the program, chosen by the flag. The window class is Korvane in both
// cases.
TEST(CreateShellLink, WritesAnExecutableEntryNamedAfterTheFile) {
  const std::filesystem::path folder = kv::test::MakeScratchFolder("shell-link");
  struct Case {
    const char* link;
    const char* arguments;
    bool uninstallIcon;
    std::string expected;
  };
  const Case cases[] = {
      {"《Korvane》.desktop", "1", false,
       "[Desktop Entry]\nType=Application\nName=《Korvane》\nExec=\"/p/kovr/korvane\" 1\n"
       "Icon=/p/kovr/res/korvane.png\nStartupWMClass=Korvane\nTerminal=false\n"},
      {"卸载-Korvane.desktop", "-u", true,
       "[Desktop Entry]\nType=Application\nName=卸载-Korvane\nExec=\"/p/kovr/korvane\" -u\n"
       "Icon=/p/kovr/res/uninstall.ico\nStartupWMClass=Korvane\nTerminal=false\n"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(kv::install::CreateShellLink("/p/kovr/korvane", c.arguments, folder.string(),
                                             c.link, c.uninstallIcon))
        << c.link;
    const std::filesystem::path file = folder / c.link;
    EXPECT_EQ(ReadTestFile(file), c.expected) << c.link;
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0) << c.link;
    // The file must be owner-executable as well as readable (0755).
    EXPECT_EQ(info.st_mode & 07777, 0755u) << c.link;
  }
  // A second write replaces the file whole and leaves no temporary file.
  ASSERT_TRUE(kv::install::CreateShellLink("/q/korvane", "1", folder.string(),
                                           "《Korvane》.desktop", false));
  EXPECT_NE(ReadTestFile(folder / "《Korvane》.desktop").find("Exec=\"/q/korvane\" 1\n"),
            std::string::npos);
  // Only the two entry files exist after the rewrite, so no temporary file was left behind.
  EXPECT_EQ(kv::test::FolderNames(folder),
            (std::set<std::string>{"《Korvane》.desktop", "卸载-Korvane.desktop"}));

  // Writing into a folder that does not exist fails rather than creating it.
  EXPECT_FALSE(
      kv::install::CreateShellLink("/p/k", "1", (folder / "missing").string(), "a.desktop", false))
      << "a missing folder is not created";
  EXPECT_FALSE(kv::test::FolderNames(folder).contains("missing"));
}

// Single quotes for /bin/sh.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    // Each single quote becomes '\'' (close the quote, add an escaped quote, reopen), so a'b turns
    // into 'a'\''b'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::string WaitForFile(const std::filesystem::path& file) {
  // It polls up to 200 × 25 ms, about 5 s, and then reads whatever is there.
  for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the writer finish
  return ReadTestFile(file);
}

// Programs in folders with characters that the quoting rules are about: the
// entry passes the validator and a GLib launcher starts exactly that program
// with exactly the argument "1".
TEST(CreateShellLink, EntriesStartTheirProgramThroughTheDesktopTools) {
  const std::filesystem::path root = kv::test::MakeScratchFolder("shell-link-launch");
  // Every folder name holds characters that matter to the Exec quoting, the string escaping or the
  // shell.
  const std::vector<std::string> folders = {
      "plain",   "with blank",  "dollar $HOME",        "back`tick`",   "dq \"quoted\"",
      "sq 'it'", "back\\slash", "semi;colon & amp",    "《中文》目录", " lead and trail ",
      "hash #x", "star * ? []", "tilde ~ <gt> |pipe|", "paren (x)",
  };
  for (const std::string& name : folders) {
    const std::filesystem::path folder = root / name;
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / "run.sh";
    // The script writes $0 and each argument on its own line into "ran" beside itself, so the test
    // sees exactly what was started.
    kv::test::WriteTestFile(
        program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/ran\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(kv::install::CreateShellLink(program.string(), "1", folder.string(),
                                             "Korvane.desktop", false))
        << name;
    const std::string entry = ShellQuoted((folder / "Korvane.desktop").string());

    const std::string report = (root / "validate.txt").string();
    // Passing means exit status 0 and no output at all, since any remark would show up in the
    // report.
    EXPECT_EQ(std::system(("desktop-file-validate " + entry + " > " + report + " 2>&1").c_str()), 0)
        << name;
    EXPECT_EQ(ReadTestFile(report), "") << name << ": the validator has remarks";

    // The launched program may not have finished when gio returns, so its result is polled below.
    EXPECT_EQ(std::system(("gio launch " + entry + " > " + report + " 2>&1").c_str()), 0)
        << name << ": " << ReadTestFile(report);
    // The expected output is exactly the program's path and then the single argument "1", with no
    // splitting or leftover quotes.
    EXPECT_EQ(WaitForFile(folder / "ran"), program.string() + "\n1\n") << name;
  }
}

}  // namespace
