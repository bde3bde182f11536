#pragma once
// Runs the self-update attempt on a worker thread, so that the login windows
// keep drawing and answering while the update server is asked and the new
// build comes down. What the attempt reports reaches the owner on the
// user-interface thread (Gui::RunOnUiThread): the download's progress, folded
// so that only the newest figures are delivered, and the end of the attempt.
// A job destroyed while its attempt runs asks the attempt to stop, waits for
// its thread, and the reports still queued for it then do nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Gui.h"
#include "update/UpdateObserver.h"

namespace kv::login {

// The download as the pop-up shows it.
struct DownloadProgress {
  std::int64_t received = 0;
  // update::UpdateObserver::kTotalUnknown until the response is in; 0 when none was announced.
  std::int64_t total = update::UpdateObserver::kTotalUnknown;
  friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};

class UpdateCheckJob {
 public:
  // The attempt itself; it may end the process (the hand-over).
  using Attempt = std::function<void(const update::UpdateObserver&)>;
  struct Events {
    std::function<void(const DownloadProgress&)> onProgress;
    // Once, after the attempt returned (also when it threw).
    std::function<void()> onFinished;
  };

  UpdateCheckJob(platform::Gui& gui, Attempt attempt, Events events);
  ~UpdateCheckJob();
  UpdateCheckJob(const UpdateCheckJob&) = delete;
  UpdateCheckJob& operator=(const UpdateCheckJob&) = delete;

  // Starts the attempt on its thread; a second call does nothing.
  void Start();
  // From Start until onFinished is called: the worker is joined just before.
  bool Running() const { return m_worker.joinable(); }

 private:
  // What the worker and the queued reports share; outlives the job while
  // reports are queued. `alive` is read and written on the UI thread only.
  struct Mailbox {
    std::mutex mutex;
    DownloadProgress latest;
    bool progressQueued = false;
    bool alive = true;
  };

  // Worker thread.
  void Run(std::stop_token stop);
  void PostProgress(std::int64_t received, std::int64_t total);
  // UI thread.
  void DeliverProgress();
  void DeliverFinished();

  platform::Gui& m_gui;
  Attempt m_attempt;
  Events m_events;
  std::shared_ptr<Mailbox> m_mailbox = std::make_shared<Mailbox>();
  bool m_bStarted = false;
  // Last member: destroyed (stop requested, joined) before everything it uses.
  std::jthread m_worker;
};

}  // namespace kv::login
