#pragma once
// Which window system the process draws on. The launcher prefers X11 (an X
// server or XWayland) and runs natively on Wayland when the user asks for it
// (GDK_BACKEND) or no X server is there; every X11-only path (window ids,
// XGrabKey, shapes, error traps, reparenting, focus queries) asks here first.

#include <X11/Xlib.h>
#include <gdk/gdk.h>

namespace kv::platform {

// `display` (null: the default display) is an X11 display.
bool IsX11Display(GdkDisplay* display = nullptr);
// The default display is a Wayland compositor's.
bool IsWaylandDisplay();
// The default display's X connection; null when it is not an X11 display.
Display* DefaultXDisplay();

}  // namespace kv::platform
