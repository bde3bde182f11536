#pragma once
// What a running update attempt tells whoever started it, and how it is asked
// to give up. The attempt runs on a thread of its own: both ends of this are
// used from that thread.

#include <cstdint>
#include <functional>
#include <stop_token>

namespace kv::update {

struct UpdateObserver {
  // A requested stop abandons the attempt: a running transfer ends within about
  // a second, nothing more is downloaded and nothing is handed over.
  std::stop_token stop;
  // The download's progress: the body bytes received so far and the announced
  // total (kTotalUnknown before the response is in, 0 when it announced none).
  std::function<void(std::int64_t received, std::int64_t total)> downloadProgress;

  static constexpr std::int64_t kTotalUnknown = -1;

  bool StopRequested() const { return stop.stop_requested(); }
  void Progress(std::int64_t received, std::int64_t total) const {
    if (downloadProgress) {
      downloadProgress(received, total);
    }
  }
};

}  // namespace kv::update
