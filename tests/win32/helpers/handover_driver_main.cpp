// Test helper: a launcher whose only modes are the real hand-over ("-d <path>")
// and, for any other command line, writing that command line to the file named
// by KV_RECORD_FILE (so a test sees that the installed copy was started, and
// how). Carries the newer version, like the download of an update.

#include <windows.h>

#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "install/HandOver.h"
#include "platform/win32/RawCommandLine.h"

int main() {
  const std::string commandLine = kv::platform::win32::RawCommandLine();
  const kv::app::LaunchRequest request = kv::app::SelectLaunchMode(commandLine);
  if (request.mode == kv::app::LaunchMode::kUpdateHandOver) {
    kv::install::RunUpdateHandOver(request.path);
    return 4;  // the hand-over returned: the installed copy was not replaced
  }
  wchar_t file[MAX_PATH];
  if (::GetEnvironmentVariableW(L"KV_RECORD_FILE", file, MAX_PATH) == 0) {
    return 1;
  }
  // Written under another name and renamed, so a reader never sees half of it.
  const std::wstring partial = std::wstring(file) + L".part";
  std::FILE* out = ::_wfopen(partial.c_str(), L"wb");
  if (out == nullptr) {
    return 1;
  }
  const std::string text = "started:" + commandLine;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return ::MoveFileExW(partial.c_str(), file, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
