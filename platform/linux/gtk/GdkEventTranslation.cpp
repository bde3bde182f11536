#include "platform/linux/gtk/GdkEventTranslation.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "platform/Keys.h"
#include "platform/linux/gtk/DisplayKind.h"
#include "platform/linux/gtk/KeyCodes.h"
#include "platform/linux/gtk/X11ErrorTrap.h"

namespace kv::platform {

MouseButton ButtonOf(guint button) {
  switch (button) {
    case 2:
      return MouseButton::kMiddle;
    case 3:
      return MouseButton::kRight;
    default:
      return MouseButton::kLeft;
  }
}

namespace {

struct ModifierBit {
  int flag;    // kMod*
  guint mask;  // GDK's, equal to X11's
};
constexpr ModifierBit kModifierBits[] = {
    {kModAlt, GDK_MOD1_MASK}, {kModCtrl, GDK_CONTROL_MASK}, {kModShift, GDK_SHIFT_MASK}};
static_assert(GDK_MOD1_MASK == Mod1Mask && GDK_CONTROL_MASK == ControlMask &&
              GDK_SHIFT_MASK == ShiftMask);

}  // namespace

int ModifiersOf(guint state) {
  int modifiers = 0;
  for (const ModifierBit& bit : kModifierBits) {
    if ((state & bit.mask) != 0) {
      modifiers |= bit.flag;
    }
  }
  return modifiers;
}

guint ModifierMaskOf(int modifiers) {
  guint mask = 0;
  for (const ModifierBit& bit : kModifierBits) {
    if ((modifiers & bit.flag) != 0) {
      mask |= bit.mask;
    }
  }
  return mask;
}

// From the unshifted symbol of the key, so that Shift+1 is still '1' as on the
// platform the codes come from.
int PortableKeyOf(const GdkEventKey* event) {
  guint keyval = 0;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  if (gdk_keymap_translate_keyboard_state(
          keymap, event->hardware_keycode,
          static_cast<GdkModifierType>(event->state & GDK_MOD2_MASK), event->group, &keyval,
          nullptr, nullptr, nullptr) &&
      keyval != 0) {
    int key = PortableKeyFromKeysym(keyval);
    if (key != 0) {
      return key;
    }
  }
  return PortableKeyFromKeysym(event->keyval);
}

WindowState StateOf(GdkWindowState state) {
  return (state & GDK_WINDOW_STATE_ICONIFIED)    ? WindowState::kMinimized
         : (state & GDK_WINDOW_STATE_FULLSCREEN) ? WindowState::kFullscreen
         : (state & GDK_WINDOW_STATE_MAXIMIZED)  ? WindowState::kMaximized
                                                 : WindowState::kNormal;
}

// The window manager's own (synthetic) reports give the screen place (GDK has
// turned them into logical pixels). A real
// one gives the place in the parent, the frame once the window is managed, so
// the server is asked; but only while the window shows: while the manager
// frames a window, the frame sits at the screen's corner until it is placed
// (and the manager's own report follows).
std::optional<Point> ScreenPlaceOf(const GdkEventConfigure* event) {
  if (event->send_event) {
    return Point{event->x, event->y};
  }
  if (gdk_window_is_destroyed(event->window)) {
    return std::nullopt;
  }
  // A Wayland client never learns where its windows are on the screen.
  GdkDisplay* display = gdk_window_get_display(event->window);
  if (!IsX11Display(display)) {
    return std::nullopt;
  }
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  const ::Window xid = gdk_x11_window_get_xid(event->window);
  std::optional<Point> place;
  X11ErrorTrap trap(display);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(xdisplay, xid, &attributes) != 0 && attributes.map_state == IsViewable) {
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (XTranslateCoordinates(xdisplay, xid, attributes.root, 0, 0, &x, &y, &child) != 0) {
      // The server counts device pixels; GDK and the launcher logical ones.
      const int scale = std::max(1, gdk_window_get_scale_factor(event->window));
      place = Point{x / scale, y / scale};
    }
  }
  return place;
}

}  // namespace kv::platform
