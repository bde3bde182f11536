/*
 * Builds the names and paths of the per-user installation from string-table entries and platform
 * folders, and checks paths given on a command line. LoadShortcutNames joins the loaded titles
 * into the three link file names. CurrentInstallLayout trims every folder of its final '/', so
 * that callers can always join with "/". InstalledCopyAt accepts a path only when its canonical
 * parent equals the canonical program folder, and returns it rebuilt on the program folder's own
 * text.
 */
#include "install/InstallLayout.h"

#include <filesystem>
#include <system_error>

#include "app/Paths.h"
#include "platform/Os.h"
#include "res/Resources.h"
#include "res/StringIds.h"

namespace kv::install {

namespace {

// The per-user root of the application's profile values, the same name on every platform.
constexpr const char* kProfileRoot = "应用程序向导生成的本地应用程序";
constexpr const char* kApplicationName = "korvane";
constexpr const char* kLinkExtension = ".desktop";

// Stops at one character, so "/" stays "/"; "/a//" becomes "/a".
std::string WithoutFinalSlash(std::string folder) {
  while (folder.size() > 1 && folder.ends_with('/')) {
    folder.pop_back();
  }
  return folder;
}

}  // namespace

ShortcutNames LoadShortcutNames() {
  ShortcutNames names;
  names.gameTitle = res::LoadString(res::IDS_GAME_TITLE);
  names.menuFolder = res::LoadString(res::IDS_MENU_FOLDER);
  names.publisher = res::LoadString(res::IDS_PUBLISHER);
  names.uninstallTitle = res::LoadString(res::IDS_UNINSTALL_TITLE);
  // With no publisher string, the name is just "《" + title + "》.desktop".
  names.desktopLinkFile = names.publisher + "《" + names.gameTitle + "》" + kLinkExtension;
  names.programLinkFile = names.gameTitle + kLinkExtension;
  names.uninstallLinkFile = names.uninstallTitle + kLinkExtension;
  return names;
}

InstallLayout CurrentInstallLayout() {
  InstallLayout layout;
  layout.programFolder = WithoutFinalSlash(app::GetProgramFolder());
  layout.runningExecutable = platform::ExecutablePath().string();
  layout.desktopFolder = WithoutFinalSlash(platform::DesktopFolder().string());
  layout.programsFolder = WithoutFinalSlash(platform::ProgramsMenuFolder().string());
  const std::filesystem::path machine = platform::MachineConfigFolder();
  layout.uninstallEntryFile =
      (machine / res::LoadString(res::IDS_PUBLISHER_FOLDER) / "uninstall" / kUninstallKeyName)
          .string();
  layout.profileFile =
      (platform::UserConfigHome() / kProfileRoot / kApplicationName / "profile.ini").string();
  // Joined with no '/' between, as ConfirmUninstall joins the same name to its trimmed data home,
  // so both name the same file.
  layout.uninstallCopy = WithoutFinalSlash(platform::UserDataHome().string()) +
                         res::LoadString(res::IDS_UNINSTALL_TEMP_NAME);
  return layout;
}

std::string InstalledCopyAt(const std::string& path, const std::string& programFolder) {
  if (path.empty() || programFolder.empty()) {
    return {};
  }
  // Folds "." and ".." lexically: "/p/x/../k" becomes "/p/k" before its parent is compared.
  const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
  if (!normal.is_absolute() || !normal.has_filename() || normal.filename() == "." ||
      normal.filename() == "..") {
    return {};
  }
  std::error_code parentError;
  std::error_code folderError;
  // Links resolve here, so a link to the program folder matches it; an error on either side
  // refuses the path.
  const auto parent = std::filesystem::weakly_canonical(normal.parent_path(), parentError);
  const auto folder = std::filesystem::weakly_canonical(programFolder, folderError);
  if (parentError || folderError || parent != folder) {
    return {};
  }
  // "/p//k" with folder "/p/" gives "/p/k", not the canonical spelling.
  return WithoutFinalSlash(programFolder) + "/" + normal.filename().string();
}

std::string InstalledExecutable(const InstallLayout& layout) {
  return layout.programFolder + "/" +
         std::filesystem::path(layout.runningExecutable).filename().string();
}

std::string StartMenuFolder(const InstallLayout& layout, const ShortcutNames& names) {
  if (layout.programsFolder.empty()) {
    return {};
  }
  return layout.programsFolder + "/" + names.menuFolder + "/" + names.gameTitle;
}

std::string SettingsFileIn(const std::string& programFolder) {
  return programFolder + "/" + res::LoadString(res::IDS_SETTINGS_FILE);
}

}  // namespace kv::install
