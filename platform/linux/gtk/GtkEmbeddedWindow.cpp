#include "platform/linux/gtk/GtkEmbeddedWindow.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>

#include "platform/linux/gtk/DisplayKind.h"
#include "platform/linux/gtk/X11ErrorTrap.h"

namespace kv::platform {

std::unique_ptr<GtkWindowImpl> GtkEmbeddedWindow::Create(GtkGui& gui, const WindowOptions& options,
                                                         WindowEvents& events) {
  if (!IsX11Display()) {
    g_log("korvane", G_LOG_LEVEL_WARNING,
          "Window 0x%llx cannot take the embedded window: on Wayland no program can put "
          "its window inside another program's window.",
          static_cast<unsigned long long>(options.foreignParent));
    return nullptr;
  }
  auto window = std::make_unique<GtkEmbeddedWindow>(gui, options, events);
  if (!window->EmbedInto(options.foreignParent)) {
    g_log("korvane", G_LOG_LEVEL_WARNING, "Window 0x%llx cannot take the embedded window.",
          static_cast<unsigned long long>(options.foreignParent));
    return nullptr;
  }
  return window;
}

GtkEmbeddedWindow::GtkEmbeddedWindow(GtkGui& gui, const WindowOptions& options,
                                     WindowEvents& events)
    : GtkTopWindow(gui, options, events, false) {}

GtkEmbeddedWindow::~GtkEmbeddedWindow() {
  if (focusOnPress_) {
    g_signal_handlers_disconnect_by_data(focusOnPress_.get(), this);
  }
  if (foreignParent_) {
    gdk_window_remove_filter(foreignParent_.get(), OnParentXEvent, this);
  }
}

bool GtkEmbeddedWindow::EmbedInto(NativeWindowId parent) {
  GtkWidget* window = TopWidget();
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
  gtk_widget_realize(window);
  GdkWindow* gdkWindow = gtk_widget_get_window(window);
  // No compositor answers frame-drawn requests of a window the window manager
  // does not manage; waiting for them would freeze the painting.
  gdk_x11_window_set_frame_sync_enabled(gdkWindow, FALSE);
  GdkDisplay* display = gtk_widget_get_display(window);
  {
    X11ErrorTrap trap(display);
    XReparentWindow(GDK_DISPLAY_XDISPLAY(display), gdk_x11_window_get_xid(gdkWindow),
                    static_cast<::Window>(parent), rect_.x, rect_.y);
    XSync(GDK_DISPLAY_XDISPLAY(display), False);
    if (trap.Failed()) {
      return false;
    }
  }
  gtk_window_move(GTK_WINDOW(window), rect_.x, rect_.y);

  // Without a window manager in between, a press does not give the window the
  // keyboard focus: it takes it itself (before the page sees the press).
  focusOnPress_.reset(gtk_gesture_multi_press_new(window));
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(focusOnPress_.get()), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(focusOnPress_.get()),
                                             GTK_PHASE_CAPTURE);
  g_signal_connect(focusOnPress_.get(), "pressed", G_CALLBACK(OnPress), this);
  // Again on the release: a focus request the press made the window manager or
  // the frame's process send, arriving after the press's own, is then overruled.
  g_signal_connect(focusOnPress_.get(), "released", G_CALLBACK(OnPress), this);

  // Messages between processes are asynchronous on X11: the parent's owner may
  // ask for a new place before its own window has its new size. Its size
  // changes are watched here so the owner can follow them.
  foreignParent_.reset(
      gdk_x11_window_foreign_new_for_display(display, static_cast<::Window>(parent)));
  if (foreignParent_) {
    GdkWindow* foreign = foreignParent_.get();
    gdk_window_set_events(
        foreign, static_cast<GdkEventMask>(gdk_window_get_events(foreign) | GDK_STRUCTURE_MASK));
    gdk_window_add_filter(foreign, OnParentXEvent, this);
    parentSize_ = {gdk_window_get_width(foreign), gdk_window_get_height(foreign)};
  }
  return true;
}

void GtkEmbeddedWindow::Place(const Rect& rect) {
  rect_ = rect;
  GtkWidget* window = TopWidget();
  if (gtk_widget_get_realized(window)) {
    gtk_window_move(GTK_WINDOW(window), rect.x, rect.y);
  }
  gtk_window_resize(GTK_WINDOW(window), std::max(rect.width, 1), std::max(rect.height, 1));
}

// The place is inside another program's window, which only the server knows.
Point GtkEmbeddedWindow::ClientToScreen(Point client) const {
  GdkWindow* gdkWindow = gtk_widget_get_mapped(ClientWidget())
                             ? gtk_layout_get_bin_window(GTK_LAYOUT(ClientWidget()))
                             : nullptr;
  if (gdkWindow != nullptr) {
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    return {client.x + x, client.y + y};
  }
  return {client.x + rect_.x, client.y + rect_.y};
}

GdkFilterReturn GtkEmbeddedWindow::OnParentXEvent(GdkXEvent* raw, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkEmbeddedWindow*>(data);
  const auto* event = static_cast<const XEvent*>(raw);
  if (event->type == ConfigureNotify &&
      event->xconfigure.window == gdk_x11_window_get_xid(self->foreignParent_.get())) {
    const Size now{event->xconfigure.width, event->xconfigure.height};
    if (now != self->parentSize_) {
      self->parentSize_ = now;
      self->events_.OnParentSizeChanged(now);
    }
  }
  return GDK_FILTER_CONTINUE;
}

void GtkEmbeddedWindow::OnPress(GtkGestureMultiPress*, gint, gdouble, gdouble, gpointer data) {
  auto* self = static_cast<GtkEmbeddedWindow*>(data);
  GdkWindow* gdkWindow = gtk_widget_get_window(self->TopWidget());
  if (gdkWindow == nullptr || gdk_window_is_destroyed(gdkWindow)) {
    return;
  }
  GdkDisplay* display = gdk_window_get_display(gdkWindow);
  // The window manager focuses the frame on the same press (the press is in
  // the frame's client window too), and the frame's process answers its
  // WM_TAKE_FOCUS; both use the press's timestamp. Asking with the server's
  // current time makes this request win in whatever order the three arrive:
  // the server ignores focus requests older than the last focus change.
  // The parent may be going away: the request then fails harmlessly.
  X11ErrorTrap trap(display);
  XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), gdk_x11_window_get_xid(gdkWindow), RevertToParent,
                 CurrentTime);
  // At once: the page learns of the press over the web engine's own channel,
  // and keys typed right after it must already find the focus here.
  XFlush(GDK_DISPLAY_XDISPLAY(display));
}

}  // namespace kv::platform
