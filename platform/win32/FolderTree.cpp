// Every folder of the walk is held open without delete sharing while its
// entries are listed and removed, so it cannot be renamed away or swapped for
// a junction meanwhile; a sub-folder is opened with FILE_FLAG_OPEN_REPARSE_POINT
// and looked at through that handle before it is entered, so a reparse point
// (junction, directory or file symbolic link) is removed as the link itself
// and never followed.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/FolderTree.h"
#include "platform/win32/ErrorNumbers.h"
#include "platform/win32/Handles.h"
#include "platform/win32/WideText.h"

namespace kv::platform {

namespace {

// Each level holds one handle; deeper folders are left as they are.
constexpr int kMaxDepth = 128;

struct Entry {
  std::wstring name;
  DWORD attributes = 0;
};

bool IsLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsRealFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsLink(attributes);
}

// The folder's own handle, not a reparse point's target; no delete sharing,
// so the name stays this folder while the handle is held.
win32::Handle OpenFolder(const std::filesystem::path& folder, DWORD* attributes) {
  win32::Handle handle(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                     nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.valid() || !::GetFileInformationByHandle(handle.get(), &info)) {
    *attributes = INVALID_FILE_ATTRIBUTES;
    return {};
  }
  *attributes = info.dwFileAttributes;
  return handle;
}

// Every entry of the folder, read completely before anything is removed.
std::vector<Entry> ListEntries(const std::filesystem::path& folder) {
  std::vector<Entry> entries;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    return entries;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") {
      entries.push_back({name, found.dwFileAttributes});
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

void EmptyOpenFolder(const std::filesystem::path& path, int depth, const TreeEmptying& how) {
  if (how.entering) {
    how.entering(path);
  }
  for (const Entry& entry : ListEntries(path)) {
    const std::filesystem::path entryPath = path / entry.name;
    const std::string name = win32::Narrow(entry.name);
    if (how.keep && how.keep(name)) {
      continue;
    }
    DWORD attributes = entry.attributes;
    if (IsRealFolder(attributes)) {
      if (depth >= kMaxDepth) {
        continue;
      }
      win32::Handle sub = OpenFolder(entryPath, &attributes);
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        continue;  // gone meanwhile, or not to be opened
      }
      if (IsRealFolder(attributes)) {
        EmptyOpenFolder(entryPath, depth + 1, how);
        sub.Close();
        // Fails while something is left.
        ::RemoveDirectoryW(entryPath.c_str());
        continue;
      }
      // Swapped for a link or a file since it was listed: removed as that.
    }
    int error = how.refuse ? how.refuse(entryPath) : 0;
    if (error == 0) {
      // A directory link is removed with RemoveDirectoryW, which removes the
      // link and leaves its target alone.
      const bool removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                               ? ::RemoveDirectoryW(entryPath.c_str())
                               : ::DeleteFileW(entryPath.c_str());
      if (!removed) {
        error = win32::LastErrorNumber();
      }
    }
    if (how.removed) {
      how.removed(name, error);
    }
  }
}

}  // namespace

bool EmptyFolderTree(const std::filesystem::path& folder, const TreeEmptying& how) {
  DWORD attributes = 0;
  const win32::Handle top = OpenFolder(folder, &attributes);
  if (!top.valid() || !IsRealFolder(attributes)) {
    return false;
  }
  EmptyOpenFolder(folder, 0, how);
  return true;
}

}  // namespace kv::platform
