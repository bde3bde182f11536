#include "login/UpdateCheckJob.h"

#include <utility>

namespace kv::login {

UpdateCheckJob::UpdateCheckJob(platform::Gui& gui, Attempt attempt, Events events)
    : m_gui(gui), m_attempt(std::move(attempt)), m_events(std::move(events)) {}

UpdateCheckJob::~UpdateCheckJob() {
  m_mailbox->alive = false;
  if (m_worker.joinable()) {
    m_worker.request_stop();
    m_worker.join();
  }
}

void UpdateCheckJob::Start() {
  if (m_bStarted) {
    return;
  }
  m_bStarted = true;
  m_worker = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

void UpdateCheckJob::Run(std::stop_token stop) {
  update::UpdateObserver observer;
  observer.stop = std::move(stop);
  observer.downloadProgress = [this](std::int64_t received, std::int64_t total) {
    PostProgress(received, total);
  };
  try {
    if (m_attempt) {
      m_attempt(observer);
    }
  } catch (...) {
    // The attempt's failures are its own to log; the login goes on as after
    // any failed attempt.
  }
  std::shared_ptr<Mailbox> mailbox = m_mailbox;
  m_gui.RunOnUiThread([this, mailbox] {
    if (mailbox->alive) {
      DeliverFinished();
    }
  });
}

// Figures that arrive while a delivery is queued only replace what it will deliver.
void UpdateCheckJob::PostProgress(std::int64_t received, std::int64_t total) {
  std::shared_ptr<Mailbox> mailbox = m_mailbox;
  {
    std::lock_guard lock(mailbox->mutex);
    mailbox->latest = {received, total};
    if (mailbox->progressQueued) {
      return;
    }
    mailbox->progressQueued = true;
  }
  m_gui.RunOnUiThread([this, mailbox] {
    if (mailbox->alive) {
      DeliverProgress();
    }
  });
}

void UpdateCheckJob::DeliverProgress() {
  DownloadProgress progress;
  {
    std::lock_guard lock(m_mailbox->mutex);
    progress = m_mailbox->latest;
    m_mailbox->progressQueued = false;
  }
  if (Running() && m_events.onProgress) {
    m_events.onProgress(progress);
  }
}

void UpdateCheckJob::DeliverFinished() {
  if (m_worker.joinable()) {
    m_worker.join();  // it has posted this as its last act
  }
  if (m_events.onFinished) {
    m_events.onFinished();
  }
}

}  // namespace kv::login
