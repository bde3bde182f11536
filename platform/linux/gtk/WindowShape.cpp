#include "platform/linux/gtk/WindowShape.h"

#include "platform/linux/gtk/CairoPainter.h"
#include "platform/linux/gtk/CairoPtr.h"

namespace kv::platform {

namespace {

// Without a compositing manager, pixels of a per-pixel-alpha image at least this
// opaque stay part of the window; the rest is cut away.
constexpr std::uint32_t kShapeAlphaThreshold = 128;

// The region of `surface` (ARGB32) whose pixels pass `keep`, as row runs.
template <typename Keep>
CairoRegionPtr RegionWhere(cairo_surface_t* surface, Keep keep) {
  cairo_surface_flush(surface);
  int width = cairo_image_surface_get_width(surface);
  int height = cairo_image_surface_get_height(surface);
  int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  CairoRegionPtr region(cairo_region_create());
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    int x = 0;
    while (x < width) {
      while (x < width && !keep(row[x])) {
        ++x;
      }
      int start = x;
      while (x < width && keep(row[x])) {
        ++x;
      }
      if (x > start) {
        cairo_rectangle_int_t run{start, y, x - start, 1};
        cairo_region_union_rectangle(region.get(), &run);
      }
    }
  }
  return region;
}

}  // namespace

WindowShape::WindowShape(Window& owner, GtkWidget* window) : owner_(owner), window_(window) {
  g_signal_connect(window_, "realize", G_CALLBACK(OnRealize), this);
  compositedHandler_ = g_signal_connect(gtk_widget_get_screen(window_), "composited-changed",
                                        G_CALLBACK(OnCompositedChanged), this);
}

WindowShape::~WindowShape() {
  g_signal_handler_disconnect(gtk_widget_get_screen(window_), compositedHandler_);
  g_signal_handlers_disconnect_by_data(window_, this);
}

// The opacity is a property of the native window (_NET_WM_WINDOW_OPACITY, which
// the compositing manager reads); a window not made yet gets it when realised.
void WindowShape::SetOpacity(std::uint8_t alpha) {
  opacity_ = alpha;
  if (gtk_widget_get_realized(window_)) {
    gdk_window_set_opacity(gtk_widget_get_window(window_), alpha / 255.0);
  }
}

void WindowShape::OnRealize(GtkWidget* widget, gpointer data) {
  auto* self = static_cast<WindowShape*>(data);
  if (self->opacity_ != 255) {
    gdk_window_set_opacity(gtk_widget_get_window(widget), self->opacity_ / 255.0);
  }
}

void WindowShape::SetColorKey(std::optional<Color> key) {
  colorKey_ = key;
  Update();
}

void WindowShape::SetAlphaImage(const Image* image) {
  alphaImage_ = dynamic_cast<const CairoImage*>(image);
  if (alphaImage_ != nullptr) {
    UseRgbaVisualIfComposited();
    const Rect at = owner_.Geometry();
    owner_.Place({at.x, at.y, alphaImage_->Width(), alphaImage_->Height()});
  }
  Update();
  owner_.Invalidate();
}

void WindowShape::ClientResized() {
  if (colorKey_) {
    Update();
  }
}

bool WindowShape::PaintAlphaImage(cairo_t* cr) const {
  if (alphaImage_ == nullptr) {
    return false;
  }
  // The drawing that fits the window's scale; the shape comes from the 1x one.
  cairo_surface_t* picture = alphaImage_->SurfaceFor(DeviceScaleOf(cr), false);
  cairo_save(cr);
  if (Composited()) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
  } else {
    // Shaped from the alpha channel; what remains is drawn over opaque black.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
  }
  cairo_restore(cr);
  return true;
}

bool WindowShape::Composited() const {
  GdkScreen* screen = gtk_widget_get_screen(window_);
  return screen != nullptr && gdk_screen_is_composited(screen) &&
         gdk_screen_get_rgba_visual(screen) != nullptr;
}

// An RGBA visual must be chosen before the native window exists; a window that
// has one already is made again.
void WindowShape::UseRgbaVisualIfComposited() {
  if (!Composited()) {
    return;
  }
  GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_));
  if (gtk_widget_get_visual(window_) == rgba) {
    return;
  }
  bool wasVisible = gtk_widget_get_visible(window_) != FALSE;
  if (gtk_widget_get_realized(window_)) {
    gtk_widget_hide(window_);
    gtk_widget_unrealize(window_);
  }
  gtk_widget_set_visual(window_, rgba);
  if (wasVisible) {
    // Hiding forgot the place; the new native window is put there before it shows.
    const Rect at = owner_.Geometry();
    gtk_window_move(GTK_WINDOW(window_), at.x, at.y);
    gtk_widget_show(window_);
  }
}

// Cuts the window's shape (what shows and what takes input): from the colour
// key of the painted picture, or from the alpha of the per-pixel-alpha image
// when no compositing manager can show that alpha.
void WindowShape::Update() {
  CairoRegionPtr region;
  if (alphaImage_ != nullptr) {
    if (!Composited()) {
      region = RegionWhere(alphaImage_->Surface(), [](std::uint32_t pixel) {
        return (pixel >> 24) >= kShapeAlphaThreshold;
      });
    }
  } else if (colorKey_) {
    CairoCanvas canvas(owner_.ClientSize());
    owner_.RenderInto(canvas.GetPainter());
    std::uint32_t key = colorKey_->argb & 0x00FFFFFFu;
    region = RegionWhere(canvas.Surface(), [key](std::uint32_t pixel) {
      return (pixel >> 24) != 0xFF || (pixel & 0x00FFFFFFu) != key;
    });
  }
  if (!region && !shaped_) {
    return;
  }
  gtk_widget_shape_combine_region(window_, region.get());
  gtk_widget_input_shape_combine_region(window_, region.get());
  shaped_ = static_cast<bool>(region);
}

void WindowShape::OnCompositedChanged(GdkScreen*, gpointer data) {
  auto* self = static_cast<WindowShape*>(data);
  if (self->alphaImage_ != nullptr) {
    self->UseRgbaVisualIfComposited();
    self->Update();
    self->owner_.Invalidate();
  }
}

}  // namespace kv::platform
