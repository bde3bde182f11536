#pragma once
// UTF-8 <-> UTF-16 for the wide-character Windows API.

#include <string>
#include <string_view>

namespace kv::platform::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's text for a Win32 error code, without the trailing line break.
std::string ErrorText(unsigned long code, const wchar_t* module = nullptr);

}  // namespace kv::platform::win32
