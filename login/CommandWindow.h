#pragma once
// A login window that takes numbered commands (its buttons' and the page
// host's). OnCommand runs the handler before it returns, as a sent command does.
// It also hears how the page host's update attempt goes.

#include "login/UpdateCheckJob.h"
#include "platform/Window.h"
#include "ui/CommandTarget.h"

namespace kv::login {

class CommandWindow : public ui::CommandTarget {
 public:
  // The native window (null before it exists).
  virtual platform::Window* NativeWindow() = 0;
  // The update attempt's download made progress (user-interface thread).
  virtual void OnDownloadProgress(const DownloadProgress& /*progress*/) {}
  // The update attempt has ended without a hand-over; the page has been revealed.
  virtual void OnUpdateCheckEnded() {}
};

}  // namespace kv::login
