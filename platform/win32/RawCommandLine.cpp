/*
 * Strips the program name and the blanks after it from a wide command line and returns the rest as
 * UTF-8.
 */
#include "platform/win32/RawCommandLine.h"

#include <windows.h>

#include "platform/win32/WideText.h"

namespace kv::platform::win32 {

std::string RawArguments(std::wstring_view line) {
  std::size_t at = 0;
  if (!line.empty() && line.front() == L'"') {
    const std::size_t close = line.find(L'"', 1);
    // An unclosed quote makes the whole line the name, so the result is empty; `"a b.exe"  -x`
    // gives `-x`.
    at = close == std::wstring_view::npos ? line.size() : close + 1;
  } else {
    while (at < line.size() && line[at] != L' ' && line[at] != L'\t') {
      ++at;
    }
  }
  while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) {
    ++at;
  }
  return Narrow(line.substr(at));
}

std::string RawCommandLine() {
  return RawArguments(::GetCommandLineW());
}

}  // namespace kv::platform::win32
