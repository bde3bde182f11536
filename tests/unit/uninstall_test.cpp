// The two uninstall stages: what the confirmation stage does for each answer,
// which path a removal command line may touch, and what the removal stage
// takes away in which order.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "install/Uninstall.h"
#include "platform/Keys.h"
#include "platform/Os.h"
#include "tests/fake/FakeGui.h"
#include "tests/support/SandboxEnvironment.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using kv::test::FolderNames;
using kv::test::ReadTestFile;
using kv::test::WriteTestFile;

// One process start the stage asked for: the program to run and the command line it gets, recorded
// so the tests can check both without starting anything.
struct Started {
  std::string program;
  std::string commandLine;
};

// Everything one confirmation run produced: each caption and text it asked with, in order, each
// start it requested, and what ConfirmUninstall returned.
struct ConfirmRun {
  std::vector<std::pair<std::string, std::string>> asked;
  std::vector<Started> started;
  bool result = false;
};

// Runs ConfirmUninstall with a scripted answer. The ask callback records its caption and text and
// returns `answer`, and the start callback records its arguments and reports success. Both lambdas
// capture `run` and `answer` by reference, which holds only because ConfirmUninstall has returned
// before this function does.
ConfirmRun RunConfirm(int answer, const std::string& ownPath, const std::string& dataHome) {
  ConfirmRun run;
  kv::install::ConfirmStage stage;
  stage.ask = [&](const std::string& caption, const std::string& text) {
    run.asked.emplace_back(caption, text);
    return answer;
  };
  stage.start = [&](const std::string& program, const std::string& commandLine) {
    run.started.push_back({program, commandLine});
    return true;
  };
  stage.ownPath = ownPath;
  stage.dataHome = dataHome;
  run.result = kv::install::ConfirmUninstall(stage);
  return run;
}

// Of these five answers, only 2 makes ConfirmUninstall return false; 0, -1 and 3 all go ahead just
// as 1 does. So a failed box or an unknown answer counts as consent here.
TEST(UninstallConfirm, OnlyADeclineStopsIt) {
  struct Case {
    const char* name;
    int answer;
    bool proceeds;
  };
  const Case cases[] = {
      {"OK", 1, true},    {"Cancel, close cross or Escape", 2, false},
      {"zero", 0, true},  {"failure of the box", -1, true},
      {"other", 3, true},
  };
  // Each case gets its own scratch folder, so a copy left by one case cannot make a later one
  // pass.
  for (const Case& c : cases) {
    const fs::path root = kv::test::MakeScratchFolder("confirm");
    // The folder name holds a blank, so that the check on the command line below shows the path is
    // passed on unquoted.
    const fs::path own = root / "installed dir" / "korvane";
    fs::create_directories(own.parent_path());
    WriteTestFile(own, "program bytes");
    // owner_all (0700) | group_read (040) | group_exec (010) gives mode 0750, which the check on
    // the copy's mode below expects to find again.
    fs::permissions(own, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const fs::path dataHome = root / "data";
    fs::create_directories(dataHome);

    const ConfirmRun run = RunConfirm(c.answer, own.string(), dataHome.string());

    // Whatever the answer, the stage asks exactly once.
    ASSERT_EQ(run.asked.size(), 1u) << c.name;
    EXPECT_EQ(run.asked[0].first, "卸载") << c.name;
    EXPECT_EQ(run.asked[0].second, "您是否确认卸载《Korvane》？") << c.name;
    EXPECT_EQ(run.result, c.proceeds) << c.name;
    if (!c.proceeds) {
      EXPECT_TRUE(run.started.empty()) << c.name;
      // A decline leaves the data home empty: no cache folder is made and no copy is written.
      EXPECT_TRUE(FolderNames(dataHome).empty()) << c.name << ": nothing may change";
      continue;
    }
    const fs::path copy = dataHome / "cache" / "q7kovrtmpu.exe";
    EXPECT_EQ(ReadTestFile(copy), "program bytes") << c.name;
    struct stat info {};
    ASSERT_EQ(::stat(copy.c_str(), &info), 0) << c.name;
    // Masking with 0777 drops the file-type bits from st_mode, so only the permission bits are
    // compared with 0750.
    EXPECT_EQ(info.st_mode & 0777, 0750u) << c.name << ": the copy keeps the program's mode";
    ASSERT_EQ(run.started.size(), 1u) << c.name;
    EXPECT_EQ(run.started[0].program, copy.string()) << c.name;
    // The path follows unquoted, blanks and all; the removal stage takes it whole.
    EXPECT_EQ(run.started[0].commandLine, "-u " + own.string()) << c.name;
  }
}

// Covers two points. An existing copy is overwritten with the current program. When the running
// program cannot be read, the stage returns false, starts nothing and leaves the earlier copy as
// it was.
TEST(UninstallConfirm, ReplacesAnEarlierCopyAndStartsNothingWhenItCannotCopy) {
  const fs::path root = kv::test::MakeScratchFolder("confirm-copy");
  const fs::path dataHome = root / "data";
  fs::create_directories(dataHome / "cache");
  WriteTestFile(dataHome / "cache" / "q7kovrtmpu.exe", "stale copy of another program");
  const fs::path own = root / "korvane";
  WriteTestFile(own, "current program");

  ConfirmRun run = RunConfirm(1, own.string(), dataHome.string());
  EXPECT_TRUE(run.result);
  EXPECT_EQ(ReadTestFile(dataHome / "cache" / "q7kovrtmpu.exe"), "current program");

  // The running program cannot be read: the stale copy must not be started.
  WriteTestFile(dataHome / "cache" / "q7kovrtmpu.exe", "stale copy of another program");
  // root/"missing" is never created, so the copy step has nothing to read.
  run = RunConfirm(1, (root / "missing").string(), dataHome.string());
  EXPECT_FALSE(run.result);
  EXPECT_TRUE(run.started.empty());
  // The stale bytes are still there, so a failed copy does not empty or remove the earlier file
  // first.
  EXPECT_EQ(ReadTestFile(dataHome / "cache" / "q7kovrtmpu.exe"), "stale copy of another program");
}

// The stage as the launcher runs it: the skinned box asks; Escape, the close
// cross or Cancel leave everything as it was, Enter goes ahead. The process
// start is recorded instead of made (it would start this test program).
TEST(UninstallConfirm, TheSkinnedBoxAsksForTheRunningProgram) {
  // ConfirmStageFor uses the real executable path, so the copy made here is of this test program,
  // inside the sandbox data home.
  const fs::path copy = kv::test::SandboxDataHome() / "cache" / "q7kovrtmpu.exe";
  const std::string own = kv::platform::ExecutablePath().string();
  struct Case {
    const char* name;
    // A plain function pointer is enough because every answer lambda below captures nothing.
    void (*answer)(kv::fake::FakeWindow&);
    bool proceeds;
  };
  const Case cases[] = {
      {"Escape", [](kv::fake::FakeWindow& w) { w.KeyDown(kv::platform::kKeyEscape); }, false},
      {"close request", [](kv::fake::FakeWindow& w) { w.RequestClose(); }, false},
      {"Enter", [](kv::fake::FakeWindow& w) { w.KeyDown(kv::platform::kKeyReturn); }, true},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // Removes a copy left by the previous case, so that the existence check on the copy below sees
    // only what this case made.
    fs::remove(copy, ignored);
    kv::fake::FakeGui gui;
    std::vector<std::string> texts;
    // This runs when the box is shown modally. It records each text op of the box's paint, then
    // gives the case's answer. Running it pops it from modalScripts.
    gui.modalScripts.push_back([&](kv::fake::FakeWindow& w) {
      for (const auto& op : w.Paint().OpsOf(kv::fake::PaintOp::Kind::kText)) {
        texts.push_back(op.text);
      }
      c.answer(w);
    });
    // ConfirmStageFor fills ask, ownPath and dataHome. Only start is replaced, because a real
    // start would launch this test binary.
    kv::install::ConfirmStage stage = kv::install::ConfirmStageFor(gui);
    std::vector<Started> started;
    stage.start = [&](const std::string& program, const std::string& commandLine) {
      started.push_back({program, commandLine});
      return true;
    };
    EXPECT_EQ(stage.ownPath, own) << c.name;

    EXPECT_EQ(kv::install::ConfirmUninstall(stage), c.proceeds) << c.name;

    EXPECT_TRUE(gui.modalScripts.empty()) << c.name << ": the box was not shown";
    EXPECT_EQ(texts, (std::vector<std::string>{"卸载", "您是否确认卸载《Korvane》？"})) << c.name;
    // The copy exists only when the stage went ahead; Escape and a close request leave no copy
    // behind.
    EXPECT_EQ(fs::exists(copy), c.proceeds) << c.name;
    if (c.proceeds) {
      ASSERT_EQ(started.size(), 1u) << c.name;
      EXPECT_EQ(started[0].program, copy.string()) << c.name;
      EXPECT_EQ(started[0].commandLine, "-u " + own) << c.name;
      // An equal size with the running executable shows the whole file was copied, not just its
      // start.
      EXPECT_EQ(fs::file_size(copy), fs::file_size(own)) << c.name;
    } else {
      EXPECT_TRUE(started.empty()) << c.name;
    }
  }
}

// InstalledExecutableToRemove turns a command line into the path to remove, or "" to refuse. From
// these cases: "-u" must be followed by one separator (blank or tab) and an absolute path.
// Dot-dot, doubled separators and a link to the folder are resolved, and the result is accepted
// only when its parent is exactly the program folder. The folder itself, deeper entries, a
// trailing separator, a relative path, quotes and an empty path are all refused.
TEST(UninstallRemoval, TouchesOnlyAnEntryDirectlyInsideTheProgramFolder) {
  const fs::path root = kv::test::MakeScratchFolder("removal-paths");
  const std::string pf = (root / "data dir" / "rozovizo_7" / "kovr").string();
  fs::create_directories(pf + "/res");
  fs::create_directories(root / "elsewhere");
  // This link lets the "through a link" case show that the path is resolved to the real folder
  // before it is compared.
  fs::create_directory_symlink(pf, root / "link-to-kovr");
  struct Case {
    const char* name;
    std::string commandLine;
    std::string expected;
  };
  const Case cases[] = {
      {"installed executable", "-u " + pf + "/korvane", pf + "/korvane"},
      {"any separator character", "-u\t" + pf + "/korvane", pf + "/korvane"},
      {"other file name in the folder", "-u " + pf + "/korvane-old", pf + "/korvane-old"},
      {"dot-dot that stays inside", "-u " + pf + "/res/../korvane", pf + "/korvane"},
      {"doubled separators", "-u " + pf + "//korvane", pf + "/korvane"},
      {"through a link to the folder", "-u " + (root / "link-to-kovr").string() + "/korvane",
       pf + "/korvane"},
      {"the res folder names the folder", "-u " + pf + "/res", pf + "/res"},
      {"elsewhere", "-u " + (root / "elsewhere").string() + "/korvane", ""},
      {"dot-dot leading out", "-u " + pf + "/../../../elsewhere/korvane", ""},
      {"a file in res", "-u " + pf + "/res/systemset.ini", ""},
      {"the program folder itself", "-u " + pf, ""},
      {"trailing separator", "-u " + pf + "/korvane/", ""},
      {"relative path", "-u korvane", ""},
      {"quoted path is not unquoted", "-u \"" + pf + "/korvane\"", ""},
      {"no path", "-u ", ""},
      {"prefix only", "-u", ""},
      {"user's home", "-u " + root.string(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::install::InstalledExecutableToRemove(c.commandLine, pf), c.expected) << c.name;
  }
  // With no program folder given, even the installed executable's own path is refused.
  EXPECT_EQ(kv::install::InstalledExecutableToRemove("-u " + pf + "/korvane", ""), "")
      << "no program folder";
}

// Records every removal and carries it out, so that the emptiness tests of the
// menu folders see the real result of the steps before them.
class RecordingActions final : public kv::install::RemovalActions {
 public:
  // One line per call in call order: "trash " + path for RemovePath, "delete " + path for
  // DeleteFile. Failed calls are logged too.
  std::vector<std::string> log;

  bool RemovePath(const std::string& path) override { return Do("trash ", path); }
  bool DeleteFile(const std::string& path) override { return Do("delete ", path); }

 private:
  // The log line is written before the removal, so it also records attempts on missing paths.
  // remove_all with an error_code does not throw, and it removes a link itself rather than what it
  // leads to. It returns the count of entries removed, so a missing path gives 0 and the call
  // reports false.
  bool Do(const std::string& what, const std::string& path) {
    log.push_back(what + path);
    std::error_code error;
    return fs::remove_all(path, error) > 0;
  }
};

// An installation's layout plus the derived paths the removal tests check against.
struct Installation {
  kv::install::InstallLayout layout;
  // The shortcut names come from LoadShortcutNames, the same source RemoveInstallation is given.
  kv::install::ShortcutNames names = kv::install::LoadShortcutNames();
  std::string menu;        // programs/Korvane/Korvane
  std::string menuParent;  // programs/Korvane
  std::string installed;
};

// An installation as the setup leaves it, below `root`.
Installation MakeInstallation(const fs::path& root) {
  Installation in;
  in.layout.programFolder = (root / "data" / "rozovizo_7" / "kovr").string();
  in.layout.desktopFolder = (root / "Desktop").string();
  in.layout.programsFolder = (root / "data" / "applications").string();
  in.menuParent = in.layout.programsFolder + "/Korvane";
  in.menu = in.menuParent + "/Korvane";
  in.installed = in.layout.programFolder + "/korvane";
  // The uninstall copy has the same cache name the confirmation stage writes to.
  in.layout.uninstallCopy = (root / "data" / "cache" / "q7kovrtmpu.exe").string();
  fs::create_directories(in.layout.programFolder + "/res");
  fs::create_directories(in.layout.programFolder + "/webdata");
  fs::create_directories(in.layout.programFolder + "/webcache/WebKitCache");
  fs::create_directories(root / "data" / "cache");
  WriteTestFile(in.layout.uninstallCopy, "program");
  WriteTestFile(in.layout.programFolder + "/webdata/cookies.sqlite", "cookies");
  fs::create_directories(in.layout.desktopFolder);
  fs::create_directories(in.menu);
  WriteTestFile(in.installed, "program");
  WriteTestFile(in.layout.programFolder + "/res/systemset.ini", "[Start]\r\nfirststart=0\r\n");
  WriteTestFile(in.layout.desktopFolder + "/《Korvane》.desktop", "x");
  WriteTestFile(in.menu + "/Korvane.desktop", "x");
  WriteTestFile(in.menu + "/卸载-Korvane.desktop", "x");
  return in;
}

// Checks the exact order of removals. First the desktop shortcut, then the two menu shortcuts (the
// uninstall one first), the executable, res, webdata and webcache, and the temporary copy. The two
// menu folders come last, inner one first, because each is removed only once it is empty.
// Shortcuts and folders go through RemovePath ("trash"); the executable and the copy go through
// DeleteFile ("delete").
TEST(UninstallRemoval, RemovesShortcutsExecutableResAndEmptyMenuFoldersInOrder) {
  const Installation in = MakeInstallation(kv::test::MakeScratchFolder("removal"));
  RecordingActions actions;
  kv::install::RemoveInstallation(in.layout, in.names, "-u " + in.installed, actions);
  const std::vector<std::string> expected = {
      "trash " + in.layout.desktopFolder + "/《Korvane》.desktop",
      "trash " + in.menu + "/卸载-Korvane.desktop",
      "trash " + in.menu + "/Korvane.desktop",
      "delete " + in.installed,
      "trash " + in.layout.programFolder + "/res",
      "trash " + in.layout.programFolder + "/webdata",
      "trash " + in.layout.programFolder + "/webcache",
      "delete " + in.layout.uninstallCopy,
      "trash " + in.menu,
      "trash " + in.menuParent,
  };
  EXPECT_EQ(actions.log, expected);
  // The program folder itself is only emptied, never removed.
  EXPECT_TRUE(fs::is_directory(in.layout.programFolder)) << "the program folder stays";
  EXPECT_TRUE(FolderNames(in.layout.programFolder).empty());
}

// Each case changes one thing from a normal installation and checks what must then survive.
TEST(UninstallRemoval, LeavesWhatItMustNotTouch) {
  struct Case {
    const char* name;
    std::vector<std::string> extraFiles;  // relative to the programs folder
    bool foreignPath;
    bool noDesktop;
    bool executableMissing;
  };
  const Case cases[] = {
      {"menu folder holding another file", {"Korvane/Korvane/notes.txt"}, false, false, false},
      {"parent menu folder holding another file", {"Korvane/other.desktop"}, false, false, false},
      {"command line naming a file elsewhere", {}, true, false, false},
      {"no desktop folder known", {}, false, true, false},
      {"installed executable already gone", {}, false, false, true},
  };
  for (const Case& c : cases) {
    const fs::path root = kv::test::MakeScratchFolder("removal-keeps");
    Installation in = MakeInstallation(root);
    for (const std::string& extra : c.extraFiles) {
      // A file the user put in a menu folder keeps that folder non-empty, so the empty-folder step
      // must leave it.
      WriteTestFile(in.layout.programsFolder + "/" + extra, "user's");
    }
    const fs::path foreign = root / "Documents" / "korvane";
    fs::create_directories(foreign.parent_path());
    WriteTestFile(foreign, "the user's own file");
    WriteTestFile(foreign.parent_path() / "res", "the user's own res");
    if (c.noDesktop) {
      // An empty desktopFolder means the desktop shortcut is not looked for, so it survives (see
      // the desktop check below).
      in.layout.desktopFolder.clear();
    }
    if (c.executableMissing) {
      fs::remove(in.installed);
    }
    // A foreign target is refused by the path check. The checks below then show that the
    // executable, res, webdata, webcache and the temporary copy all stay too, while the menu
    // shortcuts still go.
    const std::string target = c.foreignPath ? foreign.string() : in.installed;

    RecordingActions actions;
    kv::install::RemoveInstallation(in.layout, in.names, "-u " + target, actions);

    for (const std::string& extra : c.extraFiles) {
      EXPECT_EQ(ReadTestFile(in.layout.programsFolder + "/" + extra), "user's") << c.name;
    }
    // The inner menu folder survives only when the extra file sits inside it. The parent survives
    // whenever any extra file exists, since it then holds either that file or the kept inner
    // folder.
    const bool innerKept = !c.extraFiles.empty() && c.extraFiles[0].starts_with("Korvane/Korvane/");
    EXPECT_EQ(fs::exists(in.menu), innerKept) << c.name;
    EXPECT_EQ(fs::exists(in.menuParent), !c.extraFiles.empty()) << c.name;
    EXPECT_FALSE(fs::exists(in.menu + "/Korvane.desktop")) << c.name;
    EXPECT_FALSE(fs::exists(in.menu + "/卸载-Korvane.desktop")) << c.name;
    EXPECT_EQ(fs::exists(root / "Desktop" / "《Korvane》.desktop"), c.noDesktop) << c.name;

    EXPECT_EQ(ReadTestFile(foreign), "the user's own file") << c.name;
    EXPECT_EQ(ReadTestFile(foreign.parent_path() / "res"), "the user's own res") << c.name;
    EXPECT_EQ(fs::exists(in.installed), c.foreignPath) << c.name;
    EXPECT_EQ(fs::exists(in.layout.programFolder + "/res"), c.foreignPath) << c.name;
    EXPECT_EQ(fs::exists(in.layout.programFolder + "/webdata"), c.foreignPath) << c.name;
    EXPECT_EQ(fs::exists(in.layout.programFolder + "/webcache"), c.foreignPath) << c.name;
    EXPECT_EQ(fs::exists(in.layout.uninstallCopy), c.foreignPath) << c.name;
    // When the executable is already gone, no delete of it may appear in the log, so its absence
    // is checked before DeleteFile is called.
    for (const std::string& line : actions.log) {
      EXPECT_FALSE(line == "delete " + in.installed && c.executableMissing)
          << c.name << ": " << line;
    }
  }
}

// The web folders and the temporary copy may be links to the user's files:
// the links go, what they lead to stays byte for byte, and files the launcher
// did not make beside the program stay too.
TEST(UninstallRemoval, RemovesLinksAsLinksAndNothingElse) {
  const fs::path root = kv::test::MakeScratchFolder("removal-links");
  Installation in = MakeInstallation(root);
  const fs::path outside = root / "home" / "Documents";
  fs::create_directories(outside / "photos");
  WriteTestFile(outside / "notes.sh", "#!/bin/sh\necho mine\n");
  WriteTestFile(outside / "photos" / "a.jpg", "jpeg");
  fs::remove_all(in.layout.programFolder + "/webdata");
  fs::remove_all(in.layout.programFolder + "/webcache");
  fs::remove(in.layout.uninstallCopy);
  // webdata and webcache become directory links into the user's tree, and the uninstall copy
  // becomes a file link. The removal must take the links and leave their targets untouched.
  fs::create_directory_symlink(outside, in.layout.programFolder + "/webdata");
  fs::create_directory_symlink(outside / "photos", in.layout.programFolder + "/webcache");
  fs::create_symlink(outside / "notes.sh", in.layout.uninstallCopy);
  WriteTestFile(in.layout.programFolder + "/notes.txt", "the user's own file");

  RecordingActions actions;
  kv::install::RemoveInstallation(in.layout, in.names, "-u " + in.installed, actions);

  // The outside tree keeps exactly its two entries with the same bytes, so none of the three links
  // was followed.
  EXPECT_EQ(FolderNames(outside), (std::set<std::string>{"notes.sh", "photos"}));
  EXPECT_EQ(FolderNames(outside / "photos"), std::set<std::string>{"a.jpg"});
  EXPECT_EQ(ReadTestFile(outside / "notes.sh"), "#!/bin/sh\necho mine\n");
  EXPECT_EQ(ReadTestFile(outside / "photos" / "a.jpg"), "jpeg");
  EXPECT_FALSE(fs::is_symlink(in.layout.uninstallCopy));
  // symlink_status does not follow the link, so this would still report a dangling link. Its
  // absence means the link itself was removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(in.layout.uninstallCopy)));
  // notes.txt was not made by the setup and is the only entry left in the program folder.
  EXPECT_EQ(FolderNames(in.layout.programFolder), std::set<std::string>{"notes.txt"});
}

// DeleteToRecycleBin and RemovePath return false for a missing file, a path under a missing
// folder, and an empty path. Neither leaves anything behind in root, such as the missing parent
// folder.
TEST(RecycleBin, AMissingPathSimplyFails) {
  const fs::path root = kv::test::MakeScratchFolder("recycle-missing");
  EXPECT_FALSE(kv::install::DeleteToRecycleBin((root / "no such file").string()));
  EXPECT_FALSE(kv::install::RemovePath((root / "no such folder" / "x.desktop").string()));
  EXPECT_FALSE(kv::install::DeleteToRecycleBin(""));
  EXPECT_TRUE(FolderNames(root).empty());
}

}  // namespace
