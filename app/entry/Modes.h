#pragma once
// The ordinary launcher's entry: the login, then the main window. The other
// roles' entries live with their rooms (gamewnd/GameEntry.h, install/HandOver.h,
// install/Uninstall.h).

namespace kv::platform {
class Gui;
}

namespace kv::app {

// Ordinary launcher: login, then the main window until it ends. Returns the exit code.
int RunOrdinaryLauncher(platform::Gui& gui);

}  // namespace kv::app
