/*
 * Measures and empties the web engine's disk cache. MeasureCache walks the folder to count regular
 * files and their bytes, and ClearUrlCache traces those counts before calling the caller's
 * web-data clearing. CleanFolder hands the deletion to platform::EmptyFolderTree, with hooks that
 * keep desktop.ini files and trace each folder entered and each removal. FormatTrace fills the
 * trace templates used by both.
 */
#include "mainwnd/CacheClearing.h"

#include <system_error>

#include "platform/FolderTree.h"

namespace kv::mainwnd {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDesktopIni = "desktop.ini";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, so other characters must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

// Placeholders left over once values run out are copied as written: "a%sb%dc" with {"X"} gives
// "aXb%dc". A lone '%' at the end is copied too.
std::string FormatTrace(std::string_view format, std::initializer_list<std::string_view> values) {
  std::string text;
  auto value = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() &&
        (format[i + 1] == 's' || format[i + 1] == 'd') && value != values.end()) {
      text += *value++;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

CacheContents MeasureCache(const fs::path& folder) {
  CacheContents contents;
  std::error_code error;
  // A missing folder sets `error` and reports no link, so it goes on to the iterator, which fails
  // below and yields empty contents.
  if (fs::is_symlink(fs::symlink_status(folder, error))) {
    return contents;  // not the engine's folder: nothing of it is counted or cleaned
  }
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) {
    return contents;
  }
  const fs::recursive_directory_iterator end;
  while (it != end) {
    std::error_code statusError;
    if (!it->is_symlink(statusError) && it->is_regular_file(statusError) &&
        !EqualsIgnoringCase(it->path().filename().string(), kDesktopIni)) {
      // A file whose size cannot be read still counts as an entry but adds no bytes.
      const std::uintmax_t size = it->file_size(statusError);
      ++contents.entries;
      contents.bytes += statusError ? 0 : size;
    }
    // A failed step ends the walk, and what was counted so far is returned.
    if (it.increment(error); error) {
      break;
    }
  }
  return contents;
}

bool ClearUrlCache(const fs::path& cacheFolder, const std::function<void()>& clearWebData,
                   const TraceSink& trace) {
  const CacheContents contents = MeasureCache(cacheFolder);
  const bool found = contents.entries > 0;
  if (found) {
    trace(FormatTrace(kTraceFirstLookSize, {std::to_string(contents.bytes)}));
    trace(FormatTrace(kTraceSecondLookSize, {std::to_string(contents.entries)}));
  } else {
    trace(kTraceFirstLookNone);
    trace(kTraceSecondLookNone);
  }
  // Runs even when the folder held nothing, so the engine's in-memory data is cleared as well.
  clearWebData();
  return found;
}

bool CleanFolder(const std::string& folder, const TraceSink& trace, const DeleteRefusal& refuse) {
  platform::TreeEmptying how;
  how.keep = [](std::string_view name) { return EqualsIgnoringCase(name, kDesktopIni); };
  how.entering = [&trace](const fs::path& path) {
    trace(FormatTrace(kTraceCleaning, {path.string()}));
  };
  how.refuse = refuse;
  how.removed = [&trace](std::string_view name, int error) {
    trace(error == 0 ? FormatTrace(kTraceCleaning, {name})
                     : FormatTrace(kTraceDeleteFailed, {name, std::to_string(error)}));
  };
  // Only a folder that cannot be listed lands here; failures on single files are traced through
  // `removed` and still return true.
  if (!platform::EmptyFolderTree(folder, how)) {
    trace(FormatTrace(kTraceCleaning, {folder}));
    return false;
  }
  return true;
}

}  // namespace kv::mainwnd
