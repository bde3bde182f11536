#pragma once
// What the player hears when the desktop lets the boss key reach the launcher
// only while one of its windows has the focus (a Wayland session without the
// desktop portal's global shortcuts): the boss key could then not bring a
// hidden launcher back. Told once per user, in the launcher's prompt box; the
// run log gets a line every time.

#include <filesystem>

#include "platform/Window.h"

namespace kv::mainwnd {

inline constexpr char kHotkeyNoticeTitle[] = "老板键提示";
inline constexpr char kHotkeyNoticeText[] =
    "当前桌面不让程序接收全局快捷键，老板键只在登入器窗口激活时有效。";
inline constexpr char kHotkeyNoticeLog[] =
    "Boss key works only while the launcher has the focus: the desktop delivers no global "
    "shortcuts";

// Refresh and fullscreen act only while the launcher is active anyway; the boss
// key must also reach a hidden or inactive launcher.
constexpr bool BossKeyNeedsNotice(platform::HotkeyReach reach) {
  return reach == platform::HotkeyReach::kWhileFocused;
}

// The marker that the player was told: "bosskey-notice" in the program
// folder's res sub-folder (it goes with the uninstallation).
std::filesystem::path HotkeyNoticeMarker();

// True the first time for this user, and marks it: never again afterwards.
// False also when the marker cannot be written (the player would be told on
// every start otherwise).
bool TakeHotkeyNotice();

}  // namespace kv::mainwnd
