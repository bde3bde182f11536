// Fuzz target of the ZIP reader: opens the input as an archive, describes and
// extracts every member into a fresh folder, and checks that no way out of
// that folder was taken: no name the reader hands out is absolute or holds a
// parent step, nothing appeared anywhere in the workspace but below the
// target (which lies two levels down, so "../.." is caught as well as ".."),
// and a folder link planted in the target led nowhere. Members claiming more
// than 1 MiB are skipped so that a run cannot fill the disk.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "install/zip/Unzip.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kMaxMemberSize = 1u << 20;

// A folder of this process's own; extraction goes to its "target" folder.
// It is removed when the fuzzer exits.
class Workspace {
 public:
  Workspace() {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("unzip_fuzz-" + std::to_string(random()));
    fs::create_directories(path_);
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The workspace holds "outer/inner/target" (extraction goes there), and
// "trap", an empty folder that the link "target/link" leads to.
struct Layout {
  fs::path outer, inner, target, trap, link;
  explicit Layout(const fs::path& workspace)
      : outer(workspace / "outer"),
        inner(outer / "inner"),
        target(inner / "target"),
        trap(workspace / "trap"),
        link(target / "link") {}
};

void Prepare(const Layout& layout) {
  fs::create_directories(layout.target);
  fs::create_directories(layout.trap);
  std::error_code ignored;
  fs::create_directory_symlink(layout.trap, layout.link, ignored);
}

// A name that is absolute or steps up would lead out of any folder.
void CheckName(const std::string& name) {
  const fs::path path(name);
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) {
    std::abort();
  }
  for (const fs::path& part : path) {
    if (part == "..") {
      std::abort();
    }
  }
}

// Aborts when anything exists in the workspace but the layout itself and
// what lies below the target, or when the trap holds anything.
void CheckNothingOutside(const fs::path& workspace, const Layout& layout) {
  for (auto it = fs::recursive_directory_iterator(workspace);
       it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (path == layout.target) {
      it.disable_recursion_pending();  // whatever lies below is the reader's to write
      continue;
    }
    if (path != layout.outer && path != layout.inner && path != layout.trap) {
      std::abort();
    }
  }
  if (!fs::is_empty(layout.trap)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kv::zip;
  HZIP zip = UnzipOpenMemory(data, size);
  if (zip == nullptr) {
    return 0;
  }
  static const Workspace kWorkspace;
  const fs::path& workspace = kWorkspace.path();
  const Layout layout(workspace);
  Prepare(layout);
  UnzipSetTargetFolder(zip, layout.target.string());
  UnzipEntry count;
  UnzipGetEntry(zip, -1, &count);
  for (int index = 0; index < count.index; ++index) {
    UnzipEntry entry;
    if (UnzipGetEntry(zip, index, &entry) != UZR_OK) {
      UnzipExtractFile(zip, index, "unreadable");
      continue;
    }
    CheckName(entry.name);
    if (entry.size <= kMaxMemberSize) {
      UnzipExtractFile(zip, index, entry.name);
      // The same member again below the planted link: it must not get there.
      UnzipExtractFile(zip, index, "link/" + entry.name);
    }
  }
  UnzipClose(zip);
  CheckNothingOutside(workspace, layout);
  std::error_code ignored;
  fs::remove_all(layout.target, ignored);
  return 0;
}
