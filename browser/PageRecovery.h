#pragma once
// Brings a web view's page back by itself. A top-level page that cannot be
// loaded gets the launcher's own error page and is tried again after a pause
// that grows from 2 s to 30 s, at once when the network comes back, and at
// once on Retry. When the web engine's process ends the page is reloaded, at
// most three times a minute; past that the error page waits for Retry.

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "browser/ErrorPage.h"
#include "platform/WebView.h"

namespace kv::browser {

class PageRecovery {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Clock = std::function<TimePoint()>;
  using LogSink = std::function<void(std::string_view)>;

  static constexpr int kFirstRetryMs = 2000;
  static constexpr int kLongestRetryMs = 30000;
  static constexpr int kReloadsPerMinute = 3;

  // Logs to the run log and reads the steady clock unless told otherwise.
  explicit PageRecovery(LogSink log = {}, Clock clock = {});

  // The view it looks after (null: none; every event then does nothing).
  void SetView(platform::WebView* view) { view_ = view; }

  // The pause before attempt `failures` + 1, after `failures` (>= 1) failed loads in a row.
  static int RetryDelayMs(int failures);

  // --- what the view reports
  void OnLoadFailed(const platform::LoadFailure& failure);
  // A top-level document committed at `url`: the page is back.
  void OnPageCommitted(const std::string& url);
  void OnWebProcessEnded(platform::WebProcessEnd reason);
  void OnNetworkAvailable();
  void OnTimer();

  // Retry button or a refresh command: another attempt at once. False (and
  // nothing done) while no error page is shown.
  bool RetryNow();

  bool ShowsErrorPage() const { return state_ != State::kNormal; }
  // Failed loads in a row since the page last loaded.
  int Failures() const { return failures_; }

 private:
  enum class State {
    kNormal,
    kRetrying,  // error page shown, the next attempt is planned
    kWaiting,   // error page shown, waiting for Retry
  };

  void Attempt();
  void Show(PageTrouble trouble, int httpStatus, int retryMs);
  // Counts reloads of the last minute; true when one more is allowed now.
  bool TakeReload();

  LogSink log_;
  Clock clock_;
  platform::WebView* view_ = nullptr;
  State state_ = State::kNormal;
  std::string url_;  // the page being brought back
  int failures_ = 0;
  std::deque<TimePoint> reloads_;
};

// The events of a web view whose page is brought back by itself: the view's
// reports of a page in trouble go to Recovery(), which the owner hands the
// view. An owner that hears a commit as well calls OnNavigateComplete here.
class RecoveringViewEvents : public platform::WebViewEvents {
 public:
  PageRecovery& Recovery() { return recovery_; }
  const PageRecovery& Recovery() const { return recovery_; }

  void OnNavigateComplete(const std::string& url) override { recovery_.OnPageCommitted(url); }
  void OnLoadFailed(const platform::LoadFailure& failure) override {
    recovery_.OnLoadFailed(failure);
  }
  void OnWebProcessEnded(platform::WebProcessEnd reason) override {
    recovery_.OnWebProcessEnded(reason);
  }
  void OnNetworkAvailable() override { recovery_.OnNetworkAvailable(); }
  void OnErrorPageRetry() override { recovery_.RetryNow(); }
  void OnRecoveryTimer() override { recovery_.OnTimer(); }

 protected:
  explicit RecoveringViewEvents(PageRecovery::LogSink log = {}, PageRecovery::Clock clock = {})
      : recovery_(std::move(log), std::move(clock)) {}

 private:
  PageRecovery recovery_;
};

}  // namespace kv::browser
