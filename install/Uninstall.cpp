#include "install/Uninstall.h"

#include <filesystem>
#include <system_error>

#include "app/FileUtil.h"
#include "platform/Os.h"
#include "res/Resources.h"
#include "res/StringIds.h"
#include "ui/CustomMessageBox.h"

namespace kv::install {

namespace {

constexpr int kDeclined = 2;

// Only a folder that can be listed and holds nothing is taken away; one that
// cannot be read may well hold something.
bool HoldsNothing(const std::string& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  return !error && it == std::filesystem::directory_iterator();
}

bool IsFileOrLink(const std::string& path) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  return !error &&
         (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status));
}

class TrashAndDelete final : public RemovalActions {
 public:
  bool RemovePath(const std::string& path) override { return install::RemovePath(path); }
  bool DeleteFile(const std::string& path) override {
    std::error_code error;
    return std::filesystem::remove(path, error) && !error;
  }
};

}  // namespace

bool DeleteToRecycleBin(const std::string& path) {
  return !path.empty() && platform::MoveToTrash(path);
}

void NotifyShellRemoved(const std::string&) {
  // Nothing to send: file managers, desktops and menus watch their folders
  // (inotify through GIO) and see the removal by themselves.
}

bool RemovePath(const std::string& path) {
  if (!DeleteToRecycleBin(path)) {
    return false;
  }
  NotifyShellRemoved(path);
  return true;
}

std::string UninstallQuestion(const std::string& gameTitle) {
  return "您是否确认卸载《" + gameTitle + "》？";
}

bool ConfirmUninstall(const ConfirmStage& stage) {
  if (stage.ask(kUninstallCaption, UninstallQuestion(res::LoadString(res::IDS_GAME_TITLE))) ==
      kDeclined) {
    return false;
  }
  std::error_code error;
  std::filesystem::create_directory(stage.dataHome + "/cache", error);
  const std::string copy = stage.dataHome + res::LoadString(res::IDS_UNINSTALL_TEMP_NAME);
  // A copy that failed would leave whatever an earlier run put there: start
  // nothing rather than an unknown program.
  if (platform::ReplaceFileAtomically(stage.ownPath, copy) != 0) {
    return false;
  }
  return stage.start(copy, "-u " + stage.ownPath);
}

std::string InstalledExecutableToRemove(const std::string& commandLine,
                                        const std::string& programFolder) {
  if (commandLine.size() <= 3) {
    return {};
  }
  return InstalledCopyAt(commandLine.substr(3), programFolder);
}

void RemoveInstallation(const InstallLayout& layout, const ShortcutNames& names,
                        const std::string& commandLine, RemovalActions& actions) {
  if (!layout.desktopFolder.empty()) {
    actions.RemovePath(layout.desktopFolder + "/" + names.desktopLinkFile);
  }
  const std::string menu = StartMenuFolder(layout, names);
  if (!menu.empty()) {
    actions.RemovePath(menu + "/" + names.uninstallLinkFile);
    actions.RemovePath(menu + "/" + names.programLinkFile);
  }
  const std::string installed = InstalledExecutableToRemove(commandLine, layout.programFolder);
  if (!installed.empty()) {
    if (IsFileOrLink(installed)) {
      actions.DeleteFile(installed);
    }
    actions.RemovePath(layout.programFolder + "/res");
    // What the launcher made beside the program: the web engine's folders and
    // the temporary copy this stage runs from (a running file can go here).
    // A link at one of these names goes as a link; nothing else is touched.
    for (const char* folder : {"/webdata", "/webcache"}) {
      if (app::EntryExists(layout.programFolder + folder)) {
        actions.RemovePath(layout.programFolder + folder);
      }
    }
    if (!layout.uninstallCopy.empty() && IsFileOrLink(layout.uninstallCopy)) {
      actions.DeleteFile(layout.uninstallCopy);
    }
  }
  if (!menu.empty()) {
    if (HoldsNothing(menu)) {
      actions.RemovePath(menu);
    }
    const std::string menuParent = layout.programsFolder + "/" + names.menuFolder;
    if (HoldsNothing(menuParent)) {
      actions.RemovePath(menuParent);
    }
  }
}

ConfirmStage ConfirmStageFor(platform::Gui& gui) {
  ConfirmStage stage;
  stage.ask = [&gui](const std::string& caption, const std::string& text) {
    ui::CCustomMessageBox box(gui);
    box.SetTexts(caption, text);
    return box.DoModal();
  };
  stage.start = [](const std::string& program, const std::string& commandLine) {
    return platform::StartProcess(program, commandLine);
  };
  stage.ownPath = platform::ExecutablePath().string();
  stage.dataHome = platform::UserDataHome().string();
  while (stage.dataHome.size() > 1 && stage.dataHome.ends_with('/')) {
    stage.dataHome.pop_back();
  }
  return stage;
}

void RunUninstallConfirm(platform::Gui& gui, const std::string&) {
  ConfirmUninstall(ConfirmStageFor(gui));
}

void RunUninstallRemoval(const std::string& commandLine) {
  TrashAndDelete actions;
  RemoveInstallation(CurrentInstallLayout(), LoadShortcutNames(), commandLine, actions);
}

}  // namespace kv::install
