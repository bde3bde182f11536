#pragma once
// How desktops tell the launcher's windows apart from other programs': every
// window carries the same class (on X11 the WM_CLASS property, instance and
// class name), and the launcher's desktop entries name that class as
// StartupWMClass, so a dock groups the login window, the main window and the
// prompts under the one entry that started them.

namespace kv::platform {

inline constexpr const char* kWindowInstanceName = "korvane";
inline constexpr const char* kWindowClassName = "Korvane";

// The id of the launcher's desktop file as the package installs it
// (io.korvane.Launcher.desktop, KORVANE_APP_ID in cmake/Package.cmake); the
// desktop portal knows the program by it.
inline constexpr const char* kDesktopAppId = "io.korvane.Launcher";

}  // namespace kv::platform
