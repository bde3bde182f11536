/*
 * Checks the PNG loading helpers against a fake GUI. LoadPngImage decodes a resource once and
 * returns the same image on later calls. CGdiPlusBitmapResource holds one decoded bitmap, which a
 * new LoadPng replaces and a failed one empties. ScopedPngResources swaps in test resources for a
 * scope, and a recording Pictures implementation shows which double-size bytes each loader hands
 * to DecodeScaledPng.
 */
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "platform/Image.h"
#include "res/Resources.h"
#include "tests/fake/FakeGui.h"
#include "tests/support/SkinFixtures.h"
#include "ui/PngImages.h"

namespace {

using kv::fake::FakeGui;

TEST(PngImages, DecodedOnceAndKept) {
  kv::test::ScopedPngResources images({{304, kv::test::PngHeader(256, 110)}});
  FakeGui gui;
  const kv::platform::Image* first = kv::ui::LoadPngImage(gui, 304);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetSize(), (kv::platform::Size{256, 110}));
  // A second load returns the same pointer, and the fake decoder has run only once, so the first
  // decoded image is kept rather than decoded again.
  EXPECT_EQ(kv::ui::LoadPngImage(gui, 304), first);
  EXPECT_EQ(gui.decodePngCalls, 1);
}

TEST(PngImages, AbsentOrBrokenResourcesGiveNothing) {
  // The ids cover the failure kinds: 399 is absent, 400 holds bytes that are not a PNG, 401 is an
  // empty entry and 402 is a header with zero width.
  kv::test::ScopedPngResources images(
      {{400, {1, 2, 3, 4}}, {401, {}}, {402, kv::test::PngHeader(0, 5)}});
  FakeGui gui;
  for (int id : {399, 400, 401, 402}) {
    EXPECT_EQ(kv::ui::LoadPngImage(gui, id), nullptr) << id;
    // A fresh holder for each id, so one id's result cannot carry over into the next check.
    kv::ui::CGdiPlusBitmapResource holder;
    EXPECT_FALSE(holder.LoadPng(gui, id)) << id;
    EXPECT_EQ(holder.Get(), nullptr) << id;
  }
}

TEST(PngImages, BitmapHolderLoadsClearsAndReloads) {
  kv::test::ScopedPngResources images(
      {{314, kv::test::PngHeader(82, 34)}, {316, kv::test::PngHeader(9, 9)}});
  FakeGui gui;
  kv::ui::CGdiPlusBitmapResource holder;
  ASSERT_TRUE(holder.LoadPng(gui, 314));
  EXPECT_EQ(holder.Get()->GetSize(), (kv::platform::Size{82, 34}));
  ASSERT_TRUE(holder.LoadPng(gui, 316));
  EXPECT_EQ(holder.Get()->GetSize(), (kv::platform::Size{9, 9}));
  // 999 is not among the swapped-in resources, so this load fails even though the holder still
  // held 316 just before.
  EXPECT_FALSE(holder.LoadPng(gui, 999));
  EXPECT_EQ(holder.Get(), nullptr) << "a failed load leaves the holder empty";
  ASSERT_TRUE(holder.LoadPng(gui, 314));
  holder.Clear();
  EXPECT_EQ(holder.Get(), nullptr);
}

}  // namespace

namespace {

// Which drawing of an image a target of a given device scale gets.
TEST(ImageScale, TheDoubleSizeDrawingAboveScaleOne) {
  struct Case {
    double deviceScale;
    bool hasDoubleSize;
    int expected;
  };
  // Read across the table: scales at or below 1 always get 1. Above 1, even 1.0001, they get 2
  // when a double-size drawing exists, and 3.0 is capped at 2. Without that drawing they get 1.
  const Case cases[] = {
      {1.0, true, 1},  {1.0, false, 1}, {0.5, true, 1},  {2.0, true, 2}, {2.0, false, 1},
      {1.25, true, 2}, {1.5, true, 2},  {1.5, false, 1}, {3.0, true, 2}, {1.0001, true, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::platform::ImageScaleFor(c.deviceScale, c.hasDoubleSize), c.expected)
        << c.deviceScale << (c.hasDoubleSize ? " with" : " without") << " a 2x drawing";
  }
}

// Records what the image loaders hand the decoder.
class DecodeRecorder : public kv::platform::Pictures {
 public:
  std::unique_ptr<kv::platform::Image> DecodePng(std::span<const std::uint8_t> bytes) override {
    return gui.DecodePng(bytes);
  }
  std::unique_ptr<kv::platform::Image> DecodeScaledPng(
      std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> doubleSize) override {
    // Kept as a span into the bytes it was given, so the test can compare data pointers instead of
    // contents.
    doubleSizes.push_back(doubleSize);
    return gui.DecodePng(bytes);
  }
  std::unique_ptr<kv::platform::Image> CreateImage(int width, int height,
                                                   std::span<const std::uint32_t> argb) override {
    return gui.CreateImage(width, height, argb);
  }
  std::unique_ptr<kv::platform::Canvas> CreateCanvas(kv::platform::Size size) override {
    return gui.CreateCanvas(size);
  }
  FakeGui gui;
  std::vector<std::span<const std::uint8_t>> doubleSizes;
};

TEST(PngImages, BothLoadersPassTheDoubleSizeDrawingOfTheProgramsResources) {
  // From here on, ids 207 and 203 resolve to the program's own resources, which the pointer checks
  // below rely on.
  kv::ui::PngLibrary::Process().SetSource(nullptr);  // nothing kept from earlier tests
  DecodeRecorder pictures;
  kv::ui::CGdiPlusBitmapResource holder;
  ASSERT_TRUE(holder.LoadPng(pictures, 207));
  ASSERT_NE(kv::ui::LoadPngImage(pictures, 203), nullptr);
  // One scaled decode per loader, recorded in call order, so index 0 is the holder's and index 1
  // is LoadPngImage's.
  ASSERT_EQ(pictures.doubleSizes.size(), 2u);
  // Equal data pointers show that the loader passed the resource's own double-size bytes.
  EXPECT_EQ(pictures.doubleSizes[0].data(),
            kv::res::FindAtScale(kv::res::Type::kPNG, 207, 2).data());
  EXPECT_EQ(pictures.doubleSizes[1].data(),
            kv::res::FindAtScale(kv::res::Type::kPNG, 203, 2).data());
  EXPECT_FALSE(pictures.doubleSizes[0].empty());

  // Bytes from a replaced source have no double-size drawing.
  kv::test::ScopedPngResources images({{304, kv::test::PngHeader(256, 110)}});
  ASSERT_NE(kv::ui::LoadPngImage(pictures, 304), nullptr);
  ASSERT_EQ(pictures.doubleSizes.size(), 3u);
  // The third recorded call comes from resource 304 of the swapped-in source.
  EXPECT_TRUE(pictures.doubleSizes[2].empty());
}

}  // namespace
