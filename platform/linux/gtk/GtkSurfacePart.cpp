/*
 * Keeps a pop-up as a child of its owner's client layout instead of a window of its own. The
 * constructor puts the part's client widget into the owner's GtkLayout at the part's offset from
 * the owner and leaves it hidden. Place, Show and Activate then move, raise or present it inside
 * that layout. rect_ stays in screen coordinates throughout, so ClientToScreen needs no query.
 * Keys reach a part only through KeyTargetIn and TakeKey, called from the owner's key handler. A
 * colour key is applied by PaintOwnPicture, and a modal run by an input grab that the destructor
 * releases.
 */
#include "platform/linux/gtk/GtkSurfacePart.h"

#include <algorithm>
#include <cstdint>

#include "platform/Keys.h"
#include "platform/linux/gtk/CairoPainter.h"

namespace kv::platform {

GtkSurfacePart::GtkSurfacePart(GtkGui& gui, GtkWindowImpl& owner, const WindowOptions& options,
                               WindowEvents& events)
    : GtkWindowImpl(gui, options, events) {
  const Rect place = owner.Geometry();
  // Clamped to 0 because GTK reads a negative size request as "no request". Offset example: owner
  // at (100,50) and part at (130,80) gives layout position (30,30).
  gtk_widget_set_size_request(ClientWidget(), std::max(rect_.width, 0), std::max(rect_.height, 0));
  gtk_layout_put(GTK_LAYOUT(owner.ClientWidget()), ClientWidget(), rect_.x - place.x,
                 rect_.y - place.y);
  // Starts hidden; only Show makes it appear.
  gtk_widget_hide(ClientWidget());
}

GtkSurfacePart::~GtkSurfacePart() {
  // The grab is released before the widget goes, so the rest of the program takes input again.
  if (grabbed_) {
    gtk_grab_remove(ClientWidget());
  }
  // Leaves the owner's layout now (the owner may have gone first, taking it
  // out already); the reference kept drops it later.
  g_signal_handlers_disconnect_by_data(ClientWidget(), this);
  gtk_widget_destroy(ClientWidget());
}

GtkSurfacePart* GtkSurfacePart::KeyTargetIn(GtkWidget* window) {
  // Walks from `widget` up through its parents, stopping at the window, and returns the first
  // widget that is a part's client area.
  auto partOf = [window](GtkWidget* widget) -> GtkSurfacePart* {
    for (; widget != nullptr && widget != window; widget = gtk_widget_get_parent(widget)) {
      auto* part = dynamic_cast<const GtkSurfacePart*>(OfClientWidget(widget));
      if (part != nullptr) {
        return const_cast<GtkSurfacePart*>(part);
      }
    }
    return nullptr;
  };
  // A grab counts only when it lies inside this top-level. The grab comes first because a modal
  // part holds it while the focus may sit elsewhere.
  if (GtkWidget* grab = gtk_grab_get_current();
      grab != nullptr && gtk_widget_get_toplevel(grab) == window) {
    if (GtkSurfacePart* part = partOf(grab)) {
      return part;
    }
  }
  return partOf(gtk_window_get_focus(GTK_WINDOW(window)));
}

bool GtkSurfacePart::TakeKey(int key, int modifiers) {
  // A hidden part takes nothing, so the owner handles the key.
  if (!IsVisible()) {
    return false;
  }
  if (events_.OnKeyDown(key, modifiers)) {
    return true;
  }
  if (IsCloseShortcut(key, modifiers)) {
    events_.OnCloseRequest();
    return true;
  }
  return false;
}

GtkWidget* GtkSurfacePart::TopWidget() const {
  GtkWidget* top = gtk_widget_get_toplevel(ClientWidget());
  // Null while the widget is in no window: GTK then returns the widget itself as its top level.
  return gtk_widget_is_toplevel(top) ? top : nullptr;
}

Point GtkSurfacePart::OwnerOrigin() const {
  const GtkWindowImpl* owner = OfClientWidget(gtk_widget_get_parent(ClientWidget()));
  if (owner == nullptr) {
    return {rect_.x, rect_.y};
  }
  const Rect place = owner->Geometry();
  return {place.x, place.y};
}

void GtkSurfacePart::Place(const Rect& rect) {
  rect_ = rect;
  GtkWidget* parent = gtk_widget_get_parent(ClientWidget());
  // rect_ is kept even when there is no layout, so ClientToScreen stays right.
  if (parent != nullptr && GTK_IS_LAYOUT(parent)) {
    const Point origin = OwnerOrigin();
    gtk_widget_set_size_request(ClientWidget(), std::max(rect.width, 0), std::max(rect.height, 0));
    gtk_layout_move(GTK_LAYOUT(parent), ClientWidget(), rect.x - origin.x, rect.y - origin.y);
  }
}

Point GtkSurfacePart::ClientToScreen(Point client) const {
  return {client.x + rect_.x, client.y + rect_.y};
}

// Above everything else in the owner's client area (its web view, its
// buttons, parts shown before).
void GtkSurfacePart::Show() {
  gtk_widget_show(ClientWidget());
  // The GdkWindow is null until the widget is realized, and then there is nothing to raise.
  if (GdkWindow* gdkWindow = gtk_widget_get_window(ClientWidget())) {
    gdk_window_raise(gdkWindow);
  }
}

void GtkSurfacePart::Hide() {
  gtk_widget_hide(ClientWidget());
}

bool GtkSurfacePart::IsVisible() const {
  return gtk_widget_get_visible(ClientWidget()) != FALSE;
}

void GtkSurfacePart::Activate() {
  if (GtkWidget* top = TopWidget()) {
    gtk_window_present_with_time(GTK_WINDOW(top), gtk_get_current_event_time());
  }
  if (GdkWindow* gdkWindow = gtk_widget_get_window(ClientWidget())) {
    gdk_window_raise(gdkWindow);
  }
}

void GtkSurfacePart::SetOpacity(std::uint8_t alpha) {
  // Example: 128 becomes an opacity of about 0.502.
  gtk_widget_set_opacity(ClientWidget(), alpha / 255.0);
}

void GtkSurfacePart::SetColorKey(std::optional<Color> key) {
  colorKey_ = key;
  // Repaints, so PaintOwnPicture applies the new key or drops it.
  Invalidate();
}

// A colour key cannot cut a shape out of part of a surface: the picture is
// painted off-screen and pixels of exactly the key colour are left out, so
// the owner's picture shows through them.
bool GtkSurfacePart::PaintOwnPicture(cairo_t* cr) {
  if (!colorKey_) {
    return false;
  }
  CairoCanvas canvas(ClientSize());
  events_.OnPaint(canvas.GetPainter());
  cairo_surface_t* surface = canvas.Surface();
  cairo_surface_flush(surface);
  // The key's alpha is ignored and made opaque. Example: key 0x00FF00FF is compared as 0xFFFF00FF.
  const std::uint32_t key = 0xFF000000u | (colorKey_->argb & 0x00FFFFFFu);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    // Rows are `stride` bytes apart, which can be more than width × 4, so each row is replaced
    // separately.
    std::replace(row, row + width, key, std::uint32_t{0});
  }
  // Cairo is told about the direct writes before the surface is used as a source; the earlier
  // flush made the painted pixels readable.
  cairo_surface_mark_dirty(surface);
  // save/restore leaves `cr`'s source as the caller had it.
  cairo_save(cr);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return true;
}

// Modal: the program's other windows and the rest of the owner take no input.
void GtkSurfacePart::SetModalHint(bool on) {
  // grabbed_ keeps each gtk_grab_add paired with exactly one gtk_grab_remove, since repeated adds
  // stack.
  if (on && !grabbed_) {
    gtk_grab_add(ClientWidget());
    grabbed_ = true;
  } else if (!on && grabbed_) {
    gtk_grab_remove(ClientWidget());
    grabbed_ = false;
  }
}

}  // namespace kv::platform
