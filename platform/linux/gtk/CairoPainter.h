#pragma once
// Images, off-screen canvases and the painter on cairo and pango. None of this
// needs a display.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Painter.h"
#include "platform/linux/gtk/CairoPtr.h"

namespace kv::platform {

// An immutable ARGB32 (premultiplied) picture, optionally with the same
// picture drawn at twice the size (device scale 2 set on that surface, so it
// lands on a target at the image's logical size).
class CairoImage final : public Image {
 public:
  explicit CairoImage(SurfacePtr surface, SurfacePtr doubleSize = {});
  // The double-size drawing as a PNG file, decoded only when a HiDPI target
  // first asks for it: at scale 1 it costs no memory. `doubleSizePng` is not
  // copied and must outlive the image (compiled-in resources do); it must
  // already be known to be a PNG of twice the size (DoubleSizePngFits).
  CairoImage(SurfacePtr surface, std::span<const std::uint8_t> doubleSizePng);
  int Width() const override;
  int Height() const override;
  // The 1x picture: its pixels are the logical pixels (shapes, tests).
  cairo_surface_t* Surface() const { return surface_.get(); }
  bool HasDoubleSize() const { return doubleSize_.get() != nullptr || !doubleSizePng_.empty(); }
  // The straight-alpha 0xAARRGGBB value of one pixel (for tests and shaping).
  std::uint32_t PixelAt(int x, int y) const;
  // The same picture through the brightening matrix (made once, kept).
  cairo_surface_t* Brightened() const;
  // The drawing for a target of `deviceScale` (ImageScaleFor), brightened or not.
  cairo_surface_t* SurfaceFor(double deviceScale, bool brightened) const;

 private:
  // The double-size surface, decoded on first use; null when it cannot be had.
  cairo_surface_t* DoubleSize() const;

  SurfacePtr surface_;
  mutable SurfacePtr doubleSize_;
  mutable std::span<const std::uint8_t> doubleSizePng_;  // emptied once decoded
  mutable SurfacePtr brightened_;
  mutable SurfacePtr brightenedDouble_;
};

// Device pixels per user-space unit of what `cr` draws on: the target's device
// scale (2 on a GDK_SCALE=2 window) times the current transformation's scale.
double DeviceScaleOf(cairo_t* cr);

std::unique_ptr<CairoImage> DecodePngBytes(std::span<const std::uint8_t> bytes);
// `png` is a PNG file whose header says it is 2 * width by 2 * height pixels.
bool DoubleSizePngFits(std::span<const std::uint8_t> png, int width, int height);
// `bytes` with `doubleSize` as its HiDPI drawing (left out when its header does
// not say twice the size; decoded only when a HiDPI target first needs it, so
// it must outlive the image); null when `bytes` is not a PNG.
std::unique_ptr<CairoImage> DecodeScaledPngBytes(std::span<const std::uint8_t> bytes,
                                                 std::span<const std::uint8_t> doubleSize);
std::unique_ptr<CairoImage> ImageFromPixels(int width, int height,
                                            std::span<const std::uint32_t> argb);
// The same with the PNG `doubleSizePng` as its HiDPI drawing (left out unless its
// header says 2 * width by 2 * height pixels; decoded when first needed).
std::unique_ptr<CairoImage> ScaledImageFromPixels(int width, int height,
                                                  std::span<const std::uint32_t> argb,
                                                  std::span<const std::uint8_t> doubleSizePng);
// A copy of `source` (any cairo surface) as an image.
std::unique_ptr<CairoImage> ImageFromSurface(cairo_surface_t* source, int width, int height);

// Each colour channel c (0..255, straight alpha) through 1.05 c + 0.05, clamped.
std::uint8_t BrightenChannel(std::uint8_t c);

class CairoPainter final : public Painter {
 public:
  // Draws with `cr`, which the caller owns.
  explicit CairoPainter(cairo_t* cr) : cr_(cr) {}
  void DrawImage(const Image* image, Point at, ImageEffect effect) override;
  void FillTexture(const Image* image, const Rect& area, Point origin) override;
  void FillRect(const Rect& area, Color color) override;
  void DrawString(const std::string& text, const FontStyle& font, Color color, const RectF& layout,
                  const TextFormat& format) override;
  Size MeasureString(const std::string& text, const FontStyle& font, int maxWidth) override;
  void Save() override { cairo_save(cr_); }
  void Restore() override { cairo_restore(cr_); }
  void Translate(int dx, int dy) override { cairo_translate(cr_, dx, dy); }
  void Clip(const Rect& area) override;

 private:
  cairo_t* cr_;
};

// A canvas of `size` logical pixels drawn at `scale` device pixels per logical
// pixel; at scale 2 its snapshot holds both the 2x drawing and a 1x reduction.
class CairoCanvas final : public Canvas {
 public:
  explicit CairoCanvas(Size size, int scale = 1);
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;
  Size GetSize() const override { return size_; }
  Painter& GetPainter() override { return painter_; }
  std::unique_ptr<Image> Snapshot() const override;
  cairo_surface_t* Surface() const { return surface_.get(); }

 private:
  Size size_;
  int scale_;
  SurfacePtr surface_;
  CairoPtr cr_;  // draws on surface_; goes before it
  CairoPainter painter_;
};

// The text DrawString shows for `text` in `rect`: all of it, or a head of it
// followed by "…" when it does not fit and `format` asks for trimming.
std::string FittedText(const std::string& text, const FontStyle& font, const RectF& rect,
                       const TextFormat& format);

// The family actually used for `family`: itself when the system has it
// (compared without regard to case), else "sans-serif".
std::string ResolveFontFamily(const std::string& family);

}  // namespace kv::platform
