#pragma once
// Update hand-over: the process started from a freshly downloaded copy of the
// program puts itself in place of the installed executable and starts it.

#include <string>

namespace kv::install {

// Replaces the executable at `targetPath` with the running one, logs the new
// file's MD5 and version, starts it without arguments and ends this process
// with code 0. `targetPath` must name the installed copy (an entry directly in
// the program folder, see InstalledCopyAt); any other path is refused
// and logged as a failure with EACCES, with nothing written or started.
// Returns only when the replacement failed or was refused (which is logged);
// the caller then goes on as an ordinary start.
void RunUpdateHandOver(const std::string& targetPath);

}  // namespace kv::install
