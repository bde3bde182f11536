// The compiled-in skin images, the login pop-up bitmap and the defaults archive, read back
// byte by byte: the formats are parsed here, with zlib for the compressed parts, so the
// checks depend on nothing else in the program.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "res/Resources.h"

namespace {

using kv::res::Type;
using Bytes = std::span<const std::uint8_t>;

// Big-endian read of four bytes, the byte order PNG uses for chunk lengths and sizes. There is no
// bounds check, so the caller keeps at + 4 within b.
std::uint32_t Be32(Bytes b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
std::uint16_t Le16(Bytes b, std::size_t at) {
  // Little-endian, as in BMP, ICO and ZIP headers. The bytes promote to int before the shift, so
  // b[at + 1] << 8 keeps its high bits.
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t Le32(Bytes b, std::size_t at) {
  return std::uint32_t{Le16(b, at)} | std::uint32_t{Le16(b, at + 2)} << 16;
}
std::int32_t Le32Signed(Bytes b, std::size_t at) {
  // Used for the BMP width and height fields, which are signed; a positive height means bottom-up
  // rows.
  return static_cast<std::int32_t>(Le32(b, at));
}

// Inflates `compressed` (zlib stream for windowBits 15, raw deflate for -15). Empty result
// when the stream is corrupt or does not end where the data ends.
std::vector<std::uint8_t> Inflate(Bytes compressed, int windowBits) {
  // Zero-initialised, so zalloc, zfree and opaque are null and zlib falls back to its default
  // allocator.
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) {
    return {};
  }
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[16384];
  zs.next_in = const_cast<Bytef*>(compressed.data());
  zs.avail_in = static_cast<uInt>(compressed.size());
  int rc = Z_OK;
  // Each pass appends what inflate wrote (buffer size minus avail_out). The loop ends on
  // Z_STREAM_END, on Z_BUF_ERROR when input runs out early, or on any error code.
  while (rc == Z_OK) {
    zs.next_out = buffer;
    zs.avail_out = sizeof buffer;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
  }
  // For example, a 100-byte input whose stream ends after 90 bytes leaves avail_in at 10 and so
  // gives an empty result.
  const bool complete = rc == Z_STREAM_END && zs.avail_in == 0;
  // Runs on every path after a successful init, so zlib's state is freed whether or not the stream
  // was complete.
  inflateEnd(&zs);
  return complete ? out : std::vector<std::uint8_t>{};
}

// ---- PNG ----------------------------------------------------------------------------------

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // Raw IHDR bytes 8, 9 and 12. DecodeRgba accepts only bit depth 8, colour type 2 or 6, and
  // interlace 0.
  int bitDepth = 0;
  int colourType = 0;
  int interlace = 0;
  std::vector<std::uint8_t> idat;  // all IDAT chunks joined
};

// Walks the chunk list; nothing when the signature, the IHDR chunk, a chunk length or the
// IEND chunk is missing or wrong.
std::optional<PngHeader> ParsePng(Bytes png) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 8 + 25 is the signature plus the smallest possible IHDR chunk: 4 length, 4 type, 13 data and 4
  // CRC bytes.
  if (png.size() < 8 + 25 ||
      !std::equal(std::begin(kSignature), std::end(kSignature), png.begin())) {
    return std::nullopt;
  }
  PngHeader header;
  std::size_t at = 8;
  bool first = true;
  // Each chunk wraps its data in 12 bytes of framing (length, type, CRC). When not even the
  // framing fits, the loop ends without having seen IEND and returns nothing.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = Be32(png, at);
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    // Written as size - at - 12 so that a huge length read from the file cannot overflow the sum.
    // The loop condition keeps the subtraction from going below zero.
    if (length > png.size() - at - 12) {
      return std::nullopt;
    }
    const Bytes data = png.subspan(at + 8, length);
    // IHDR must come first with exactly 13 data bytes. That length check also keeps the reads up
    // to data[12] in range.
    if (first && (type != "IHDR" || length != 13)) {
      return std::nullopt;
    }
    first = false;
    if (type == "IHDR") {
      header.width = Be32(data, 0);
      header.height = Be32(data, 4);
      header.bitDepth = data[8];
      header.colourType = data[9];
      header.interlace = data[12];
    } else if (type == "IDAT") {
      // Joined because one zlib stream may be split across several IDAT chunks.
      header.idat.insert(header.idat.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      // Returns at IEND; any bytes after it are ignored.
      return header;
    }
    at += 12 + length;
  }
  return std::nullopt;
}

struct Rgba {
  int r, g, b, a;
};

struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  Rgba At(std::uint32_t x, std::uint32_t y) const {
    // No bounds check: the caller keeps x < width and y < height. For example, (2, 1) in a 10-wide
    // picture starts at byte (1 * 10 + 2) * 4 = 48.
    const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// PNG's Paeth predictor. It picks whichever of left a, up b and upper-left c is closest to a + b -
// c, with ties going to a, then b. For example, a=10, b=20, c=15 gives p=15 and distances 5, 5, 0,
// so c wins.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Decodes a non-interlaced 8-bit RGBA or RGB PNG (RGB comes back opaque): inflate, then undo
// the per-row filters.
std::optional<Picture> DecodeRgba(Bytes png) {
  const std::optional<PngHeader> header = ParsePng(png);
  if (!header || header->bitDepth != 8 || (header->colourType != 6 && header->colourType != 2) ||
      header->interlace != 0) {
    return std::nullopt;
  }
  const std::size_t channels = header->colourType == 6 ? 4 : 3;
  // Bytes per row without the filter byte.
  const std::size_t stride = std::size_t{header->width} * channels;
  const std::vector<std::uint8_t> raw = Inflate(header->idat, 15);
  // Each row is one filter-type byte plus stride bytes. For example, a 28 x 26 RGBA image needs
  // (112 + 1) * 26 = 2938 bytes.
  if (raw.size() != (stride + 1) * header->height) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> pixels(stride * header->height);
  for (std::size_t y = 0; y < header->height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    std::uint8_t* row = &pixels[y * stride];
    // Points into the output already decoded, because the filters predict from reconstructed
    // bytes, not from raw input.
    const std::uint8_t* up = y > 0 ? row - stride : nullptr;
    for (std::size_t i = 0; i < stride; ++i) {
      // a, b and c are the same channel to the left, above and above-left, counted as 0 outside
      // the image.
      const int a = i >= channels ? row[i - channels] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= channels ? up[i - channels] : 0;
      int predictor = 0;
      switch (filter) {
        case 0:
          predictor = 0;
          break;
        case 1:
          predictor = a;
          break;
        case 2:
          predictor = b;
          break;
        case 3:
          // The average rounds down, as PNG specifies.
          predictor = (a + b) / 2;
          break;
        case 4:
          predictor = Paeth(a, b, c);
          break;
        default:
          // Filter types above 4 are invalid, and one bad row fails the whole decode.
          return std::nullopt;
      }
      // The cast wraps the sum modulo 256, which is how PNG filtering adds.
      row[i] = static_cast<std::uint8_t>(in[i] + predictor);
    }
  }
  Picture picture{header->width, header->height, std::move(pixels)};
  if (channels == 3) {
    // RGB is widened to RGBA: a buffer pre-filled with 255 takes each 3-byte pixel into the first
    // three of four bytes, so alpha stays opaque.
    std::vector<std::uint8_t> rgba(std::size_t{header->width} * header->height * 4, 255);
    for (std::size_t i = 0; i * 3 < picture.rgba.size(); ++i) {
      std::copy_n(&picture.rgba[i * 3], 3, &rgba[i * 4]);
    }
    picture.rgba = std::move(rgba);
  }
  return picture;
}

std::optional<Picture> LoadPicture(int id) {
  // Gives nothing when the id is absent, since an empty span fails ParsePng's size check, or when
  // the image is not 8-bit RGB or RGBA.
  return DecodeRgba(kv::res::Find(Type::kPNG, id));
}

// ---- The images ---------------------------------------------------------------------------

struct ImageCase {
  int id;
  std::uint32_t width;
  std::uint32_t height;
  const char* use;
};

// Expected 1x size of each skin image by resource id. The same table drives the double-size test
// at the end, which expects exactly twice both sides.
constexpr ImageCase kImages[] = {
    {172, 1, 30, "title strip middle"},
    {203, 203, 30, "title strip left"},
    {206, 92, 30, "title strip right"},
    {207, 28, 26, "close normal"},
    {208, 28, 26, "close hover"},
    {227, 28, 26, "close pressed"},
    {220, 28, 26, "maximise normal"},
    {213, 28, 26, "maximise hover"},
    {228, 28, 26, "maximise pressed"},
    {221, 28, 26, "restore normal"},
    {217, 28, 26, "restore hover"},
    {229, 28, 26, "restore pressed"},
    {209, 28, 26, "minimise normal"},
    {210, 28, 26, "minimise hover"},
    {230, 28, 26, "minimise pressed"},
    {211, 59, 24, "server normal"},
    {212, 59, 24, "server hover"},
    {231, 59, 24, "server pressed"},
    {223, 97, 24, "boss key normal"},
    {215, 97, 24, "boss key hover"},
    {233, 97, 24, "boss key pressed"},
    {224, 59, 24, "fullscreen normal"},
    {214, 59, 24, "fullscreen hover"},
    {234, 59, 24, "fullscreen pressed"},
    {226, 78, 24, "refresh normal"},
    {219, 78, 24, "refresh hover"},
    {236, 78, 24, "refresh pressed"},
    {252, 78, 24, "clear cache normal"},
    {253, 78, 24, "clear cache hover"},
    {261, 78, 24, "clear cache pressed"},
    {275, 1, 1, "veil texture"},
    {276, 23, 23, "busy frame 1"},
    {277, 23, 23, "busy frame 2"},
    {278, 23, 23, "busy frame 3"},
    {279, 23, 23, "busy frame 4"},
    {304, 256, 110, "message box background"},
    {314, 82, 34, "OK normal"},
    {313, 82, 34, "OK hover and pressed"},
    {312, 82, 34, "Cancel normal"},
    {311, 82, 34, "Cancel hover and pressed"},
    {316, 9, 9, "message box close cross"},
    {319, 1251, 733, "login skin"},
    {320, 31, 30, "pop-up minimise normal"},
    {321, 31, 30, "pop-up minimise hover"},
    {322, 31, 30, "pop-up minimise pressed"},
    {323, 35, 36, "pop-up close normal"},
    {324, 35, 36, "pop-up close hover"},
    {325, 35, 36, "pop-up close pressed"},
};

TEST(SkinImages, EveryImageIsAnRgbaPngOfItsSize) {
  for (const ImageCase& c : kImages) {
    SCOPED_TRACE(std::string("PNG ") + std::to_string(c.id) + " (" + c.use + ")");
    const Bytes bytes = kv::res::Find(Type::kPNG, c.id);
    // An ASSERT failure ends the whole test, so the ids after a failing one go unchecked until it
    // is fixed.
    ASSERT_FALSE(bytes.empty());
    const std::optional<PngHeader> header = ParsePng(bytes);
    ASSERT_TRUE(header.has_value()) << "not a well-formed PNG";
    EXPECT_EQ(header->width, c.width);
    EXPECT_EQ(header->height, c.height);
    EXPECT_EQ(header->bitDepth, 8);
    // Checked here because DecodeRgba would also accept RGB.
    EXPECT_EQ(header->colourType, 6) << "must be RGBA";
    // The pixel data must inflate to exactly the image and show something.
    const std::optional<Picture> picture = DecodeRgba(bytes);
    ASSERT_TRUE(picture.has_value()) << "pixel data does not decode";
    bool anyVisible = false;
    // Alpha is every fourth byte, starting at index 3.
    for (std::size_t i = 3; i < picture->rgba.size(); i += 4) {
      anyVisible = anyVisible || picture->rgba[i] > 0;
    }
    EXPECT_TRUE(anyVisible) << "fully transparent";
  }
}

// Share of pixels whose premultiplied colour or alpha differs by more than 16 levels.
double ShareVisiblyDifferent(const Picture& x, const Picture& y) {
  // Sizes come from x, so y must be at least as large.
  std::size_t differing = 0;
  for (std::uint32_t py = 0; py < x.height; ++py) {
    for (std::uint32_t px = 0; px < x.width; ++px) {
      const Rgba p = x.At(px, py), q = y.At(px, py);
      int d = std::abs(p.a - q.a);
      for (auto [u, v] : {std::pair{p.r, q.r}, std::pair{p.g, q.g}, std::pair{p.b, q.b}}) {
        // Colour is compared premultiplied by each pixel's own alpha, so colour under full
        // transparency counts for nothing. For example, red 200 against 100 gives 0 at alpha 0 and
        // 100 at alpha 255.
        d = std::max(d, std::abs(u * p.a - v * q.a) / 255);
      }
      differing += d > 16 ? 1 : 0;
    }
  }
  return static_cast<double>(differing) / (static_cast<double>(x.width) * x.height);
}

TEST(SkinImages, ButtonStatesLookDifferent) {
  struct ButtonCase {
    const char* name;
    int normal, hover, pressed;
  };
  // The message box buttons use their hover image for the pressed state as well.
  const ButtonCase cases[] = {
      {"close", 207, 208, 227},
      {"maximise", 220, 213, 228},
      {"restore", 221, 217, 229},
      {"minimise", 209, 210, 230},
      {"server", 211, 212, 231},
      {"boss key", 223, 215, 233},
      {"fullscreen", 224, 214, 234},
      {"refresh", 226, 219, 236},
      {"clear cache", 252, 253, 261},
      {"message box OK", 314, 313, 313},
      {"message box Cancel", 312, 311, 311},
      {"pop-up minimise", 320, 321, 322},
      {"pop-up close", 323, 324, 325},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto normal = LoadPicture(c.normal), hover = LoadPicture(c.hover),
               pressed = LoadPicture(c.pressed);
    ASSERT_TRUE(normal && hover && pressed);
    // More than 10% of the pixels must differ visibly for the states to read as different.
    EXPECT_GT(ShareVisiblyDifferent(*normal, *hover), 0.10) << "normal and hover";
    EXPECT_GT(ShareVisiblyDifferent(*normal, *pressed), 0.10) << "normal and pressed";
    // Skipped when hover and pressed share one image, which would compare it with itself and give
    // 0.
    if (c.hover != c.pressed) {
      EXPECT_GT(ShareVisiblyDifferent(*hover, *pressed), 0.10) << "hover and pressed";
    }
  }
}

TEST(SkinImages, VeilIsOneBlackPixelWithAlpha230) {
  const std::optional<Picture> veil = LoadPicture(275);
  ASSERT_TRUE(veil.has_value());
  const Rgba p = veil->At(0, 0);
  EXPECT_EQ(p.r, 0);
  EXPECT_EQ(p.g, 0);
  EXPECT_EQ(p.b, 0);
  EXPECT_EQ(p.a, 230);
}

TEST(SkinImages, BusyFramesLightTheSquaresInTurn) {
  struct Quadrant {
    const char* name;
    std::uint32_t x0, y0;
  };
  // Each quadrant is an 11 x 11 square starting at 0 or 12 in the 23 x 23 frame, so row and column
  // 11 belong to no quadrant.
  const Quadrant quadrants[] = {
      {"top-left", 0, 0}, {"top-right", 12, 0}, {"bottom-left", 0, 12}, {"bottom-right", 12, 12}};
  const struct {
    int id;
    const char* lit;
  } frames[] = {{276, "bottom-right"}, {277, "bottom-left"}, {278, "top-left"}, {279, "top-right"}};
  for (const auto& frame : frames) {
    SCOPED_TRACE("PNG " + std::to_string(frame.id));
    const std::optional<Picture> picture = LoadPicture(frame.id);
    ASSERT_TRUE(picture.has_value());
    // Light of each quadrant: brightness weighted by coverage; the lit one must stand out.
    std::vector<std::pair<double, const char*>> light;
    for (const Quadrant& q : quadrants) {
      double sum = 0;
      for (std::uint32_t y = q.y0; y < q.y0 + 11; ++y) {
        for (std::uint32_t x = q.x0; x < q.x0 + 11; ++x) {
          const Rgba p = picture->At(x, y);
          // Brightness r + g + b is weighted by alpha / 255, so a transparent pixel adds nothing
          // whatever its colour.
          sum += (p.r + p.g + p.b) * p.a / 255.0;
        }
      }
      light.emplace_back(sum, q.name);
    }
    // Sorting through reverse iterators puts the largest sum first; the names only break ties.
    std::sort(light.rbegin(), light.rend());
    EXPECT_STREQ(light[0].second, frame.lit);
    // For example, sums of 900 and 500 pass, while 900 and 700 fail.
    EXPECT_GT(light[0].first, 1.5 * light[1].first) << "lit square not clearly brighter";
  }
}

// WCAG contrast ratio between two sRGB colours.
double Luminance(int r, int g, int b) {
  // Each sRGB channel is made linear, then weighted by the Rec. 709 coefficients, so white gives
  // 1.0 and black 0.
  auto linear = [](int c) {
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}
double Contrast(double l1, double l2) {
  // Ranges from 1 to 21; black on white is 1.05 / 0.05.
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

TEST(LoginSkin, TransparentMarginsOpaqueSeatAndReadableVersionCorner) {
  const std::optional<Picture> skin = LoadPicture(319);
  ASSERT_TRUE(skin.has_value());
  const std::uint32_t w = skin->width, h = skin->height;
  const std::pair<std::uint32_t, std::uint32_t> corners[] = {
      {0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
  for (auto [x, y] : corners) {
    EXPECT_EQ(skin->At(x, y).a, 0) << "corner " << x << "," << y << " should be see-through";
  }
  // The pop-up (714 x 488 at 459, 139) lets the skin show through its colour-keyed parts:
  // the skin must be opaque everywhere under it.
  std::size_t seeThrough = 0;
  // Covers the pop-up's rectangle, 459 to 1172 across and 139 to 626 down; a single non-opaque
  // pixel fails.
  for (std::uint32_t y = 139; y < 139 + 488; ++y) {
    for (std::uint32_t x = 459; x < 459 + 714; ++x) {
      seeThrough += skin->At(x, y).a != 255 ? 1 : 0;
    }
  }
  EXPECT_EQ(seeThrough, 0u) << "pixels under the pop-up that are not opaque";
  // The version label (gold 0xCBAE5B, 10 px) is drawn from (W - 60, H - 33).
  const double label = Luminance(0xCB, 0xAE, 0x5B);
  // A 36 x 13 box from (w - 60, h - 33). Every pixel must be nearly opaque and reach contrast 4.5
  // against the gold.
  for (std::uint32_t y = h - 33; y < h - 20; ++y) {
    for (std::uint32_t x = w - 60; x < w - 24; ++x) {
      const Rgba p = skin->At(x, y);
      // ASSERT stops at the first failing pixel instead of reporting hundreds of them.
      ASSERT_GE(p.a, 240) << "label area not opaque at " << x << "," << y;
      ASSERT_GE(Contrast(label, Luminance(p.r, p.g, p.b)), 4.5)
          << "label would be hard to read at " << x << "," << y;
    }
  }
}

// ---- Bitmap 318 ---------------------------------------------------------------------------

TEST(PopupBitmap, IsA24BitBottomUpBitmapWithColourKeyedParts) {
  const Bytes bmp = kv::res::Find(Type::kBITMAP, 318);
  // 54 bytes are the 14-byte file header plus the 40-byte info header.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), bmp.size()) << "file size field";
  // Where the pixel rows begin.
  const std::uint32_t offset = Le32(bmp, 10);
  EXPECT_EQ(Le32(bmp, 14), 40u) << "BITMAPINFOHEADER";
  const std::int32_t width = Le32Signed(bmp, 18), height = Le32Signed(bmp, 22);
  EXPECT_EQ(width, 714);
  EXPECT_EQ(height, 488) << "positive height: rows stored bottom-up";
  // Colour planes, which must be 1.
  EXPECT_EQ(Le16(bmp, 26), 1);
  EXPECT_EQ(Le16(bmp, 28), 24) << "bits per pixel";
  EXPECT_EQ(Le32(bmp, 30), 0u) << "BI_RGB, uncompressed";
  // Rows are padded to a multiple of 4 bytes: 714 * 3 = 2142, rounded up to 2144.
  const std::size_t stride = (714 * 3 + 3) & ~std::size_t{3};
  ASSERT_GE(bmp.size(), offset + stride * 488);

  // Pure green is the colour key. Anything else must be clearly not green, so that no
  // blended edge pixel shows as a green fringe over the login skin.
  std::size_t key = 0, face = 0, nearGreen = 0;
  for (std::size_t row = 0; row < 488; ++row) {
    for (std::size_t x = 0; x < 714; ++x) {
      const std::size_t at = offset + row * stride + x * 3;
      // BMP stores each pixel as blue, green, red.
      const int b = bmp[at], g = bmp[at + 1], r = bmp[at + 2];
      if (r == 0 && g == 255 && b == 0) {
        ++key;
      } else {
        ++face;
        // A pixel counts as near green when green beats the larger of red and blue by more than
        // 24. For example, (r 40, g 90, b 60) gives 30 and counts.
        nearGreen += g - std::max(r, b) > 24 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(key, 0u) << "no see-through part";
  EXPECT_GT(face, key) << "mostly see-through";
  EXPECT_EQ(nearGreen, 0u) << "pixels close to the colour key";
}

// The HiDPI drawing of the pop-up's face: a lossless RGB PNG of twice the size (pure
// green must stay pure green) whose see-through pixels are exactly those of the 1x bitmap,
// each as a 2 x 2 block (the window's shape is cut from the 1x one), and no face pixel near
// the key.
TEST(PopupBitmap, DoubleSizeDrawingKeysOutExactlyTheSamePixels) {
  const Bytes small = kv::res::Find(Type::kBITMAP, 318);
  const Bytes big = kv::res::FindAtScale(Type::kBITMAP, 318, 2);
  ASSERT_GE(small.size(), 54u);
  const std::optional<PngHeader> header = ParsePng(big);
  ASSERT_TRUE(header.has_value()) << "not a well-formed PNG";
  // Colour type 2 is RGB without alpha.
  EXPECT_EQ(header->colourType, 2) << "RGB: the key needs no alpha";
  const std::optional<Picture> face = DecodeRgba(big);
  ASSERT_TRUE(face.has_value());
  ASSERT_EQ(face->width, 2u * 714);
  ASSERT_EQ(face->height, 2u * 488);
  const std::size_t smallStride = (714 * 3 + 3) & ~std::size_t{3};
  const std::uint32_t smallOffset = Le32(small, 10);
  ASSERT_GE(small.size(), smallOffset + smallStride * 488);
  std::size_t key = 0, differentKey = 0, nearGreen = 0;
  for (std::uint32_t y = 0; y < face->height; ++y) {
    for (std::uint32_t x = 0; x < face->width; ++x) {
      const Rgba p = face->At(x, y);
      const bool keyed = p.r == 0 && p.g == 255 && p.b == 0;
      // The 1x bitmap is stored bottom-up.
      const std::size_t at = smallOffset + (487 - y / 2) * smallStride + (x / 2) * 3;
      // Blue and red swap places between BMP and RGB, but the key has both at 0, so the test is
      // the same.
      const bool smallKeyed = small[at] == 0 && small[at + 1] == 255 && small[at + 2] == 0;
      key += keyed ? 1 : 0;
      // Counts every 2x pixel whose keying disagrees with its 1x pixel, so each 2 x 2 block must
      // match as a whole.
      differentKey += keyed != smallKeyed ? 1 : 0;
      nearGreen += !keyed && p.g - std::max(p.r, p.b) > 24 ? 1 : 0;
    }
  }
  EXPECT_GT(key, 0u) << "no see-through part";
  EXPECT_EQ(differentKey, 0u);
  EXPECT_EQ(nearGreen, 0u);
}

// ---- ZIP 269 ------------------------------------------------------------------------------

struct ZipMember {
  std::string name;
  int versionMadeBy = 0;
  int method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::uint32_t externalAttributes = 0;
  std::vector<std::uint8_t> data;  // inflated through the local header; empty on failure
};

// Reads the central directory and each member's data through its local header.
std::vector<ZipMember> ReadZip(Bytes zip) {
  std::vector<ZipMember> members;
  // 22 bytes is the smallest end-of-central-directory record, one without a comment.
  if (zip.size() < 22) {
    return members;
  }
  // Scans backwards for the record's signature, because an archive comment may follow it.
  std::size_t end = zip.size() - 22;
  while (end > 0 && Le32(zip, end) != 0x06054B50) {
    --end;
  }
  // Checked again because the loop also stops at offset 0 without a match.
  if (Le32(zip, end) != 0x06054B50) {
    return members;
  }
  // Entry count at offset 10; the central directory's start offset at 16.
  const std::uint16_t count = Le16(zip, end + 10);
  std::size_t at = Le32(zip, end + 16);
  for (std::uint16_t i = 0; i < count; ++i) {
    // Any malformed central entry throws away every member read so far.
    if (at + 46 > zip.size() || Le32(zip, at) != 0x02014B50) {
      return {};
    }
    ZipMember m;
    m.versionMadeBy = Le16(zip, at + 4);
    m.method = Le16(zip, at + 10);
    m.crc = Le32(zip, at + 16);
    m.compressedSize = Le32(zip, at + 20);
    m.size = Le32(zip, at + 24);
    const std::size_t nameLength = Le16(zip, at + 28);
    const std::size_t extraLength = Le16(zip, at + 30);
    const std::size_t commentLength = Le16(zip, at + 32);
    m.externalAttributes = Le32(zip, at + 38);
    // Offset of this member's local header.
    const std::size_t local = Le32(zip, at + 42);
    if (at + 46 + nameLength > zip.size()) {
      return {};
    }
    m.name.assign(zip.begin() + at + 46, zip.begin() + at + 46 + nameLength);
    if (local + 30 <= zip.size() && Le32(zip, local) == 0x04034B50) {
      // Data starts after the 30-byte local header plus the local name and extra fields, whose
      // lengths can differ from the central entry's.
      const std::size_t start = local + 30 + Le16(zip, local + 26) + Le16(zip, local + 28);
      // Only deflate (method 8) is inflated. Other methods keep empty data, which shows as a
      // mismatch against a nonzero recorded size.
      if (start + m.compressedSize <= zip.size() && m.method == 8) {
        m.data = Inflate(zip.subspan(start, m.compressedSize), -15);
      }
    }
    members.push_back(std::move(m));
    // The next central entry follows this one's variable-length name, extra and comment fields.
    at += 46 + nameLength + extraLength + commentLength;
  }
  return members;
}

std::string ShippedSettingsText() {
  // Each line gets CRLF, the last one included; the result is compared byte for byte with the
  // archived file.
  const char* lines[] = {"[Info]",
                         "code=",
                         "pwd=",
                         "rem=1",
                         "[Setting]",
                         "soundoff=0",
                         "autostart=0",
                         "autologin=0",
                         "screenshots=Ctrl+Shift+A",
                         "screentoggle=F10",
                         "fullscreen=F11",
                         "[Start]",
                         "firststart=1"};
  std::string text;
  for (const char* line : lines) {
    text += std::string(line) + "\r\n";
  }
  return text;
}

std::string ReadSourceFile(const std::string& relative) {
  // KORVANE_SOURCE_DIR must be defined at build time. A file that cannot be opened reads as an
  // empty string, so the comparisons fail without crashing.
  std::ifstream in(std::string(KORVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DefaultsArchive, HoldsExactlyTheSettingsFileAndTheTwoIcons) {
  const std::vector<ZipMember> members = ReadZip(kv::res::Find(Type::kZIP, 269));
  // Members come in central-directory order.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "systemset.ini");
  EXPECT_EQ(members[1].name, "uninstall.ico");
  EXPECT_EQ(members[2].name, "korvane.png");
  for (const ZipMember& m : members) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(m.method, 8) << "deflated";
    // The high byte of "version made by" names the host system. 0 is MS-DOS/FAT, whose external
    // attributes are DOS attribute bits.
    EXPECT_EQ(m.versionMadeBy >> 8, 0) << "attributes recorded as Windows bits";
    EXPECT_EQ(m.externalAttributes & 0xFF, 0x20u) << "archive attribute only";
    ASSERT_EQ(m.data.size(), m.size) << "member does not inflate to its recorded size";
    // zlib's crc32 over the inflated bytes, starting from 0, must match the CRC in the central
    // directory.
    EXPECT_EQ(crc32(0, m.data.data(), static_cast<uInt>(m.data.size())), m.crc);
  }
  EXPECT_EQ(members[0].size, 160u);
  EXPECT_EQ(members[1].size, 1150u);
  // The program icon the shortcuts name: a square PNG, the committed copy.
  const std::string icon(members[2].data.begin(), members[2].data.end());
  EXPECT_EQ(icon, ReadSourceFile("res/defaults/korvane.png"));
  ASSERT_GE(icon.size(), 24u);
  EXPECT_EQ(icon.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR width and height sit at bytes 16 to 23, after the 8-byte signature and the chunk's length
  // and type.
  EXPECT_EQ(icon.substr(16, 8), std::string("\0\0\0\x80\0\0\0\x80", 8)) << "128 x 128";
}

TEST(DefaultsArchive, ShippedSettingsAre13AsciiLinesEndingInCrLf) {
  const std::vector<ZipMember> members = ReadZip(kv::res::Find(Type::kZIP, 269));
  ASSERT_FALSE(members.empty());
  const std::string text(members[0].data.begin(), members[0].data.end());
  EXPECT_EQ(text.size(), 160u);
  EXPECT_EQ(text, ShippedSettingsText());
  std::size_t lines = 0;
  // Counts LFs, so the expected 13 lines need 13 CRLF pairs and nothing after the last one.
  for (std::size_t i = 0; i < text.size(); ++i) {
    ASSERT_LT(static_cast<unsigned char>(text[i]), 0x80u) << "non-ASCII byte at " << i;
    if (text[i] == '\n') {
      // Keeps text[i - 1] in range if the text were to start with LF.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(text[i - 1], '\r') << "bare LF at " << i;
      ++lines;
    }
  }
  EXPECT_EQ(lines, 13u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // The committed copy beside the archive is the same file.
  EXPECT_EQ(ReadSourceFile("res/defaults/systemset.ini"), text);
}

TEST(DefaultsArchive, UninstallIconIsOne16x16TrueColourIcon) {
  const std::vector<ZipMember> members = ReadZip(kv::res::Find(Type::kZIP, 269));
  ASSERT_GE(members.size(), 2u);
  const std::vector<std::uint8_t>& ico = members[1].data;
  ASSERT_EQ(ico.size(), 1150u);
  const Bytes b(ico);
  EXPECT_EQ(Le16(b, 0), 0);  // reserved
  EXPECT_EQ(Le16(b, 2), 1);  // icon
  EXPECT_EQ(Le16(b, 4), 1);  // one image
  // Width and height bytes of the single directory entry.
  EXPECT_EQ(b[6], 16);
  EXPECT_EQ(b[7], 16);
  EXPECT_EQ(Le16(b, 12), 32) << "bits per pixel in the directory entry";
  // The 6-byte header plus one 16-byte entry is 22. The remaining 1128 bytes are a 40-byte header,
  // 1024 colour bytes (16 x 16 x 4) and a 1-bit mask of 16 rows padded to 4 bytes (64).
  EXPECT_EQ(Le32(b, 14), 1150u - 22u) << "image size";
  EXPECT_EQ(Le32(b, 18), 22u) << "image offset";
  EXPECT_EQ(Le32(b, 22), 40u) << "BITMAPINFOHEADER";
  EXPECT_EQ(Le32Signed(b, 26), 16);
  EXPECT_EQ(Le32Signed(b, 30), 32) << "height counts colour and mask rows";
  EXPECT_EQ(Le16(b, 36), 32);
  const std::string archived(ico.begin(), ico.end());
  // With == inside EXPECT_TRUE, a mismatch prints the message instead of 1150 binary bytes.
  EXPECT_TRUE(ReadSourceFile("res/defaults/uninstall.ico") == archived)
      << "the committed copy differs from the archived one";
}

}  // namespace

namespace {

// The picture reduced to half its size by averaging each 2 x 2 block (premultiplied).
Picture HalfSize(const Picture& big) {
  Picture small;
  // An odd width or height drops the last column or row.
  small.width = big.width / 2;
  small.height = big.height / 2;
  small.rgba.resize(std::size_t{small.width} * small.height * 4);
  for (std::uint32_t y = 0; y < small.height; ++y) {
    for (std::uint32_t x = 0; x < small.width; ++x) {
      int sum[4] = {0, 0, 0, 0};
      for (std::uint32_t dy = 0; dy < 2; ++dy) {
        for (std::uint32_t dx = 0; dx < 2; ++dx) {
          const Rgba p = big.At(2 * x + dx, 2 * y + dy);
          // Colour is summed weighted by alpha and later divided by the total alpha, so
          // transparent pixels do not pull the average toward their colour.
          sum[0] += p.r * p.a;
          sum[1] += p.g * p.a;
          sum[2] += p.b * p.a;
          sum[3] += p.a;
        }
      }
      std::uint8_t* out = &small.rgba[(std::size_t{y} * small.width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // Division rounded by adding half the divisor. A fully transparent block comes out black.
        out[c] = static_cast<std::uint8_t>(sum[3] == 0 ? 0 : (sum[c] + sum[3] / 2) / sum[3]);
      }
      // Alpha is the plain mean of the four, rounded. For example, 255, 255, 0, 0 gives (510 + 2)
      // / 4 = 128.
      out[3] = static_cast<std::uint8_t>((sum[3] + 2) / 4);
    }
  }
  return small;
}

}  // namespace

// Every skin image is also drawn at twice its size for HiDPI screens: an RGBA PNG
// of exactly twice the width and height, showing the same picture (reduced to 1x
// it matches the 1x image apart from anti-aliasing and the hinting of small text).
TEST(SkinImages, EveryImageHasItsDrawingAtTwiceTheSize) {
  for (const ImageCase& c : kImages) {
    SCOPED_TRACE(std::string("PNG ") + std::to_string(c.id) + "@2x (" + c.use + ")");
    const Bytes bytes = kv::res::FindAtScale(Type::kPNG, c.id, 2);
    ASSERT_FALSE(bytes.empty());
    const std::optional<PngHeader> header = ParsePng(bytes);
    ASSERT_TRUE(header.has_value()) << "not a well-formed PNG";
    EXPECT_EQ(header->width, 2 * c.width);
    EXPECT_EQ(header->height, 2 * c.height);
    EXPECT_EQ(header->colourType, 6) << "must be RGBA";
    const std::optional<Picture> big = DecodeRgba(bytes);
    const std::optional<Picture> small = LoadPicture(c.id);
    ASSERT_TRUE(big.has_value() && small.has_value());
    // The halved 2x picture is compared with the 1x one; fewer than 35% of the pixels may differ
    // by more than 16 levels.
    EXPECT_LT(ShareVisiblyDifferent(HalfSize(*big), *small), 0.35);
  }
  // Scale 1 is the ordinary image; other types and scales have no such drawing.
  EXPECT_EQ(kv::res::FindAtScale(Type::kPNG, 203, 1).data(), kv::res::Find(Type::kPNG, 203).data());
  EXPECT_TRUE(kv::res::FindAtScale(Type::kPNG, 203, 3).empty());
  EXPECT_TRUE(kv::res::FindAtScale(Type::kZIP, 269, 2).empty());
}
