/*
 * Runs a nested GMainLoop until End stores the first result since Prepare. The destructor marks
 * alive_ false and quits a running loop, so Run can tell that its owner was destroyed under it.
 */
#include "platform/linux/gtk/ModalLoop.h"

#include "platform/linux/GlibPtr.h"

namespace kv::platform {

ModalLoop::~ModalLoop() {
  *alive_ = false;
  if (loop_ != nullptr) {
    g_main_loop_quit(loop_);
  }
}

std::optional<int> ModalLoop::Run() {
  // The weak copy is taken before running because this object may be destroyed inside the loop.
  std::weak_ptr<bool> alive = alive_;
  {
    GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
    loop_ = loop.get();
    // An End that came before Run skips the loop entirely.
    if (!result_) {
      g_main_loop_run(loop.get());
    }
  }
  auto stillAlive = alive.lock();
  if (!stillAlive || !*stillAlive) {
    return std::nullopt;
  }
  loop_ = nullptr;
  return result_.value_or(0);
}

void ModalLoop::End(int result) {
  if (result_) {
    return;
  }
  result_ = result;
  if (loop_ != nullptr) {
    g_main_loop_quit(loop_);
  }
}

}  // namespace kv::platform
