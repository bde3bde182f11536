#pragma once
// Win32 error codes as the C error numbers the portable code logs.

namespace kv::platform::win32 {

// The error number closest to `code` (EIO for the ones without a match).
int ErrorNumber(unsigned long code);

// ErrorNumber of the calling thread's last Win32 error.
int LastErrorNumber();

}  // namespace kv::platform::win32
