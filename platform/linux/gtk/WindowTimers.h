#pragma once
// The timers of one window, as GLib timeout sources that report to its
// WindowEvents; every source goes with this object.

#include <glib.h>

#include <map>
#include <memory>

#include "platform/Window.h"

namespace kv::platform {

class WindowTimers {
 public:
  explicit WindowTimers(WindowEvents& events) : events_(events) {}
  ~WindowTimers();
  WindowTimers(const WindowTimers&) = delete;
  WindowTimers& operator=(const WindowTimers&) = delete;

  // OnTimer(id) every `ms` milliseconds, or once; restarts a timer that runs.
  void Set(int id, int ms, bool repeat);
  void Kill(int id);

 private:
  struct Source;
  WindowEvents& events_;
  std::map<int, guint> sources_;
  // Cleared on destruction: a handler that ended its window stops there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kv::platform
