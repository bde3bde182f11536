/*
 * Supplies PNG bytes for skin images and decodes them through a Pictures object. The bytes come
 * from the program's resources, or from a function installed with SetSource. The process-wide
 * PngLibrary caches each decoded image by id and keeps old images alive across source changes.
 * CGdiPlusBitmapResource instead decodes a fresh image that it owns itself.
 */
#include "ui/PngImages.h"

#include "res/Resources.h"

namespace kv::ui {

PngLibrary& PngLibrary::Process() {
  // A function-local static, built on the first call and shared by every caller in the process.
  static PngLibrary library;
  return library;
}

std::span<const std::uint8_t> PngLibrary::Bytes(int id) const {
  return source_ ? source_(id) : res::Find(res::Type::kPNG, id);
}

std::span<const std::uint8_t> PngLibrary::DoubleSizeBytes(int id) const {
  // The scaled resource lookup applies only to the program's resources, so a custom source gets no
  // double-size bytes.
  return source_ ? std::span<const std::uint8_t>{} : res::FindAtScale(res::Type::kPNG, id, 2);
}

const platform::Image* PngLibrary::Image(platform::Pictures& pictures, int id) {
  auto found = images_.find(id);
  if (found != images_.end()) {
    return found->second.get();
  }
  std::span<const std::uint8_t> bytes = Bytes(id);
  std::unique_ptr<platform::Image> image =
      bytes.empty() ? nullptr : pictures.DecodeScaledPng(bytes, DoubleSizeBytes(id));
  const platform::Image* result = image.get();
  // The entry is stored even when it is null, so a missing id is looked up once and not retried on
  // each call.
  images_.emplace(id, std::move(image));
  return result;
}

void PngLibrary::SetSource(Source source) {
  source_ = std::move(source);
  for (auto& [id, image] : images_) {
    if (image) {
      // These are moved aside rather than destroyed, because callers may still hold raw pointers
      // returned by Image.
      retired_.push_back(std::move(image));
    }
  }
  images_.clear();
}

const platform::Image* LoadPngImage(platform::Pictures& pictures, int id) {
  return PngLibrary::Process().Image(pictures, id);
}

bool CGdiPlusBitmapResource::LoadPng(platform::Pictures& pictures, int id) {
  Clear();
  std::span<const std::uint8_t> bytes = PngLibrary::Process().Bytes(id);
  if (bytes.empty()) {
    return false;
  }
  m_pGdiBitmap = pictures.DecodeScaledPng(bytes, PngLibrary::Process().DoubleSizeBytes(id));
  return m_pGdiBitmap != nullptr;
}

}  // namespace kv::ui
