#pragma once
// Making pictures: PNG files decoded, images from raw pixels, off-screen
// canvases. Needs no display; the window system (Gui) is one, and code that
// only makes pictures asks for no more than this.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/Painter.h"

namespace kv::platform {

class Pictures {
 public:
  virtual ~Pictures() = default;

  // Decodes a PNG file held in memory; null when the bytes are not a PNG.
  virtual std::unique_ptr<Image> DecodePng(std::span<const std::uint8_t> bytes) = 0;
  // An image from straight-alpha 0xAARRGGBB pixels, row by row (width * height values).
  virtual std::unique_ptr<Image> CreateImage(int width, int height,
                                             std::span<const std::uint32_t> argb) = 0;
  virtual std::unique_ptr<Canvas> CreateCanvas(Size size) = 0;
};

}  // namespace kv::platform
