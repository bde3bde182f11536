#pragma once
// A scoped X11 error trap: X errors caused by requests made while it lives are
// caught instead of ending the program. Used around every request on a window
// that may be gone or belong to another client.

#include <gdk/gdkx.h>

#include <utility>

namespace kv::platform {

class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(GdkDisplay* display) : display_(display) {
    gdk_x11_display_error_trap_push(display_);
  }
  // A trap not asked with Failed() ends without waiting for the server: its
  // errors are dropped whenever they arrive.
  ~X11ErrorTrap() {
    if (display_ != nullptr) {
      gdk_x11_display_error_trap_pop_ignored(display_);
    }
  }
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Ends the trap, waiting for the server to answer every request made under
  // it; true when one of them failed. Once only.
  bool Failed() { return gdk_x11_display_error_trap_pop(std::exchange(display_, nullptr)) != 0; }

 private:
  GdkDisplay* display_;
};

}  // namespace kv::platform
