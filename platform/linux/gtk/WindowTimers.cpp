/*
 * Keeps each timer as a GLib timeout source, with its tag stored in sources_ under the caller's
 * id, whose callback reports to events_.OnTimer. Each source carries a Source record that GLib
 * deletes through the destroy notify when the source goes. The record holds a weak reference to
 * alive_, so a source that fires once this object is gone returns without touching it.
 */
#include "platform/linux/gtk/WindowTimers.h"

#include <algorithm>

#include "platform/linux/GlibPtr.h"

namespace kv::platform {

struct WindowTimers::Source {
  WindowTimers* timers;
  int id;
  bool repeat;
  std::weak_ptr<bool> alive;
};

WindowTimers::~WindowTimers() {
  *alive_ = false;
  for (auto& [id, source] : sources_) {
    g_source_remove(source);
  }
}

void WindowTimers::Set(int id, int ms, bool repeat) {
  Kill(id);
  auto* source = new Source{this, id, repeat, alive_};
  guint tag = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max(ms, 0)),
      [](gpointer data) -> gboolean {
        auto* timer = static_cast<Source*>(data);
        auto alive = timer->alive.lock();
        if (!alive || !*alive) {
          return G_SOURCE_REMOVE;
        }
        // Copied before OnTimer, so nothing after the handler reads the record, which a Kill or
        // Set of this id from the handler may remove.
        WindowTimers* self = timer->timers;
        int timerId = timer->id;
        bool repeating = timer->repeat;
        // A one-shot entry is erased before OnTimer, so a Set of the same id inside the handler
        // keeps its new tag.
        if (!repeating) {
          self->sources_.erase(timerId);
        }
        self->events_.OnTimer(timerId);
        return repeating ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      source, [](gpointer data) { delete static_cast<Source*>(data); });
  sources_[id] = tag;
}

void WindowTimers::Kill(int id) {
  auto it = sources_.find(id);
  if (it != sources_.end()) {
    g_source_remove(it->second);
    sources_.erase(it);
  }
}

}  // namespace kv::platform
