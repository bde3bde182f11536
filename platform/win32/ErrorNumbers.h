#pragma once
// Win32 error codes as the C error numbers the portable code logs.

namespace kv::platform::win32 {

// The error number closest to `code` (EIO for the ones without a match).
int ErrorNumber(unsigned long code);

}  // namespace kv::platform::win32
