/*
 * Places a child window's client layout inside its parent's GtkLayout and keeps the child's
 * rectangle in rect_, which Place updates and ClientToScreen adds to the parent's own mapping.
 * Create checks that the owner is a window of this backend before anything is built. The
 * constructor puts the widget, hidden, at the place given in the options. Show, Hide and IsVisible
 * act on that widget alone, and Handle yields an X id only on an X11 display.
 */
#include "platform/linux/gtk/GtkChildWindow.h"

#include <gdk/gdkx.h>

#include <algorithm>

#include "platform/linux/gtk/DisplayKind.h"

namespace kv::platform {

std::unique_ptr<GtkWindowImpl> GtkChildWindow::Create(GtkGui& gui, const WindowOptions& options,
                                                      WindowEvents& events) {
  // dynamic_cast gives null both for a missing owner and for an owner from another backend, and
  // both cases end here.
  auto* parent = dynamic_cast<GtkWindowImpl*>(options.owner);
  if (parent == nullptr) {
    g_log("korvane", G_LOG_LEVEL_WARNING, "A child window needs a parent window; none is made.");
    return nullptr;
  }
  return std::make_unique<GtkChildWindow>(gui, *parent, options, events);
}

GtkChildWindow::GtkChildWindow(GtkGui& gui, GtkWindowImpl& parent, const WindowOptions& options,
                               WindowEvents& events)
    : GtkWindowImpl(gui, options, events) {
  // Negative sizes are clamped to 0, because -1 in a GTK size request means unset rather than
  // empty.
  gtk_widget_set_size_request(ClientWidget(), std::max(rect_.width, 0), std::max(rect_.height, 0));
  gtk_layout_put(GTK_LAYOUT(parent.ClientWidget()), ClientWidget(), rect_.x, rect_.y);
  // The child starts hidden: only Show makes it visible.
  gtk_widget_hide(ClientWidget());
}

GtkChildWindow::~GtkChildWindow() {
  // The layout leaves its parent now; the reference kept drops it later.
  g_signal_handlers_disconnect_by_data(ClientWidget(), this);
  gtk_widget_destroy(ClientWidget());
}

GtkWidget* GtkChildWindow::TopWidget() const {
  GtkWidget* top = gtk_widget_get_toplevel(ClientWidget());
  // Until the child sits inside a toplevel, gtk_widget_get_toplevel returns the topmost ancestor,
  // which is not a toplevel, so the result is null.
  return gtk_widget_is_toplevel(top) ? top : nullptr;
}

NativeWindowId GtkChildWindow::Handle() const {
  if (!IsX11Display(gtk_widget_get_display(ClientWidget()))) {
    return 0;
  }
  GtkWidget* parent = gtk_widget_get_parent(ClientWidget());
  // With no realized parent the child cannot be realized, so only an id already known, if any, is
  // returned.
  if (parent == nullptr || !gtk_widget_get_realized(parent)) {
    return static_cast<NativeWindowId>(ExistingXid());
  }
  // Realizing the widget and making its GdkWindow native gives the child an X window of its own,
  // so the id is the child's and not the toplevel's.
  gtk_widget_realize(ClientWidget());
  GdkWindow* gdkWindow = gtk_widget_get_window(ClientWidget());
  if (gdkWindow == nullptr || !gdk_window_ensure_native(gdkWindow)) {
    return 0;
  }
  return static_cast<NativeWindowId>(gdk_x11_window_get_xid(gdkWindow));
}

void GtkChildWindow::Place(const Rect& rect) {
  rect_ = rect;
  // The parent is asked through GTK: its window object may be gone already.
  GtkWidget* parent = gtk_widget_get_parent(ClientWidget());
  if (parent != nullptr && GTK_IS_LAYOUT(parent)) {
    gtk_widget_set_size_request(ClientWidget(), std::max(rect.width, 0), std::max(rect.height, 0));
    gtk_layout_move(GTK_LAYOUT(parent), ClientWidget(), rect.x, rect.y);
  }
}

// From the places kept here: the child's place in its parent's client area,
// then the parent's own (see GtkTopWindow::ClientToScreen).
Point GtkChildWindow::ClientToScreen(Point client) const {
  const Point inParent{client.x + rect_.x, client.y + rect_.y};
  // For example, client (5,5) in a child placed at (10,20) gives (15,25) in the parent's client
  // area, and that is the answer when no window stands behind the parent widget.
  const GtkWindowImpl* parent = OfClientWidget(gtk_widget_get_parent(ClientWidget()));
  return parent != nullptr ? parent->ClientToScreen(inParent) : inParent;
}

void GtkChildWindow::Show() {
  gtk_widget_show(ClientWidget());
}

void GtkChildWindow::Hide() {
  gtk_widget_hide(ClientWidget());
}

bool GtkChildWindow::IsVisible() const {
  return gtk_widget_get_visible(ClientWidget()) != FALSE;
}

}  // namespace kv::platform
