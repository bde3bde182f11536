#include "platform/linux/gtk/GtkTopWindow.h"

#include <gdk/gdkx.h>

#include <algorithm>

#include "platform/Keys.h"
#include "platform/linux/HotkeyRoutes.h"
#include "platform/linux/gtk/DisplayKind.h"
#include "platform/linux/gtk/GdkEventTranslation.h"
#include "platform/linux/gtk/GtkGui.h"
#include "platform/linux/gtk/GtkSurfacePart.h"

namespace kv::platform {

GtkTopWindow::GtkTopWindow(GtkGui& gui, const WindowOptions& options, WindowEvents& events)
    : GtkTopWindow(gui, options, events, true) {}

GtkTopWindow::GtkTopWindow(GtkGui& gui, const WindowOptions& options, WindowEvents& events,
                           bool placedOnScreen)
    : GtkWindowImpl(gui, options, events),
      window_(GTK_WIDGET(g_object_ref_sink(gtk_window_new(
          options.kind == WindowKind::kTooltip ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL)))),
      shape_(*this, window_.get()) {
  g_signal_connect(ClientWidget(), "size-allocate", G_CALLBACK(OnLayoutAllocated), this);
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_set_decorated(window, FALSE);
  if (options.kind == WindowKind::kTooltip) {
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_TOOLTIP);
    gtk_window_set_accept_focus(window, FALSE);
  }
  gtk_widget_set_app_paintable(window_.get(), TRUE);
  gtk_window_set_title(window, options.title.c_str());
  gtk_container_add(GTK_CONTAINER(window), ClientWidget());
  if (options.kind == WindowKind::kPopup) {
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    auto* owner = dynamic_cast<GtkWindowImpl*>(options.owner);
    if (owner != nullptr && owner->TopWidget() != nullptr) {
      gtk_window_set_transient_for(window, GTK_WINDOW(owner->TopWidget()));
    }
  }
  if (placedOnScreen) {
    gtk_window_move(window, rect_.x, rect_.y);
  }
  gtk_window_set_default_size(window, std::max(rect_.width, 1), std::max(rect_.height, 1));
  gtk_window_resize(window, std::max(rect_.width, 1), std::max(rect_.height, 1));
  gtk_widget_add_events(window_.get(), GDK_KEY_PRESS_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(window_.get(), "key-press-event", G_CALLBACK(OnKey), this);
  g_signal_connect(window_.get(), "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect(window_.get(), "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_.get(), "configure-event", G_CALLBACK(OnConfigure), this);
}

GtkTopWindow::~GtkTopWindow() {
  if (restoreSizeSource_ != 0) {
    g_source_remove(restoreSizeSource_);
  }
  // Before the window goes (and the layout inside it): nothing reaches this
  // object's handlers once its destruction began.
  g_signal_handlers_disconnect_by_data(ClientWidget(), this);
  g_signal_handlers_disconnect_by_data(window_.get(), this);
}

// Window ids are X11's; a Wayland surface has none another program could use.
NativeWindowId GtkTopWindow::Handle() const {
  if (!IsX11Display(gtk_widget_get_display(window_.get()))) {
    return 0;
  }
  gtk_widget_realize(window_.get());
  GdkWindow* gdkWindow = gtk_widget_get_window(window_.get());
  if (gdkWindow == nullptr || !gdk_window_ensure_native(gdkWindow)) {
    return 0;
  }
  return static_cast<NativeWindowId>(gdk_x11_window_get_xid(gdkWindow));
}

void GtkTopWindow::Place(const Rect& rect) {
  rect_ = rect;
  gtk_window_move(GTK_WINDOW(window_.get()), rect.x, rect.y);
  const Size size{std::max(rect.width, 1), std::max(rect.height, 1)};
  if (!IsX11Display(gtk_widget_get_display(window_.get()))) {
    // A Wayland compositor sizes a maximised or fullscreen window itself and
    // answers a restore request later; GTK then gives the window back a size
    // of its own keeping, again whenever the compositor leaves the size to
    // it (the start of a move, for one). The size asked for is kept here as
    // the window's restored size and applied when it is restored.
    restoredSize_ = size;
    if (zoomAsked_ || state_ == WindowState::kMaximized || state_ == WindowState::kFullscreen) {
      return;
    }
  }
  gtk_window_resize(GTK_WINDOW(window_.get()), size.width, size.height);
}

// From the place kept here. The X server is not asked: while the window
// manager frames a window just shown, the new frame sits at the screen's
// corner until the manager has placed it, and the server answers that.
Point GtkTopWindow::ClientToScreen(Point client) const {
  return {client.x + rect_.x, client.y + rect_.y};
}

void GtkTopWindow::Show() {
  gtk_widget_show(window_.get());
}

void GtkTopWindow::Hide() {
  gtk_widget_hide(window_.get());
}

bool GtkTopWindow::IsVisible() const {
  return gtk_widget_get_visible(window_.get()) != FALSE;
}

void GtkTopWindow::Activate() {
  gtk_window_present_with_time(GTK_WINDOW(window_.get()), gtk_get_current_event_time());
}

void GtkTopWindow::Minimize() {
  gtk_window_iconify(GTK_WINDOW(window_.get()));
}

void GtkTopWindow::Maximize() {
  zoomAsked_ = true;
  if (IsMaximizedUnderFullscreen()) {
    // Weston's X window manager takes a window out of fullscreen into its
    // normal state, where the window manager put it before, yet keeps the
    // maximised state it lists: asked for again, that state would be no
    // change to it and the window would stay there. Dropped and asked anew,
    // it is maximised at the work area's origin with every window manager.
    gtk_window_unmaximize(GTK_WINDOW(window_.get()));
  }
  gtk_window_maximize(GTK_WINDOW(window_.get()));
}

bool GtkTopWindow::IsMaximizedUnderFullscreen() const {
  GdkWindow* native = gtk_widget_get_window(window_.get());
  // Only XWayland's window managers need it; under a plain X server the
  // states change exactly as they always did.
  if (native == nullptr || !IsX11Display(gtk_widget_get_display(window_.get())) ||
      !IsWaylandSession()) {
    return false;
  }
  const GdkWindowState both =
      static_cast<GdkWindowState>(GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_MAXIMIZED);
  return (gdk_window_get_state(native) & both) == both;
}

void GtkTopWindow::Restore() {
  zoomAsked_ = false;
  gtk_window_deiconify(GTK_WINDOW(window_.get()));
  gtk_window_unmaximize(GTK_WINDOW(window_.get()));
  gtk_window_unfullscreen(GTK_WINDOW(window_.get()));
}

void GtkTopWindow::SetFullscreen(bool on) {
  zoomAsked_ = on;
  if (on) {
    gtk_window_fullscreen(GTK_WINDOW(window_.get()));
  } else {
    gtk_window_unfullscreen(GTK_WINDOW(window_.get()));
  }
}

void GtkTopWindow::SetTaskbarEntry(bool shown) {
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_.get()), !shown);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(window_.get()), !shown);
}

void GtkTopWindow::SetModalHint(bool on) {
  gtk_window_set_modal(GTK_WINDOW(window_.get()), on ? TRUE : FALSE);
}

Point GtkTopWindow::PlaceOf(const GdkEventConfigure* event) const {
  return ScreenPlaceOf(event).value_or(Point{rect_.x, rect_.y});
}

gboolean GtkTopWindow::OnKey(GtkWidget* widget, GdkEventKey* event, gpointer data) {
  auto* self = static_cast<GtkTopWindow*>(data);
  int key = PortableKeyOf(event);
  if (key == 0) {
    return FALSE;
  }
  const int modifiers = ModifiersOf(event->state);
  if (self->gui_.DeliverWindowKey(key, modifiers)) {
    return TRUE;  // a hotkey, natively on Wayland, where it could not be grabbed
  }
  // A pop-up that is part of this window (Wayland) sees its keys first, as
  // its own window would.
  if (GtkSurfacePart* part = GtkSurfacePart::KeyTargetIn(widget)) {
    return part->TakeKey(key, modifiers) ? TRUE : FALSE;
  }
  if (self->events_.OnKeyDown(key, modifiers)) {
    return TRUE;
  }
  if (IsCloseShortcut(key, modifiers)) {
    self->events_.OnCloseRequest();
    return TRUE;
  }
  return FALSE;
}

gboolean GtkTopWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<GtkTopWindow*>(data)->events_.OnCloseRequest();
  return TRUE;  // the handler decides; the window is never destroyed here
}

gboolean GtkTopWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<GtkTopWindow*>(data);
  const WindowState state = StateOf(event->new_window_state);
  if (state == WindowState::kNormal) {
    self->KeepRestoredSize();
  }
  if (state != self->state_) {
    self->state_ = state;
    self->events_.OnStateChanged(state);
  }
  return FALSE;
}

gboolean GtkTopWindow::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<GtkTopWindow*>(data);
  if (self->restoredSize_ && Size{event->width, event->height} != *self->restoredSize_) {
    self->KeepRestoredSize();
  }
  const Point at = self->PlaceOf(event);
  Rect now{at.x, at.y, event->width, event->height};
  if (now != self->rect_) {
    self->rect_ = now;
    self->events_.OnGeometryChanged(now);
  }
  return FALSE;
}

// Wayland: once GTK has handled the compositor's report (a restore, a move)
// that gave the window a size of GTK's keeping, the restored size again.
void GtkTopWindow::KeepRestoredSize() {
  if (!restoredSize_ || restoreSizeSource_ != 0) {
    return;
  }
  restoreSizeSource_ = g_idle_add(
      [](gpointer idle) -> gboolean {
        auto* self = static_cast<GtkTopWindow*>(idle);
        self->restoreSizeSource_ = 0;
        if (self->restoredSize_ && !self->zoomAsked_ && self->state_ == WindowState::kNormal) {
          // GTK still takes its last request for granted: the native window
          // is asked directly too.
          gtk_window_resize(GTK_WINDOW(self->window_.get()), self->restoredSize_->width,
                            self->restoredSize_->height);
          if (GdkWindow* native = gtk_widget_get_window(self->window_.get())) {
            gdk_window_resize(native, self->restoredSize_->width, self->restoredSize_->height);
          }
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkTopWindow::OnLayoutAllocated(GtkWidget*, GdkRectangle*, gpointer data) {
  static_cast<GtkTopWindow*>(data)->shape_.ClientResized();
}

}  // namespace kv::platform
