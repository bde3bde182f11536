// Pixel tests of the skin on HiDPI targets: an image decoded with its
// double-size drawing is drawn from that drawing, pixel for pixel, on a target
// of scale 2 (and filtered down on a fractional one), while a scale-1 target
// gets exactly the 1x pixels; canvases of scale 2 keep what is drawn into them
// at that scale.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/linux/gtk/CairoPainter.h"
#include "res/Resources.h"

namespace {

using kv::platform::CairoCanvas;
using kv::platform::CairoImage;
using kv::platform::CairoPainter;
using kv::res::Type;

// One premultiplied pixel of an image surface, in device pixels.
std::uint32_t RawPixel(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* row =
      cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// Compares every device pixel of `surface` with `expected`, both the same size.
int DifferingPixels(cairo_surface_t* surface, cairo_surface_t* expected) {
  const int width = cairo_image_surface_get_width(expected);
  const int height = cairo_image_surface_get_height(expected);
  EXPECT_EQ(cairo_image_surface_get_width(surface), width);
  EXPECT_EQ(cairo_image_surface_get_height(surface), height);
  int differing = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      differing += RawPixel(surface, x, y) != RawPixel(expected, x, y) ? 1 : 0;
    }
  }
  return differing;
}

std::unique_ptr<CairoImage> SkinImage(int id) {
  return kv::platform::DecodeScaledPngBytes(kv::res::Find(Type::kPNG, id),
                                            kv::res::FindAtScale(Type::kPNG, id, 2));
}

TEST(HiDpiSkin, ImageKeepsItsLogicalSizeWithBothDrawings) {
  auto image = SkinImage(203);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 203);
  EXPECT_EQ(image->Height(), 30);
  EXPECT_TRUE(image->HasDoubleSize());
  EXPECT_EQ(cairo_image_surface_get_width(image->SurfaceFor(2.0, false)), 406);
  EXPECT_EQ(image->SurfaceFor(1.0, false), image->Surface());
}

// A second drawing that is not a PNG of exactly twice the size is left out.
TEST(HiDpiSkin, MismatchedDoubleSizeDrawingIsLeftOut) {
  const auto oneX = kv::res::Find(Type::kPNG, 203);
  const std::uint8_t garbage[] = {1, 2, 3};
  for (auto doubleSize : {kv::res::Find(Type::kPNG, 319), kv::res::Find(Type::kPNG, 203),
                          std::span<const std::uint8_t>(garbage)}) {
    auto image = kv::platform::DecodeScaledPngBytes(oneX, doubleSize);
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->HasDoubleSize());
    EXPECT_EQ(image->Width(), 203);
  }
  EXPECT_EQ(kv::platform::DecodeScaledPngBytes(garbage, kv::res::FindAtScale(Type::kPNG, 203, 2)),
            nullptr);
}

// The double-size drawing is decoded only when a HiDPI target asks for it, so
// one whose header fits but whose data is cut off shows up only then, and the
// 1x drawing stands in.
TEST(HiDpiSkin, DoubleSizeDrawingIsDecodedWhenFirstNeeded) {
  const auto doubleSize = kv::res::FindAtScale(Type::kPNG, 203, 2);
  ASSERT_GT(doubleSize.size(), 64u);
  const auto cutOff = doubleSize.first(64);
  auto image = kv::platform::DecodeScaledPngBytes(kv::res::Find(Type::kPNG, 203), cutOff);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->HasDoubleSize());
  EXPECT_EQ(image->SurfaceFor(1.0, false), image->Surface());
  EXPECT_TRUE(image->HasDoubleSize()) << "not decoded for a 1x target";
  EXPECT_EQ(image->SurfaceFor(2.0, false), image->Surface());
  EXPECT_EQ(image->SurfaceFor(2.0, true), image->Brightened());
  EXPECT_FALSE(image->HasDoubleSize());
}

// Scale 2: the double-size drawing lands 1:1, also brightened (the hover picture)
// and tiled; scale 1: exactly the 1x pixels, as before.
TEST(HiDpiSkin, EachScaleGetsItsOwnDrawingPixelForPixel) {
  auto image = SkinImage(223);
  ASSERT_NE(image, nullptr);
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    for (auto effect : {kv::platform::ImageEffect::kNone, kv::platform::ImageEffect::kBrighten}) {
      CairoCanvas canvas({97, 24}, scale);
      canvas.GetPainter().DrawImage(image.get(), {0, 0}, effect);
      const bool lit = effect == kv::platform::ImageEffect::kBrighten;
      EXPECT_EQ(DifferingPixels(canvas.Surface(), image->SurfaceFor(scale, lit)), 0);
    }
  }
  auto tile = SkinImage(172);
  CairoCanvas strip({5, 30}, 2);
  strip.GetPainter().FillTexture(tile.get(), {0, 0, 5, 30}, {0, 0});
  cairo_surface_t* doubled = tile->SurfaceFor(2.0, false);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 10; ++x) {
      ASSERT_EQ(RawPixel(strip.Surface(), x, y), RawPixel(doubled, x % 2, y)) << x << "," << y;
    }
  }
}

// A fractional scale (1.5) draws the double-size drawing filtered down: its text
// is sharper than the 1x one scaled up would be, so it is nearer to the 2x drawing.
TEST(HiDpiSkin, FractionalScaleFiltersTheDoubleSizeDrawingDown) {
  auto image = SkinImage(203);
  ASSERT_NE(image, nullptr);
  auto draw = [](const CairoImage& what, double scale) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 305, 45);
    cairo_surface_set_device_scale(target, scale, scale);
    cairo_t* cr = cairo_create(target);
    CairoPainter painter(cr);
    painter.DrawImage(&what, {0, 0}, kv::platform::ImageEffect::kNone);
    cairo_destroy(cr);
    return target;
  };
  auto oneXOnly = kv::platform::DecodePngBytes(kv::res::Find(Type::kPNG, 203));
  cairo_surface_t* fromDouble = draw(*image, 1.5);
  cairo_surface_t* fromSingle = draw(*oneXOnly, 1.5);
  // The reference: the 2x drawing reduced to 1.5 by cairo's own filter.
  cairo_surface_t* reference = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 305, 45);
  {
    cairo_t* cr = cairo_create(reference);
    cairo_scale(cr, 0.75, 0.75);
    cairo_surface_t* doubled = image->SurfaceFor(2.0, false);
    cairo_surface_set_device_scale(doubled, 1, 1);
    cairo_set_source_surface(cr, doubled, 0, 0);
    cairo_paint(cr);
    cairo_surface_set_device_scale(doubled, 2, 2);
    cairo_destroy(cr);
  }
  EXPECT_LT(DifferingPixels(fromDouble, reference), DifferingPixels(fromSingle, reference));
  EXPECT_NE(DifferingPixels(fromDouble, fromSingle), 0);
  cairo_surface_destroy(reference);
  cairo_surface_destroy(fromSingle);
  cairo_surface_destroy(fromDouble);
}

// A canvas of scale 2 keeps its drawing at that scale; its snapshot has the
// logical size, the 2x pixels, and a 1x reduction for 1x targets and shapes.
TEST(HiDpiSkin, ScaleTwoCanvasSnapshotKeepsBothDrawings) {
  auto image = SkinImage(207);
  ASSERT_NE(image, nullptr);
  CairoCanvas canvas({28, 26}, 2);
  EXPECT_EQ(canvas.GetSize(), (kv::platform::Size{28, 26}));
  canvas.GetPainter().FillRect({0, 0, 28, 26}, kv::platform::Color::FromArgb(0xFF202020));
  canvas.GetPainter().DrawImage(image.get(), {0, 0});
  auto snapshot = canvas.Snapshot();
  auto* picture = dynamic_cast<CairoImage*>(snapshot.get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetSize(), (kv::platform::Size{28, 26}));
  ASSERT_TRUE(picture->HasDoubleSize());
  EXPECT_EQ(DifferingPixels(picture->SurfaceFor(2.0, false), canvas.Surface()), 0);
  EXPECT_EQ(cairo_image_surface_get_width(picture->Surface()), 28);
  EXPECT_EQ(picture->PixelAt(0, 0), 0xFF202020u);
}

// The login pop-up's face: 1x pixels from its bitmap, the 2x drawing from a PNG
// file (RGB). Drawn at scale 2 it is opaque, and its pure-green see-through
// pixels stay exactly pure green, in 2 x 2 blocks. A PNG that is not of exactly
// twice the size, or no PNG, is left out and the 1x pixels stay.
TEST(HiDpiSkin, PopupFaceTakesItsDoubleSizeDrawingFromAPng) {
  const auto face = kv::res::FindAtScale(Type::kBITMAP, 318, 2);
  const std::vector<std::uint32_t> oneX(714 * 488, 0xFF102030u);
  auto image = kv::platform::ScaledImageFromPixels(714, 488, oneX, face);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(image->HasDoubleSize());
  EXPECT_EQ(image->Width(), 714);
  EXPECT_EQ(image->PixelAt(0, 0), 0xFF102030u);
  cairo_surface_t* doubled = image->SurfaceFor(2.0, false);
  ASSERT_EQ(cairo_image_surface_get_width(doubled), 1428);
  ASSERT_EQ(cairo_image_surface_get_height(doubled), 976);
  constexpr std::uint32_t kKey = 0xFF00FF00u;
  int keyed = 0, seeThrough = 0, splitBlocks = 0;
  for (int y = 0; y < 976; y += 2) {
    for (int x = 0; x < 1428; x += 2) {
      int inBlock = 0;
      for (int d = 0; d < 4; ++d) {
        const std::uint32_t pixel = RawPixel(doubled, x + d % 2, y + d / 2);
        seeThrough += pixel >> 24 != 0xFF ? 1 : 0;
        inBlock += pixel == kKey ? 1 : 0;
      }
      keyed += inBlock;
      splitBlocks += inBlock != 0 && inBlock != 4 ? 1 : 0;
    }
  }
  EXPECT_GT(keyed, 0);
  EXPECT_EQ(splitBlocks, 0);
  EXPECT_EQ(seeThrough, 0) << "alpha below 255";

  const std::uint8_t garbage[] = {0x89, 'P', 'N', 'G'};
  const struct {
    const char* what;
    int width;
    std::span<const std::uint8_t> png;
  } kLeftOut[] = {
      {"a PNG of another size", 713, face},
      {"another picture", 714, kv::res::Find(Type::kPNG, 319)},
      {"not a PNG", 714, garbage},
      {"none", 714, {}},
  };
  for (const auto& c : kLeftOut) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * 488, 0xFF102030u);
    auto single = kv::platform::ScaledImageFromPixels(c.width, 488, pixels, c.png);
    ASSERT_NE(single, nullptr);
    EXPECT_FALSE(single->HasDoubleSize());
    EXPECT_EQ(single->PixelAt(1, 1), 0xFF102030u);
  }
}

}  // namespace
