#pragma once
// The raw command line as the launcher's modes read it: what follows the
// program name in GetCommandLineW.

#include <string>
#include <string_view>

namespace kv::platform::win32 {

// Skips the program name (quoted, or up to the first blank) and the blanks
// after it; the rest comes back as UTF-8, exactly as it was written.
std::string RawArguments(std::wstring_view line);

// RawArguments of this process's own command line.
std::string RawCommandLine();

}  // namespace kv::platform::win32
