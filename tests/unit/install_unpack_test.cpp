// Unpacking the defaults archive into the program folder's res sub-folder:
// once per marker, never over the user's settings, and never more than a
// damaged archive really holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "install/Setup.h"
#include "res/Resources.h"
#include "tests/support/SandboxEnvironment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using kv::test::ListTree;
using kv::test::ReadTestFile;
using kv::test::WriteTestFile;
using kv::test::ZipBuilder;
using kv::test::ZipMember;

// The shipped settings text with CRLF line ends; it has no start key, and unpacking adds that key
// as the marker.
constexpr const char* kShippedSettings =
    "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nsoundoff=0\r\nautostart=0\r\n"
    "autologin=0\r\nscreenshots=Ctrl+Shift+A\r\nscreentoggle=F10\r\nfullscreen=F11\r\n"
    "[Start]\r\nfirststart=1\r\n";
// Ten text characters plus three bytes that begin with a NUL, 13 in all. Each use passes the
// length, because reading it as a C string would stop at the NUL.
constexpr const char* kIcon = "icon bytes\x00\x01\x02";

ZipMember Member(std::string name, std::string content) {
  ZipMember member;
  member.name = std::move(name);
  member.content = std::move(content);
  return member;
}

std::string DefaultsArchive() {
  return ZipBuilder()
      .Add(Member("systemset.ini", kShippedSettings))
      .Add(Member("uninstall.ico", std::string(kIcon, 13)))
      .Build()
      .bytes;
}

// Views the string's bytes without copying, so the string must outlive the span; temporaries
// passed straight in last until the call returns.
std::span<const std::uint8_t> Bytes(const std::string& archive) {
  return {reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()};
}

std::string Setting(const fs::path& programFolder, const char* section, const char* key) {
  return kv::app::ReadProfileString(kv::install::SettingsFileIn(programFolder.string()), section,
                                    key, "(missing)");
}

TEST(UnpackDefaultFiles, UnpacksOnceAndWritesTheMarker) {
  const fs::path pf = kv::test::MakeScratchFolder("unpack-fresh") / "kovr";
  fs::create_directories(pf);
  // A stale data.zip file in the program folder is expected to be deleted by unpacking.
  WriteTestFile(pf / "data.zip", "left over from an old installer");
  const std::string archive = DefaultsArchive();

  kv::install::UnpackDefaultFiles(pf.string(), Bytes(archive));

  EXPECT_EQ(ListTree(pf),
            (std::vector<std::string>{"res", "res/systemset.ini", "res/uninstall.ico"}));
  EXPECT_EQ(ReadTestFile(pf / "res" / "uninstall.ico"), std::string(kIcon, 13));
  EXPECT_EQ(Setting(pf, "Setting", "start"), "1001");
  EXPECT_EQ(Setting(pf, "Setting", "screentoggle"), "F10");
  // Unpacking alone keeps the shipped firststart=1; only the marker start=1001 is added to
  // [Setting].
  EXPECT_EQ(Setting(pf, "Start", "firststart"), "1");
  const std::string text = ReadTestFile(pf / "res" / "systemset.ini");
  // The shipped lines are kept in order, with their CRLF line ends.
  EXPECT_TRUE(text.starts_with("[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\n")) << text;

  // A second run finds the marker and writes nothing, not even the icon.
  fs::remove(pf / "res" / "uninstall.ico");
  kv::install::UnpackDefaultFiles(pf.string(), Bytes(archive));
  EXPECT_EQ(ReadTestFile(pf / "res" / "systemset.ini"), text);
  EXPECT_FALSE(fs::exists(pf / "res" / "uninstall.ico"));
}

TEST(UnpackDefaultFiles, TheMarkerIsReadAsADecimalNumber) {
  struct Case {
    const char* value;
    bool unpacks;
  };
  // The first four values all count as the marker 1001: a leading space, a leading zero and
  // trailing text are tolerated. 1000, -1, an empty value and text without digits do not count, so
  // unpacking runs and sets start to 1001.
  const Case cases[] = {
      {"1001", false}, {" 1001", false}, {"01001", false}, {"1001abc", false},
      {"1000", true},  {"-1", true},     {"", true},       {"abc", true},
  };
  const std::string archive = DefaultsArchive();
  for (const Case& c : cases) {
    const fs::path pf = kv::test::MakeScratchFolder("unpack-marker") / "kovr";
    fs::create_directories(pf / "res");
    // A settings file holding only the marker key, so a skipped unpack can be checked byte for
    // byte.
    const std::string before = std::string("[Setting]\r\nstart=") + c.value + "\r\n";
    WriteTestFile(pf / "res" / "systemset.ini", before);
    kv::install::UnpackDefaultFiles(pf.string(), Bytes(archive));
    EXPECT_EQ(fs::exists(pf / "res" / "uninstall.ico"), c.unpacks) << "start=" << c.value;
    if (c.unpacks) {
      EXPECT_EQ(Setting(pf, "Setting", "start"), "1001") << "start=" << c.value;
    } else {
      EXPECT_EQ(ReadTestFile(pf / "res" / "systemset.ini"), before) << "start=" << c.value;
    }
  }
}

TEST(UnpackDefaultFiles, KeepsTheUsersSettingsButRewritesTheIcon) {
  const fs::path pf = kv::test::MakeScratchFolder("unpack-keep") / "kovr";
  fs::create_directories(pf / "res");
  const std::string users = "[Setting]\r\nscreentoggle=F9\r\n";
  WriteTestFile(pf / "res" / "systemset.ini", users);
  WriteTestFile(pf / "res" / "uninstall.ico", "old icon");
  // A folder named data.zip is not removed.
  fs::create_directory(pf / "data.zip");  // not a file: left alone

  kv::install::UnpackDefaultFiles(pf.string(), Bytes(DefaultsArchive()));

  EXPECT_EQ(Setting(pf, "Setting", "screentoggle"), "F9");
  // The user's file is not merged with the shipped defaults; only the marker is appended, so the
  // text still begins with the user's lines.
  EXPECT_EQ(Setting(pf, "Start", "firststart"), "(missing)") << "no default merged in";
  EXPECT_EQ(Setting(pf, "Setting", "start"), "1001");
  EXPECT_TRUE(ReadTestFile(pf / "res" / "systemset.ini").starts_with(users));
  // Unlike the settings file, the icon is overwritten from the archive.
  EXPECT_EQ(ReadTestFile(pf / "res" / "uninstall.ico"), std::string(kIcon, 13));
  EXPECT_TRUE(fs::is_directory(pf / "data.zip"));
}

TEST(UnpackDefaultFiles, ADamagedOrMissingArchiveUnpacksNothingButTheMarkerIsWritten) {
  const std::string good = DefaultsArchive();
  ZipMember spoiled = Member("uninstall.ico", std::string(2000, 'i'));
  // storedData replaces the member's compressed bytes while its header still claims 2000 bytes, so
  // inflating fails.
  spoiled.storedData = std::string(300, '\xFF');  // not deflate data
  ZipMember wrongCrc = Member("systemset.ini", kShippedSettings);
  // Correct data with a mismatching checksum.
  wrongCrc.crc = 0x12345678;
  struct Case {
    const char* name;
    std::string archive;
  };
  const Case cases[] = {
      {"no archive", ""},
      {"not an archive", std::string(4096, 'x')},
      {"cut after the first member", good.substr(0, good.size() / 2)},
      {"cut before the end record", good.substr(0, good.size() - 10)},
      {"only the first bytes", good.substr(0, 4)},
      {"member data spoiled", ZipBuilder().Add(spoiled).Build().bytes},
      {"member CRC wrong", ZipBuilder().Add(wrongCrc).Build().bytes},
  };
  for (const Case& c : cases) {
    const fs::path pf = kv::test::MakeScratchFolder("unpack-damaged") / "kovr";
    fs::create_directories(pf);
    kv::install::UnpackDefaultFiles(pf.string(), Bytes(c.archive));
    EXPECT_EQ(ListTree(pf), (std::vector<std::string>{"res", "res/systemset.ini"})) << c.name;
    EXPECT_EQ(ReadTestFile(pf / "res" / "systemset.ini"), "[Setting]\r\nstart=1001\r\n")
        << c.name << ": only the marker is there";
  }
}

TEST(UnpackDefaultFiles, MembersStayInsideTheResFolder) {
  const fs::path root = kv::test::MakeScratchFolder("unpack-names");
  const fs::path pf = root / "kovr";
  fs::create_directories(pf);
  // Member names with parent steps, a leading slash and a subfolder.
  const std::string archive = ZipBuilder()
                                  .Add(Member("../../escape.ini", "a"))
                                  .Add(Member("/abs/path.txt", "b"))
                                  .Add(Member("sub/inner.txt", "c"))
                                  .Build()
                                  .bytes;
  kv::install::UnpackDefaultFiles(pf.string(), Bytes(archive));
  // ../../escape.ini lands as res/escape.ini and /abs/path.txt as res/abs/path.txt. Subfolders are
  // made under res, nothing appears beside kovr, and the marker file is written although the
  // archive holds no settings.
  EXPECT_EQ(ListTree(root),
            (std::vector<std::string>{"kovr", "kovr/res", "kovr/res/abs", "kovr/res/abs/path.txt",
                                      "kovr/res/escape.ini", "kovr/res/sub",
                                      "kovr/res/sub/inner.txt", "kovr/res/systemset.ini"}));
}

// A link at res, or below it, may lead to the user's own files: the defaults
// are never written through it, and what it leads to stays byte for byte.
TEST(UnpackDefaultFiles, NothingIsWrittenThroughALink) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& res, const fs::path& outside)> make;
    std::vector<std::string> resTree;  // what res holds afterwards, by lstat
  };
  const Case cases[] = {
      {"res is a link to a folder of the user's",
       [](const fs::path& res, const fs::path& outside) {
         // When res itself is a link, the expected res listing is empty: afterwards res is not a
         // real folder.
         fs::create_directory_symlink(outside, res);
       },
       {}},
      {"res is a link to a file of the user's",
       [](const fs::path& res, const fs::path& outside) {
         fs::create_symlink(outside / "notes.txt", res);
       },
       {}},
      {"a folder below res is a link",
       [](const fs::path& res, const fs::path& outside) {
         fs::create_directories(res);
         // The link sub is still listed as an entry, but the archive's sub/notes.txt must not
         // reach outside.
         fs::create_directory_symlink(outside, res / "sub");
       },
       {"sub", "systemset.ini", "uninstall.ico"}},
      {"the icon is a link to a file of the user's",
       [](const fs::path& res, const fs::path& outside) {
         fs::create_directories(res);
         // The uninstall.ico entry remains, yet the notes.txt it points to keeps the user's text.
         fs::create_symlink(outside / "notes.txt", res / "uninstall.ico");
       },
       {"sub", "systemset.ini", "uninstall.ico"}},
  };
  const std::string archive = ZipBuilder()
                                  .Add(Member("systemset.ini", kShippedSettings))
                                  .Add(Member("uninstall.ico", std::string(kIcon, 13)))
                                  .Add(Member("sub/notes.txt", "from the archive"))
                                  .Build()
                                  .bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = kv::test::MakeScratchFolder("unpack-links");
    const fs::path pf = root / "kovr";
    const fs::path outside = root / "outside";
    fs::create_directories(pf);
    fs::create_directories(outside);
    WriteTestFile(outside / "notes.txt", "my notes");
    c.make(pf / "res", outside);

    kv::install::UnpackDefaultFiles(pf.string(), Bytes(archive));

    // Whatever res was, outside holds only the user's file, unchanged.
    EXPECT_EQ(ListTree(outside), std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(ReadTestFile(outside / "notes.txt"), "my notes");
    std::vector<std::string> resTree;
    std::error_code error;
    // symlink_status does not follow a link, so a res that is a link counts as no folder and gives
    // an empty list; the error_code overload does not throw if res is missing.
    if (fs::is_directory(fs::symlink_status(pf / "res", error))) {
      for (const auto& entry : fs::directory_iterator(pf / "res")) {
        resTree.push_back(entry.path().filename().string());
      }
      std::sort(resTree.begin(), resTree.end());
    }
    EXPECT_EQ(resTree, c.resTree);
  }
}

TEST(UnpackDefaultFiles, TheShippedArchiveHoldsTheDefaultFiles) {
  const fs::path pf = kv::test::MakeScratchFolder("unpack-shipped") / "kovr";
  fs::create_directories(pf);
  const auto shipped = kv::res::Find(kv::res::Type::kZIP, kv::install::kDefaultsArchiveId);
  ASSERT_FALSE(shipped.empty());
  kv::install::UnpackDefaultFiles(pf.string(), shipped);
  // korvane.png is not in DefaultsArchive but is in the shipped archive; each unpacked icon must
  // match the source tree byte for byte.
  for (const char* icon : {"uninstall.ico", "korvane.png"}) {
    EXPECT_EQ(ReadTestFile(pf / "res" / icon),
              ReadTestFile(fs::path(KORVANE_SOURCE_DIR) / "res" / "defaults" / icon))
        << icon;
  }
  const std::string shippedSettings =
      ReadTestFile(fs::path(KORVANE_SOURCE_DIR) / "res" / "defaults" / "systemset.ini");
  // Ties kShippedSettings, which the other tests use, to the real shipped file; ASSERT stops the
  // test if they differ.
  ASSERT_EQ(shippedSettings, kShippedSettings);
  // The shipped text, with the marker added to its [Setting] section.
  EXPECT_EQ(Setting(pf, "Setting", "start"), "1001");
  EXPECT_EQ(Setting(pf, "Setting", "fullscreen"), "F11");
  EXPECT_EQ(Setting(pf, "Start", "firststart"), "1");
}

}  // namespace
