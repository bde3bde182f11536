#include <filesystem>

#include "install/DesktopEntry.h"
#include "install/Setup.h"
#include "platform/AppIdentity.h"
#include "platform/Os.h"

namespace kv::install {

namespace {

// Desktops start only launchers that are executable (and, on some, marked trusted).
constexpr unsigned kLinkMode = 0755;

// Both icons come out of the defaults archive into the program folder's res/.
constexpr const char* kUninstallIcon = "/res/uninstall.ico";
constexpr const char* kProgramIcon = "/res/korvane.png";

}  // namespace

bool CreateShellLink(const std::string& target, const std::string& arguments,
                     const std::string& folder, const std::string& linkFileName,
                     bool useUninstallIcon) {
  if (folder.empty() || linkFileName.empty()) {
    return false;
  }
  DesktopShortcut shortcut;
  shortcut.name = std::filesystem::path(linkFileName).stem().string();
  shortcut.program = target;
  shortcut.arguments = arguments;
  // A program file carries no icon of its own here, so every shortcut names
  // an icon file beside the target: the uninstall icon or the program's own.
  shortcut.iconPath = std::filesystem::path(target).parent_path().string() +
                      (useUninstallIcon ? kUninstallIcon : kProgramIcon);
  shortcut.windowClass = platform::kWindowClassName;
  return platform::WriteFileAtomically(folder + "/" + linkFileName, ComposeDesktopEntry(shortcut),
                                       kLinkMode);
}

}  // namespace kv::install
