/*
 * Shows the boss-key notice only once, using a marker file under the program folder's res
 * sub-folder.
 */
#include "mainwnd/HotkeyNotice.h"

#include <fstream>
#include <system_error>

#include "app/Paths.h"

namespace kv::mainwnd {

std::filesystem::path HotkeyNoticeMarker() {
  return std::filesystem::path(app::GetProgramFolder()) / "res" / "bosskey-notice";
}

bool TakeHotkeyNotice() {
  const std::filesystem::path marker = HotkeyNoticeMarker();
  std::error_code error;
  // A failed existence check counts as already told, so no notice is shown.
  if (std::filesystem::exists(marker, error) || error) {
    return false;
  }
  std::filesystem::create_directories(marker.parent_path(), error);
  std::ofstream file(marker, std::ios::binary);
  file << "told\n";
  file.close();
  // The state after close is false if opening, writing or closing failed.
  return static_cast<bool>(file);
}

}  // namespace kv::mainwnd
