// Process entry on Windows. The raw command line of the launcher is what
// follows the program name in GetCommandLineW, as the modes expect it.
// Only the modes that need no window are built so far.

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "install/HandOver.h"
#include "install/Uninstall.h"
#include "platform/win32/RawCommandLine.h"

namespace {

constexpr int kNoWindowBackend = 2;

int NoWindowBackend() {
  std::fputs("korvane: this mode needs a window, and the Windows window backend is not built yet\n",
             stderr);
  return kNoWindowBackend;
}

}  // namespace

int main() {
  const std::string commandLine = kv::platform::win32::RawCommandLine();
  const kv::app::LaunchRequest request = kv::app::SelectLaunchMode(commandLine);
  switch (request.mode) {
    case kv::app::LaunchMode::kUpdateHandOver:
      // Returns only when the installed copy could not be replaced; this copy
      // would then run as an ordinary launcher.
      kv::install::RunUpdateHandOver(request.path);
      return NoWindowBackend();
    case kv::app::LaunchMode::kUninstallRemoval:
      kv::install::RunUninstallRemoval(commandLine);
      return 0;
    case kv::app::LaunchMode::kUninstallConfirm:
    case kv::app::LaunchMode::kGameWindow:
    case kv::app::LaunchMode::kOrdinary:
      break;
  }
  return NoWindowBackend();
}
