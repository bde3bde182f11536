/*
 * Holds what every GTK window kind shares: Create picks the subclass for a WindowKind, and the
 * constructor builds the GtkLayout client area, connects its draw and pointer signals, tags the
 * layout with a pointer back to this object and registers the window with the GtkGui. Pointer
 * handlers ignore events that do not come from the layout's bin window and pass the rest to
 * WindowEvents. The last button press is remembered for BeginMoveDrag. RunModal shows the window
 * and runs ModalLoop until EndModal.
 */
#include "platform/linux/gtk/GtkWindowImpl.h"

#include <gdk/gdkx.h>

#include "platform/linux/gtk/CairoPainter.h"
#include "platform/linux/gtk/DisplayKind.h"
#include "platform/linux/gtk/GdkEventTranslation.h"
#include "platform/linux/gtk/GtkChildWindow.h"
#include "platform/linux/gtk/GtkEmbeddedWindow.h"
#include "platform/linux/gtk/GtkGui.h"
#include "platform/linux/gtk/GtkSurfacePart.h"
#include "platform/linux/gtk/GtkTopWindow.h"

namespace kv::platform {

namespace {

// Names the GtkWindowImpl a layout is the client area of, so that a child can
// reach its parent through the widget tree.
constexpr char kWindowOfLayout[] = "korvane-window";

}  // namespace

// The child and embedded kinds come from their own factories, so they may return null. A pop-up or
// tooltip becomes a GtkSurfacePart only with an owner of this backend on a display that is not
// X11. In every other case, such as a pop-up on X11 or one with no owner, it falls through to a
// GtkTopWindow.
std::unique_ptr<GtkWindowImpl> GtkWindowImpl::Create(GtkGui& gui, const WindowOptions& options,
                                                     WindowEvents& events) {
  switch (options.kind) {
    case WindowKind::kChild:
      return GtkChildWindow::Create(gui, options, events);
    case WindowKind::kEmbedded:
      return GtkEmbeddedWindow::Create(gui, options, events);
    case WindowKind::kPopup:
    case WindowKind::kTooltip:
      // Natively on Wayland a pop-up or tooltip cannot be placed over its
      // owner: it becomes part of the owner's surface.
      if (auto* owner = dynamic_cast<GtkWindowImpl*>(options.owner);
          owner != nullptr && !IsX11Display()) {
        return std::make_unique<GtkSurfacePart>(gui, *owner, options, events);
      }
      break;
    case WindowKind::kTopLevel:
      break;
  }
  return std::make_unique<GtkTopWindow>(gui, options, events);
}

GtkWindowImpl::GtkWindowImpl(GtkGui& gui, const WindowOptions& options, WindowEvents& events)
    : gui_(gui),
      events_(events),
      rect_(options.rect),
      layout_(GTK_WIDGET(g_object_ref_sink(gtk_layout_new(nullptr, nullptr)))),
      timers_(events) {
  gtk_widget_set_app_paintable(layout_.get(), TRUE);
  // The handlers below only receive these pointer events if the layout asks for them in its event
  // mask.
  gtk_widget_add_events(layout_.get(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                           GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK |
                                           GDK_ENTER_NOTIFY_MASK);
  g_signal_connect(layout_.get(), "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(layout_.get(), "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(layout_.get(), "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(layout_.get(), "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(layout_.get(), "leave-notify-event", G_CALLBACK(OnLeave), this);
  g_signal_connect(layout_.get(), "enter-notify-event", G_CALLBACK(OnEnter), this);
  gtk_widget_show(layout_.get());
  // Set last, after the signals, so OfClientWidget finds this object through the layout.
  g_object_set_data(G_OBJECT(layout_.get()), kWindowOfLayout, this);
  gui_.AddWindow(this);
}

// Unregisters first, then disconnects every handler whose data is this object. The layout may
// outlive it through another reference, and a late signal would otherwise reach a freed object.
// Clearing the tag makes OfClientWidget return null for the layout from then on.
GtkWindowImpl::~GtkWindowImpl() {
  gui_.RemoveWindow(this);
  g_signal_handlers_disconnect_by_data(layout_.get(), this);
  g_object_set_data(G_OBJECT(layout_.get()), kWindowOfLayout, nullptr);
}

// Null for a null widget and for any widget this constructor never tagged.
const GtkWindowImpl* GtkWindowImpl::OfClientWidget(GtkWidget* layout) {
  return layout != nullptr ? static_cast<const GtkWindowImpl*>(
                                 g_object_get_data(G_OBJECT(layout), kWindowOfLayout))
                           : nullptr;
}

// Returns 0 in three cases: the widget has no GdkWindow yet, its GdkWindow has no native window,
// or the display is not X11, as on Wayland. It never realises the widget to obtain an id.
unsigned long GtkWindowImpl::ExistingXid() const {
  GdkWindow* gdkWindow = gtk_widget_get_window(NativeWidget());
  if (gdkWindow == nullptr || !gdk_window_has_native(gdkWindow) ||
      !IsX11Display(gdk_window_get_display(gdkWindow))) {
    return 0;
  }
  return gdk_x11_window_get_xid(gdkWindow);
}

void GtkWindowImpl::BeginMoveDrag() {
  GtkWidget* top = TopWidget();
  // A button of 0 means no press has been seen since construction. A null top widget means a child
  // not yet inside a GtkWindow.
  if (top == nullptr || lastPress_.button == 0) {
    return;
  }
  gtk_window_begin_move_drag(GTK_WINDOW(top), static_cast<gint>(lastPress_.button),
                             static_cast<gint>(lastPress_.rootX),
                             static_cast<gint>(lastPress_.rootY), lastPress_.time);
}

void GtkWindowImpl::Invalidate() {
  gtk_widget_queue_draw(layout_.get());
}

void GtkWindowImpl::Invalidate(const Rect& area) {
  gtk_widget_queue_draw_area(layout_.get(), area.x, area.y, area.width, area.height);
}

// Run returns nullopt when this window was destroyed while the nested loop ran. Then this method
// returns 0 at once without touching members, so the modal hint is never cleared and Hide is never
// called. Otherwise the result is the first EndModal value.
int GtkWindowImpl::RunModal() {
  modal_.Prepare();
  SetModalHint(true);
  Show();
  Activate();
  const std::optional<int> result = modal_.Run();
  if (!result) {
    return 0;  // the window is gone
  }
  SetModalHint(false);
  Hide();
  return *result;
}

HotkeyReach GtkWindowImpl::RegisterHotkey(int id, int modifiers, int key,
                                          const HotkeyLabel& label) {
  return gui_.GrabHotkey(this, id, modifiers, key, label);
}

void GtkWindowImpl::UnregisterHotkey(int id) {
  gui_.UngrabHotkey(this, id);
}

// A GtkLayout draws its content into its bin window. Events on any other GdkWindow, such as one
// propagated up from a child widget, return FALSE so GTK passes them on.
bool GtkWindowImpl::OwnsEvent(GdkWindow* window) const {
  return window == gtk_layout_get_bin_window(GTK_LAYOUT(layout_.get()));
}

gboolean GtkWindowImpl::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  // The draw signal also arrives for the layout's outer window; only the pass for the bin window
  // paints.
  if (!gtk_cairo_should_draw_window(cr, gtk_layout_get_bin_window(GTK_LAYOUT(widget)))) {
    return FALSE;
  }
  // A subclass that paints its own picture, such as a per-pixel-alpha image, replaces OnPaint
  // entirely.
  if (self->PaintOwnPicture(cr)) {
    return FALSE;
  }
  CairoPainter painter(cr);
  // Save and restore keep OnPaint's cairo state changes from leaking into the drawing GTK does
  // next. Returning FALSE lets GTK go on to draw the layout's children.
  cairo_save(cr);
  self->events_.OnPaint(painter);
  cairo_restore(cr);
  return FALSE;
}

gboolean GtkWindowImpl::OnButton(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  if (!self->OwnsEvent(event->window)) {
    return FALSE;
  }
  // Coordinates are truncated toward zero, so 10.7 becomes 10.
  Point at{static_cast<int>(event->x), static_cast<int>(event->y)};
  MouseButton button = ButtonOf(event->button);
  switch (event->type) {
    // GTK 3 sends a double click as press, release, press, 2-button press, release. So OnMouseDown
    // fires twice, and OnDoubleClick comes after the second OnMouseDown.
    case GDK_BUTTON_PRESS:
      self->lastPress_ = {event->button, event->x_root, event->y_root, event->time};
      self->events_.OnMouseDown(button, at);
      break;
    case GDK_2BUTTON_PRESS:
      self->events_.OnDoubleClick(button, at);
      break;
    case GDK_BUTTON_RELEASE:
      self->events_.OnMouseUp(button, at);
      break;
    // Other types, such as a triple press, are still consumed with TRUE but reach no handler.
    default:
      break;
  }
  return TRUE;
}

gboolean GtkWindowImpl::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  if (!self->OwnsEvent(event->window)) {
    return FALSE;
  }
  self->events_.OnMouseMove({static_cast<int>(event->x), static_cast<int>(event->y)});
  return TRUE;
}

// A pointer that jumps into the window (a warp, a window appearing under it)
// brings no motion event: entering counts as a move to where it entered.
gboolean GtkWindowImpl::OnEnter(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  if (!self->OwnsEvent(event->window)) {
    return FALSE;
  }
  self->events_.OnMouseMove({static_cast<int>(event->x), static_cast<int>(event->y)});
  return TRUE;
}

// Consumed like the other owned events; a leave on another GdkWindow is passed on.
gboolean GtkWindowImpl::OnLeave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
  auto* self = static_cast<GtkWindowImpl*>(data);
  if (!self->OwnsEvent(event->window)) {
    return FALSE;
  }
  self->events_.OnMouseLeave();
  return TRUE;
}

}  // namespace kv::platform
