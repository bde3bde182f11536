/*
 * Tells X11 from Wayland by the class of the GDK display, taking the default display when none is
 * given; DefaultXDisplay hands out Xlib's connection only when that display is X11.
 */
#include "platform/linux/gtk/DisplayKind.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace kv::platform {

bool IsX11Display(GdkDisplay* display) {
  if (display == nullptr) {
    display = gdk_display_get_default();
  }
  return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

bool IsWaylandDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_WAYLAND_DISPLAY(display);
}

Display* DefaultXDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return IsX11Display(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

}  // namespace kv::platform
