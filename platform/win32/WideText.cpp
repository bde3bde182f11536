/*
 * Converts between UTF-8 and UTF-16 with two calls each, one to size the output and one to fill
 * it, and turns Win32 error codes into trimmed message text.
 */
#include "platform/win32/WideText.h"

#include <windows.h>

namespace kv::platform::win32 {

std::wstring Widen(std::string_view utf8) {
  // Empty input returns at once, so neither conversion call sees a zero length.
  if (utf8.empty()) {
    return {};
  }
  // Lengths are passed explicitly, so no terminator is counted: "é" is two bytes and sizes to one
  // wide character.
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(),
                        size, nullptr, nullptr);
  return narrow;
}

std::string ErrorText(unsigned long code, const wchar_t* module) {
  wchar_t* text = nullptr;
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE source = nullptr;
  // The messages of an already loaded module are searched along with the system's; a module that
  // is not loaded leaves only the system table.
  if (module != nullptr) {
    source = ::GetModuleHandleW(module);
    if (source != nullptr) {
      flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
  }
  const DWORD length =
      ::FormatMessageW(flags, source, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string result = length > 0 ? Narrow(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) {
    ::LocalFree(text);
  }
  while (!result.empty() &&
         (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
    result.pop_back();
  }
  // With no message found, the result still reads, for example, "error 5".
  if (result.empty()) {
    result = "error " + std::to_string(code);
  }
  return result;
}

}  // namespace kv::platform::win32
