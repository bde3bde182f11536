// Feeds arbitrary bytes to the version record reader, as a downloaded file
// whose every byte an attacker chooses. The bytes are read twice: from memory,
// where the sanitizer sees any read outside them, and from a file, which must
// give the same record, and the version text is taken from that file. Besides
// crashes it stops when a name or value holds a NUL or is not found among the
// input bytes, when a record comes from a file that is not a 64-bit
// little-endian ELF file, and when the version text is longer than the file or
// is not the no-version text for a file without a record.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "app/FileUtil.h"
#include "platform/VersionRecord.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;

using kv::fuzz::Check;

// A file of this process's own, rewritten for every input; memory-backed when
// the system has /dev/shm.
const fs::path& File() {
  static const fs::path file = kv::fuzz::ScratchPath("korvane-version-record-fuzz-");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto record = kv::platform::ParseVersionRecord(bytes);

  {
    std::ofstream file(File(), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const auto fromFile = kv::platform::ReadVersionRecord(File());
  const std::string text = kv::app::GetFileVersionText(File().string());
  std::error_code error;
  fs::remove(File(), error);
  Check(record == fromFile);

  Check(text.size() <= size || !record);
  Check(record || text == "None VerSion Supprot");

  if (record) {
    Check(bytes.starts_with(std::string_view("\177ELF\2\1", 6)));
    for (const auto& [name, value] : *record) {
      Check(!name.empty());
      Check(name.find('\0') == std::string::npos && value.find('\0') == std::string::npos);
      Check(bytes.find(name) != std::string_view::npos);
      Check(bytes.find(value) != std::string_view::npos);
    }
  }
  return 0;
}
