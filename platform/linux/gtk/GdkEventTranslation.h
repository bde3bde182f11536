#pragma once
// GDK's events in the portable terms of platform/Window.h.

#include <gtk/gtk.h>

#include <optional>

#include "platform/Window.h"

namespace kv::platform {

MouseButton ButtonOf(guint button);
// The kMod* flags of a GDK modifier state.
int ModifiersOf(guint state);
// The GDK modifier mask of kMod* flags; its bits are X11's modifier bits too.
guint ModifierMaskOf(int modifiers);
// The portable code of the key pressed (platform/Keys.h); 0 for a key without one.
int PortableKeyOf(const GdkEventKey* event);
WindowState StateOf(GdkWindowState state);
// Where a configure report puts a top-level window on the screen; nullopt when
// the report cannot be trusted for that.
std::optional<Point> ScreenPlaceOf(const GdkEventConfigure* event);

}  // namespace kv::platform
