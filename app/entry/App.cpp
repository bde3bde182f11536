/*
 * Turns the raw command line into one process role through SelectLaunchMode and runs it. The roles
 * that show windows first open the display; when the GUI cannot start, OpenDisplay prints a hint
 * to stderr and the process exits with kNoDisplayExitCode. Uninstall removal and the update
 * hand-over run without a display.
 */
#include "app/entry/App.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/entry/Modes.h"
#include "gamewnd/GameEntry.h"
#include "install/HandOver.h"
#include "install/Uninstall.h"
#include "platform/Gui.h"

namespace kv::app {

namespace {

constexpr int kNoDisplayExitCode = 1;

}  // namespace

bool CLorvik_Q7App::OpenDisplay() {
  if (gui_.Initialize()) {
    return true;
  }
  std::fputs(
      "korvane: cannot open the display; the launcher needs an X11 session (is DISPLAY set?)\n",
      stderr);
  return false;
}

int CLorvik_Q7App::InitInstance(const std::string& commandLine) {
  const LaunchRequest request = SelectLaunchMode(commandLine);
  switch (request.mode) {
    case LaunchMode::kUpdateHandOver:
      // Returns only when the installed copy could not be replaced; this
      // downloaded copy then runs as an ordinary launcher.
      install::RunUpdateHandOver(request.path);
      // Falls through to the ordinary path below, so a failed hand-over still needs a display.
      break;
    case LaunchMode::kUninstallConfirm:
      if (!OpenDisplay()) {
        return kNoDisplayExitCode;
      }
      install::RunUninstallConfirm(gui_, commandLine);
      return 0;
    case LaunchMode::kUninstallRemoval:
      install::RunUninstallRemoval(commandLine);
      return 0;
    case LaunchMode::kGameWindow:
      if (!OpenDisplay()) {
        return kNoDisplayExitCode;
      }
      return gamewnd::RunGameWindow(gui_, request.frameHandle, request.gameUrl);
    case LaunchMode::kOrdinary:
      break;
  }
  if (!OpenDisplay()) {
    return kNoDisplayExitCode;
  }
  // The main window's result: 1 when its modal loop returned a negative value, otherwise 0.
  return RunOrdinaryLauncher(gui_);
}

}  // namespace kv::app
