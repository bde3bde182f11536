#pragma once
// The launcher's own idea of its main window's state. The window manager keeps
// a state of its own and answers requests asynchronously; these flags say what
// the launcher asked for and where a restored window belongs.

#include "platform/Geometry.h"

namespace kv::mainwnd {

struct MainWindowState {
  bool maximized = false;
  bool fullScreen = false;
  // Minimised with the button: the boss key brings the window back in its
  // earlier state and in front. Taken back by the buttons, not by the taskbar.
  bool minimizedByButton = false;
  // Where the window returns to when restored (screen coordinates).
  platform::Rect restoredPlace;
};

}  // namespace kv::mainwnd
