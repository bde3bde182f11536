// Test helper: writes the raw command line after its own name (UTF-8) to the
// file named by the KV_RECORD_FILE environment variable, then exits with 7.

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/WideText.h"

int main() {
  std::wstring_view line = ::GetCommandLineW();
  std::size_t at = 0;
  if (!line.empty() && line.front() == L'"') {
    at = line.find(L'"', 1);
    at = at == std::wstring_view::npos ? line.size() : at + 1;
  } else {
    while (at < line.size() && line[at] != L' ') {
      ++at;
    }
  }
  if (at < line.size()) {
    ++at;  // the one blank between the name and the arguments
  }
  wchar_t file[MAX_PATH];
  if (::GetEnvironmentVariableW(L"KV_RECORD_FILE", file, MAX_PATH) == 0) {
    return 1;
  }
  const std::string text = kv::platform::win32::Narrow(line.substr(at));
  std::FILE* out = ::_wfopen(file, L"wb");
  if (out == nullptr) {
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), out);
  std::fclose(out);
  return 7;
}
