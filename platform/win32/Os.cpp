// Folders, processes, the debug channel and the clock, the Windows way.

#include "platform/Os.h"

#include <windows.h>
// After windows.h:
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/Clock.h"
#include "platform/win32/Handles.h"
#include "platform/win32/WideText.h"

namespace kv::platform {

namespace {

std::filesystem::path KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR text = nullptr;
  std::filesystem::path folder;
  // KF_FLAG_CREATE: a fresh profile may not have the folder yet.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &text))) {
    folder = text;
  }
  ::CoTaskMemFree(text);
  return folder;
}

// Quotes one command-line word so that CommandLineToArgvW and the C runtime
// read it back unchanged.
std::wstring QuoteWord(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return word;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

}  // namespace

std::filesystem::path UserDataHome() {
  return KnownFolder(FOLDERID_RoamingAppData);
}

std::filesystem::path UserConfigHome() {
  return KnownFolder(FOLDERID_RoamingAppData);
}

std::filesystem::path MachineConfigFolder() {
  return KnownFolder(FOLDERID_ProgramData);
}

std::filesystem::path DesktopFolder() {
  return KnownFolder(FOLDERID_Desktop);
}

std::filesystem::path ProgramsMenuFolder() {
  return KnownFolder(FOLDERID_Programs);
}

std::filesystem::path ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return {};
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool StartProcess(const std::filesystem::path& program, const std::string& commandLine) {
  // The child's command line is its quoted program name, a blank and then
  // exactly `commandLine`; the receiver takes everything after the first word.
  std::wstring line = QuoteWord(program.wstring());
  if (!commandLine.empty()) {
    line += L' ';
    line += win32::Widen(commandLine);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  win32::Handle process(info.hProcess);
  win32::Handle thread(info.hThread);
  return true;
}

void ExitProcess(int code) {
  std::fflush(nullptr);
  ::ExitProcess(static_cast<UINT>(code));
}

void DebugTrace(std::string_view line) {
  if (line.ends_with("\r\n")) {
    line.remove_suffix(2);
  }
  const std::wstring text = L"korvane: " + win32::Widen(line) + L"\n";
  ::OutputDebugStringW(text.c_str());
}

bool LocalTimeNow(std::tm& local) {
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_s(&local, &now) == 0;
}

}  // namespace kv::platform
