/*
 * Brings a web view's page back after failed loads and ended engine processes, once SetView has
 * given it a view; without one every event returns early. A failed load counts up failures_, shows
 * the error page for url_ and arms the view's recovery timer with a growing delay. The timer, a
 * returning network or Retry then calls Attempt, which navigates to url_ again. A commit resets
 * everything to kNormal. An ended process reloads the page while TakeReload's one-minute window
 * allows it; otherwise the error page waits for Retry.
 */
#include "browser/PageRecovery.h"

#include <algorithm>

#include "app/RunLog.h"

namespace kv::browser {

namespace {

// Length of TakeReload's sliding window.
constexpr auto kReloadWindow = std::chrono::minutes(1);

PageTrouble TroubleOf(platform::LoadFailureKind kind) {
  switch (kind) {
    case platform::LoadFailureKind::kNoConnection:
      return PageTrouble::kNoConnection;
    case platform::LoadFailureKind::kRefused:
      return PageTrouble::kRefused;
    case platform::LoadFailureKind::kNameNotResolved:
      return PageTrouble::kNameNotResolved;
    case platform::LoadFailureKind::kTls:
      return PageTrouble::kTls;
    case platform::LoadFailureKind::kHttpStatus:
      return PageTrouble::kHttpStatus;
  }
  // Reached only for a value outside the listed enumerators.
  return PageTrouble::kNoConnection;
}

PageTrouble TroubleOf(platform::WebProcessEnd reason) {
  switch (reason) {
    case platform::WebProcessEnd::kCrashed:
      return PageTrouble::kProcessCrashed;
    case platform::WebProcessEnd::kMemoryLimit:
      return PageTrouble::kProcessMemoryLimit;
    case platform::WebProcessEnd::kTerminated:
      return PageTrouble::kProcessTerminated;
  }
  return PageTrouble::kProcessCrashed;
}

const char* ReasonName(platform::WebProcessEnd reason) {
  switch (reason) {
    case platform::WebProcessEnd::kCrashed:
      return "crash";
    case platform::WebProcessEnd::kMemoryLimit:
      return "memory limit";
    case platform::WebProcessEnd::kTerminated:
      return "terminated";
  }
  return "unknown";
}

}  // namespace

PageRecovery::PageRecovery(LogSink log, Clock clock)
    : log_(std::move(log)), clock_(std::move(clock)) {
  if (!log_) {
    log_ = [](std::string_view line) { app::WriteLog(line); };
  }
  if (!clock_) {
    clock_ = [] { return std::chrono::steady_clock::now(); };
  }
}

// Doubles from kFirstRetryMs and caps the result: failures 1 gives 2000, 2 gives 4000, 4 gives
// 16000, and 5 gives 32000, which is cut to 30000. A failures of 0 or less gives 2000.
int PageRecovery::RetryDelayMs(int failures) {
  int delay = kFirstRetryMs;
  for (int i = 1; i < failures && delay < kLongestRetryMs; ++i) {
    delay *= 2;
  }
  return std::min(delay, kLongestRetryMs);
}

void PageRecovery::OnLoadFailed(const platform::LoadFailure& failure) {
  if (view_ == nullptr) {
    return;
  }
  ++failures_;
  // Only the first failure of a series is logged: the attempts go on for as
  // long as the site is away.
  if (failures_ == 1) {
    log_("Page load failed: " + failure.url + " (" + failure.detail + ")");
  }
  // Kept so that the next Attempt navigates to the address that failed.
  url_ = failure.url;
  Show(TroubleOf(failure.kind), failure.httpStatus, RetryDelayMs(failures_));
}

void PageRecovery::OnPageCommitted(const std::string& url) {
  // Stops any planned attempt, since the page is back.
  if (state_ != State::kNormal && view_ != nullptr) {
    view_->SetRecoveryTimer(-1);
  }
  if (failures_ > 0) {
    log_("Page loaded again after " + std::to_string(failures_) + " failed attempts: " + url_);
  }
  state_ = State::kNormal;
  failures_ = 0;
  url_ = url;
}

void PageRecovery::OnWebProcessEnded(platform::WebProcessEnd reason) {
  if (view_ == nullptr) {
    return;
  }
  // The engine may have forgotten the address with its process; the last
  // committed one is the page it showed.
  if (state_ == State::kNormal && !view_->Url().empty()) {
    // In the error states url_ already holds the page being brought back and is kept.
    url_ = view_->Url();
  }
  const std::string what = std::string("Web process terminated, reason: ") + ReasonName(reason);
  if (TakeReload()) {
    log_(what + "; reloading " + url_ + " (" + std::to_string(reloads_.size()) + " of " +
         std::to_string(kReloadsPerMinute) + " this minute)");
    // In kNormal the page is still loaded and is reloaded in place; otherwise the error page is
    // shown, so url_ is navigated to instead.
    if (state_ == State::kNormal) {
      view_->Reload();
    } else {
      Attempt();
    }
    return;
  }
  log_(what + "; " + std::to_string(kReloadsPerMinute) +
       " reloads within a minute, waiting for Retry: " + url_);
  // A retryMs of -1 clears the timer and leaves the state kWaiting.
  Show(TroubleOf(reason), 0, -1);
}

void PageRecovery::OnNetworkAvailable() {
  if (state_ == State::kRetrying) {
    Attempt();
  }
}

void PageRecovery::OnTimer() {
  if (state_ == State::kRetrying) {
    Attempt();
  }
}

bool PageRecovery::RetryNow() {
  if (state_ == State::kNormal || view_ == nullptr) {
    return false;
  }
  Attempt();
  return true;
}

// The error page stays until the next attempt commits or fails.
void PageRecovery::Attempt() {
  view_->SetRecoveryTimer(-1);
  view_->Navigate(url_);
}

void PageRecovery::Show(PageTrouble trouble, int httpStatus, int retryMs) {
  ErrorPageContent content;
  content.trouble = trouble;
  content.httpStatus = httpStatus;
  content.url = url_;
  // Rounds up to whole seconds, so 2500 ms shows 3 and a negative delay shows 0.
  content.retryInSeconds = retryMs > 0 ? (retryMs + 999) / 1000 : 0;
  view_->ShowErrorPage(BuildErrorPage(content), url_);
  view_->SetRecoveryTimer(retryMs);
  state_ = retryMs > 0 ? State::kRetrying : State::kWaiting;
}

bool PageRecovery::TakeReload() {
  const TimePoint now = clock_();
  // Reloads at 0 s, 20 s and 40 s refuse one at 50 s. At 61 s the 0 s entry has dropped out, and
  // the reload is allowed.
  while (!reloads_.empty() && now - reloads_.front() >= kReloadWindow) {
    reloads_.pop_front();
  }
  if (static_cast<int>(reloads_.size()) >= kReloadsPerMinute) {
    return false;
  }
  reloads_.push_back(now);
  return true;
}

}  // namespace kv::browser
