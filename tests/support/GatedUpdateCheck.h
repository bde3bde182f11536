#pragma once
// An update attempt that a test holds on its worker thread: it starts, reports
// the download progress the test hands it, and returns only when the test lets
// it go or the attempt is asked to stop.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <utility>

#include "update/UpdateObserver.h"

namespace kv::test {

class GatedUpdateCheck {
 public:
  std::function<void(const update::UpdateObserver&)> Attempt() {
    return [this](const update::UpdateObserver& observer) { Run(observer); };
  }

  // Waits until the attempt runs on its thread; false when it does not within 10 s.
  bool WaitStarted() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return runs_ > 0; });
  }
  // The attempt reports this progress from its thread.
  void Report(std::int64_t received, std::int64_t total) {
    Post([=](const update::UpdateObserver& observer) { observer.Progress(received, total); });
  }
  // The attempt throws from its thread.
  void Throw() {
    Post([](const update::UpdateObserver&) { throw std::runtime_error("attempt failed"); });
  }
  // Lets the attempt return.
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Waits until the posted reports have been made.
  bool WaitReported() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [this] { return actions_.empty() && !busy_; });
  }

  int Runs() {
    std::lock_guard lock(mutex_);
    return runs_;
  }
  bool StopSeen() {
    std::lock_guard lock(mutex_);
    return stopSeen_;
  }

 private:
  using Action = std::function<void(const update::UpdateObserver&)>;

  void Post(Action action) {
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
    changed_.notify_all();
  }

  void Run(const update::UpdateObserver& observer) {
    std::unique_lock lock(mutex_);
    ++runs_;
    changed_.notify_all();
    const std::stop_token& stop = observer.stop;
    for (;;) {
      // The stop is looked at between short waits rather than woken by a stop
      // callback: a worker ending while the stopping thread still ran its
      // callback must wait for that thread, and under Wine that wait (in the
      // mingw-w64 standard library) now and then never ended.
      while (!stop.stop_requested() && !released_ && actions_.empty()) {
        changed_.wait_for(lock, kStopLookInterval);
      }
      if (stop.stop_requested()) {
        stopSeen_ = true;
        return;
      }
      if (actions_.empty()) {
        return;  // released
      }
      Action action = std::move(actions_.front());
      actions_.pop_front();
      busy_ = true;
      lock.unlock();
      action(observer);  // may throw: then the attempt ends with it
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  static constexpr std::chrono::milliseconds kStopLookInterval{5};

  std::condition_variable changed_;
  std::deque<Action> actions_;
  bool released_ = false;
  bool busy_ = false;
  int runs_ = 0;
  bool stopSeen_ = false;
};

}  // namespace kv::test
