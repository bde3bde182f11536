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
  // Decodes a picture drawn twice: `bytes` at its size and `doubleSize` (may be
  // empty) the same drawing at twice the size, kept for HiDPI targets (Image.h).
  // Null when `bytes` is not a PNG; a `doubleSize` that is not a PNG of exactly
  // twice the size is left out. A backend without HiDPI drawing keeps only `bytes`.
  // `doubleSize` is decoded only when a HiDPI target first needs it, so it must
  // outlive the image (compiled-in resources do).
  virtual std::unique_ptr<Image> DecodeScaledPng(std::span<const std::uint8_t> bytes,
                                                 std::span<const std::uint8_t> doubleSize) {
    (void)doubleSize;
    return DecodePng(bytes);
  }
  // An image from straight-alpha 0xAARRGGBB pixels, row by row (width * height values).
  virtual std::unique_ptr<Image> CreateImage(int width, int height,
                                             std::span<const std::uint32_t> argb) = 0;
  // The same with `doubleSizePng` (may be empty): a PNG file of the picture drawn
  // at twice the size, kept for HiDPI targets (decoded when first needed, so it
  // must outlive the image); one that is not a PNG of exactly 2 * width by
  // 2 * height pixels is left out.
  virtual std::unique_ptr<Image> CreateScaledImage(int width, int height,
                                                   std::span<const std::uint32_t> argb,
                                                   std::span<const std::uint8_t> doubleSizePng) {
    (void)doubleSizePng;
    return CreateImage(width, height, argb);
  }
  // An off-screen canvas of `size` logical pixels; a backend draws it at the
  // screen's device scale, so what is drawn into it stays sharp on HiDPI screens.
  virtual std::unique_ptr<Canvas> CreateCanvas(Size size) = 0;
};

}  // namespace kv::platform
