#pragma once
// A decoded picture with an alpha channel. Images are made by Gui (from PNG
// bytes, from raw pixels, or as a snapshot of a Canvas) and are immutable.
//
// An image may also hold the same picture drawn at twice its size, for screens
// with two device pixels per logical pixel (GDK_SCALE=2). Its size is always the
// logical one; the painter picks the drawing that fits its target
// (ImageScaleFor), so HiDPI windows get sharp skins at unchanged sizes.

#include "platform/Geometry.h"

namespace kv::platform {

// Which drawing of an image to use on a target of `deviceScale` device pixels
// per logical pixel: 1 up to scale 1; above it the double-size drawing when the
// image has one (a fractional scale such as 1.5 takes it, filtered down), else 1.
constexpr int ImageScaleFor(double deviceScale, bool hasDoubleSize) {
  return hasDoubleSize && deviceScale > 1.0 ? 2 : 1;
}

class Image {
 public:
  virtual ~Image() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  Size GetSize() const { return {Width(), Height()}; }
};

}  // namespace kv::platform
