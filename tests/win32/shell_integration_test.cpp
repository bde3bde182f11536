// Shortcuts (.lnk) and the per-user uninstall entry, written and read back
// through the shell and the registry.

#include <gtest/gtest.h>

#include "platform/win32/ShellLinks.h"
#include "platform/win32/UninstallEntry.h"
#include "tests/win32/WinTestSupport.h"

namespace kv::test {
namespace {

using platform::win32::ShellLinkInfo;
using platform::win32::UninstallEntry;

TEST(WinShellLinks, WrittenLinksReadBackThroughIShellLink) {
  TempFolder scratch;
  const auto program = ProgramDir() / "korvane.exe";
  struct Case {
    const char* file;
    ShellLinkInfo link;
  };
  const Case cases[] = {
      {"《Korvane》.lnk", {program, "1", ProgramDir(), program, 0, "Korvane"}},
      {"卸载-Korvane.lnk", {program, "-u", ProgramDir(), scratch / "uninstall.ico", 0, "卸载"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = scratch / c.file;
    ASSERT_TRUE(platform::win32::WriteShellLink(file, c.link));
    const auto back = platform::win32::ReadShellLink(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->target, c.link.target);
    EXPECT_EQ(back->arguments, c.link.arguments);
    EXPECT_EQ(back->workingFolder, c.link.workingFolder);
    EXPECT_EQ(back->description, c.link.description);
    EXPECT_EQ(back->icon, c.link.icon);
  }
  WriteTestFile(scratch / "not-a-link.lnk", "plain text");
  EXPECT_FALSE(platform::win32::ReadShellLink(scratch / "not-a-link.lnk").has_value());
  EXPECT_FALSE(platform::win32::ReadShellLink(scratch / "missing.lnk").has_value());
}

TEST(WinUninstallEntry, WrittenReadBackRewrittenAndRemoved) {
  const std::string key = std::string(platform::win32::kUninstallKeyName) + "-test";
  ASSERT_TRUE(platform::win32::RemoveUninstallEntry(key));
  EXPECT_FALSE(platform::win32::ReadUninstallEntry(key).has_value());

  UninstallEntry entry{"Korvane",
                       "C:\\users\\u\\AppData\\Roaming\\rozovizo_7\\kovr\\res\\uninstall.ico",
                       "1.0.0.0", "Vexa", "\"C:\\kovr\\korvane.exe\" -u"};
  ASSERT_TRUE(platform::win32::WriteUninstallEntry(key, entry));
  auto back = platform::win32::ReadUninstallEntry(key);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->displayName, entry.displayName);
  EXPECT_EQ(back->displayIcon, entry.displayIcon);
  EXPECT_EQ(back->displayVersion, entry.displayVersion);
  EXPECT_EQ(back->publisher, entry.publisher);
  EXPECT_EQ(back->uninstallString, entry.uninstallString);

  entry.displayName = "《Korvane》";
  entry.displayVersion = "1.0.0.9";
  ASSERT_TRUE(platform::win32::WriteUninstallEntry(key, entry));
  back = platform::win32::ReadUninstallEntry(key);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->displayName, "《Korvane》");
  EXPECT_EQ(back->displayVersion, "1.0.0.9");

  EXPECT_TRUE(platform::win32::RemoveUninstallEntry(key));
  EXPECT_FALSE(platform::win32::ReadUninstallEntry(key).has_value());
}

}  // namespace
}  // namespace kv::test
