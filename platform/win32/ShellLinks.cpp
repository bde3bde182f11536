/*
 * Writes and reads .lnk shortcuts through the shell's link object. Each call opens its own
 * ComScope, creates an in-process IShellLinkW, and saves or loads the file through its
 * IPersistFile interface. Paths pass as wide text directly, while arguments and description cross
 * as UTF-8 through Widen and Narrow.
 */
#include "platform/win32/ShellLinks.h"

#include <windows.h>
// After windows.h:
#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "platform/win32/Handles.h"
#include "platform/win32/WideText.h"

namespace kv::platform::win32 {

namespace {

// Size, in wide characters, of the single buffer that ReadShellLink's getters fill one after
// another.
constexpr int kMaxText = 32768;

bool MakeLink(ComPtr<IShellLinkW>& link) {
  return SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IShellLinkW, link.outVoid()));
}

}  // namespace

bool WriteShellLink(const std::filesystem::path& file, const ShellLinkInfo& info) {
  ComScope com;
  ComPtr<IShellLinkW> link;
  if (!com.usable() || !MakeLink(link)) {
    return false;
  }
  const std::wstring arguments = Widen(info.arguments);
  const std::wstring description = Widen(info.description);
  // Target, arguments, working folder and description must all be accepted; one refusal abandons
  // the link before anything is saved.
  if (FAILED(link->SetPath(info.target.c_str())) || FAILED(link->SetArguments(arguments.c_str())) ||
      FAILED(link->SetWorkingDirectory(info.workingFolder.c_str())) ||
      FAILED(link->SetDescription(description.c_str()))) {
    return false;
  }
  // With no icon, the location is never set and iconIndex is ignored.
  if (!info.icon.empty() && FAILED(link->SetIconLocation(info.icon.c_str(), info.iconIndex))) {
    return false;
  }
  ComPtr<IPersistFile> persist;
  return SUCCEEDED(link->QueryInterface(IID_IPersistFile, persist.outVoid())) &&
         SUCCEEDED(persist->Save(file.c_str(), TRUE));
}

std::optional<ShellLinkInfo> ReadShellLink(const std::filesystem::path& file) {
  ComScope com;
  ComPtr<IShellLinkW> link;
  ComPtr<IPersistFile> persist;
  if (!com.usable() || !MakeLink(link) ||
      FAILED(link->QueryInterface(IID_IPersistFile, persist.outVoid())) ||
      FAILED(persist->Load(file.c_str(), STGM_READ))) {
    return std::nullopt;
  }
  std::wstring text(kMaxText, L'\0');
  // take copies the text up to its first NUL, then blanks the buffer, so a later getter that
  // writes less shows nothing of the earlier value.
  auto take = [&text] {
    std::wstring value(text.c_str());
    text.assign(kMaxText, L'\0');
    return value;
  };
  ShellLinkInfo info;
  // SLGP_RAWPATH: the path as stored, without expanding environment strings.
  if (FAILED(link->GetPath(text.data(), kMaxText, nullptr, SLGP_RAWPATH))) {
    return std::nullopt;
  }
  info.target = take();
  // Only the path is required; a failed getter here just leaves that field at its default.
  if (SUCCEEDED(link->GetArguments(text.data(), kMaxText))) {
    info.arguments = Narrow(take());
  }
  if (SUCCEEDED(link->GetWorkingDirectory(text.data(), kMaxText))) {
    info.workingFolder = take();
  }
  if (SUCCEEDED(link->GetDescription(text.data(), kMaxText))) {
    info.description = Narrow(take());
  }
  int index = 0;
  if (SUCCEEDED(link->GetIconLocation(text.data(), kMaxText, &index))) {
    info.icon = take();
    info.iconIndex = index;
  }
  return info;
}

}  // namespace kv::platform::win32
