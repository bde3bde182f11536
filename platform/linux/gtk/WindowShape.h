#pragma once
// How a top-level window differs from an opaque rectangle: its whole-window
// opacity, a colour key cut out of its painted picture, or a per-pixel-alpha
// image as its whole picture: shown through an RGBA visual under a
// compositing manager, cut from the image's alpha channel without one.

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

#include "platform/Window.h"

namespace kv::platform {

class CairoImage;

class WindowShape {
 public:
  // `window` is the GtkWindow of `owner`; `owner` paints the picture a colour
  // key is cut from, and is placed and redrawn for an alpha image.
  WindowShape(Window& owner, GtkWidget* window);
  ~WindowShape();
  WindowShape(const WindowShape&) = delete;
  WindowShape& operator=(const WindowShape&) = delete;

  void SetOpacity(std::uint8_t alpha);
  void SetColorKey(std::optional<Color> key);
  void SetAlphaImage(const Image* image);
  // The client area has its new size: a colour-keyed shape is cut again.
  void ClientResized();
  // Paints the alpha image as the whole picture; false when there is none.
  bool PaintAlphaImage(cairo_t* cr) const;

 private:
  static void OnRealize(GtkWidget* widget, gpointer self);
  static void OnCompositedChanged(GdkScreen* screen, gpointer self);

  bool Composited() const;
  void Update();
  void UseRgbaVisualIfComposited();

  Window& owner_;
  GtkWidget* window_;
  std::optional<Color> colorKey_;
  const CairoImage* alphaImage_ = nullptr;
  bool shaped_ = false;
  std::uint8_t opacity_ = 255;
  gulong compositedHandler_ = 0;
};

}  // namespace kv::platform
