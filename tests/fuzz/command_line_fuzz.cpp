// Feeds arbitrary text to the choice of the launch mode from the raw command
// line. Besides crashes it stops when the chosen mode does not follow from the
// text's first and last characters and its markers in the fixed order, when a
// path is not the text after its prefix and one character, when the frame
// handle is not what the C library's strtoll reads from the text between
// "-frameWnd=" and the next blank, or when the page address is not the text
// after "-gameurl=".

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using kv::fuzz::Check;

using kv::app::LaunchMode;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kv::app::LaunchRequest request = kv::app::SelectLaunchMode(text);

  const bool handOver = text.starts_with("-d") && text.size() != 2;
  const bool confirm = !handOver && text.ends_with("-u");
  const bool removal = !handOver && !confirm && text.starts_with("-u");
  Check((request.mode == LaunchMode::kUpdateHandOver) == handOver);
  Check((request.mode == LaunchMode::kUninstallConfirm) == confirm);
  Check((request.mode == LaunchMode::kUninstallRemoval) == removal);

  if (handOver || removal) {
    // The prefix, then one character of one to four bytes.
    Check(text.ends_with(request.path));
    const std::size_t skipped = text.size() - request.path.size();
    Check(skipped >= 3 && skipped <= 6);
    Check(request.frameHandle == 0 && request.gameUrl.empty());
    return 0;
  }
  if (confirm) {
    Check(request.path.empty() && request.frameHandle == 0 && request.gameUrl.empty());
    return 0;
  }

  Check(request.path.empty());
  Check((request.mode == LaunchMode::kGameWindow) == (request.frameHandle != 0));
  Check(request.mode == LaunchMode::kGameWindow || request.mode == LaunchMode::kOrdinary);

  std::int64_t handle = 0;
  std::size_t urlSearchFrom = 0;
  const std::size_t marker = text.find("-frameWnd=");
  if (marker != std::string_view::npos) {
    const std::size_t start = marker + 10;
    const std::size_t blank = text.find(' ', start);
    if (blank != std::string_view::npos) {
      const std::string number(text.substr(start, blank - start));
      errno = 0;
      handle = std::strtoll(number.c_str(), nullptr, 10);
      urlSearchFrom = blank;
    }
  }
  Check(request.frameHandle == handle);
  const std::size_t url = text.find("-gameurl=", urlSearchFrom);
  Check(request.gameUrl == (url == std::string_view::npos ? "" : text.substr(url + 9)));
  return 0;
}
