#pragma once
// The portable decisions of the hotkey delivery on Linux desktops: whether the
// session is a Wayland one (where X11 key grabs see only keys meant for this
// program's own windows), the desktop portal's text for a hotkey, and how far
// a hotkey reaches when the portal does not deliver it.

#include <string>

#include "platform/Window.h"

namespace kv::platform {

// True in a Wayland session: WAYLAND_DISPLAY is set (not empty), or
// XDG_SESSION_TYPE is "wayland". Null stands for an unset variable.
bool IsWaylandSession(const char* waylandDisplay, const char* sessionType);
// The same for this process's environment.
bool IsWaylandSession();

// The trigger text of the freedesktop shortcuts format for a hotkey
// (`modifiers` kMod* flags, `key` a portable key code): "CTRL", "ALT" and
// "SHIFT" in that order, then the key's XKB keysym name, joined by "+", such
// as "CTRL+SHIFT+b" or "F10". Empty for a key code the format has no name for
// (0 among them).
std::string PortalTrigger(int modifiers, int key);

// How far an X11 key grab reaches: everywhere in an X11 session; in a Wayland
// session only while one of this program's windows has the focus.
HotkeyReach X11GrabReach(bool waylandSession, bool grabbed);

}  // namespace kv::platform
