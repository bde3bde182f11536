#pragma once
// A window inside another program's window (the foreign parent, given by its
// X id). It is a plain top-level GtkWindow whose X window is moved into the
// foreign parent before it is ever mapped, so the window manager never manages
// it. (A GtkPlug would stay unmapped: it waits for an XEmbed socket to map it,
// and the parent is an ordinary window of another program.) To GTK it stays a
// top-level window, as if a window manager had framed it.

#include "platform/linux/GlibPtr.h"
#include "platform/linux/gtk/GtkTopWindow.h"
#include "platform/linux/gtk/X11ErrorTrap.h"

namespace kv::platform {

class GtkEmbeddedWindow final : public GtkTopWindow {
 public:
  // Null, with a warning in the log, when the window cannot be moved into
  // `options.foreignParent` (it does not exist, or no longer).
  static std::unique_ptr<GtkWindowImpl> Create(GtkGui& gui, const WindowOptions& options,
                                               WindowEvents& events);
  GtkEmbeddedWindow(GtkGui& gui, const WindowOptions& options, WindowEvents& events);
  ~GtkEmbeddedWindow() override;

  // The place is in the foreign parent's client area.
  void Place(const Rect& rect) override;
  Point ClientToScreen(Point client) const override;

 protected:
  // Only Place changes the place; GDK would report it on the screen, as for
  // any top-level window.
  Point PlaceOf(const GdkEventConfigure*) const override { return {rect_.x, rect_.y}; }

 private:
  static void OnPress(GtkGestureMultiPress* gesture, gint presses, gdouble x, gdouble y,
                      gpointer self);
  static GdkFilterReturn OnParentXEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);

  bool EmbedInto(NativeWindowId parent);

  // The foreign parent's program may end at any moment, taking this window
  // with it; what GDK still asks of the window then (drawing, for one) fails
  // with X errors that would otherwise end this process. They are expected,
  // and ignored for as long as the window lives.
  X11ErrorTrap parentGoneErrors_{gdk_display_get_default()};
  GObjectPtr<GtkGesture> focusOnPress_;
  GObjectPtr<GdkWindow> foreignParent_;  // watched for its size
  Size parentSize_;
};

}  // namespace kv::platform
