/*
 * Creates a file only when nothing exists at that name and returns it as a binary stdio stream for
 * writing; the Win32 handle passes to a C runtime descriptor, then to the stream.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/Os.h"
#include "platform/win32/Handles.h"

namespace kv::platform {

std::FILE* CreateNewFile(const std::filesystem::path& file) {
  // CREATE_NEW makes an existing file fail here, so the caller gets nullptr.
  win32::Handle handle(::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    return nullptr;
  }
  const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_BINARY);
  if (descriptor < 0) {
    return nullptr;
  }
  // The descriptor owns the handle from here on.
  static_cast<void>(handle.Release());
  std::FILE* stream = ::_fdopen(descriptor, "wb");
  if (stream == nullptr) {
    ::_close(descriptor);  // closes the handle too
  }
  return stream;
}

}  // namespace kv::platform
