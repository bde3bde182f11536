/*
 * Paints images and text for the GTK side with cairo and Pango. A CairoImage holds a premultiplied
 * ARGB32 surface, optionally a double-size version (ready, or PNG bytes decoded on first use), and
 * brightened copies made on demand; SurfaceFor picks among them by the context's device scale.
 * Pixels cross the interface as straight ARGB through Premultiply and Unpremultiply. Text goes
 * through LayOutText, which sets the font and Arial-like line spacing and searches for the longest
 * head that fits before an ellipsis. CairoCanvas draws into a 1x or 2x surface, and Snapshot turns
 * it into an image.
 */
#include "platform/linux/gtk/CairoPainter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "platform/linux/GlibPtr.h"
#include "platform/linux/gtk/CairoPtr.h"

namespace kv::platform {

namespace {

// Each channel is scaled by alpha/255, rounded: red 200 at alpha 128 gives (25600 + 127) / 255 =
// 100.
std::uint32_t Premultiply(std::uint32_t argb) {
  std::uint32_t a = argb >> 24;
  auto channel = [&](int shift) { return ((((argb >> shift) & 0xFF) * a + 127) / 255) << shift; };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

// Rounds by a/2 and clamps channels that exceed alpha; red 100 at alpha 128 gives (25500 + 64) /
// 128 = 199, so a round trip can lose a step. A transparent pixel has no colour to recover and
// becomes 0.
std::uint32_t Unpremultiply(std::uint32_t pixel) {
  std::uint32_t a = pixel >> 24;
  if (a == 0) {
    return 0;
  }
  auto channel = [&](int shift) {
    std::uint32_t c = (((pixel >> shift) & 0xFF) * 255 + a / 2) / a;
    return std::min<std::uint32_t>(c, 255) << shift;
  };
  return (a << 24) | channel(16) | channel(8) | channel(0);
}

SurfacePtr NewSurface(int width, int height) {
  return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

// Rows are stride bytes apart, which may exceed width * 4; callers flush before reading and mark
// dirty after writing.
std::uint32_t* Row(cairo_surface_t* surface, int y) {
  unsigned char* data = cairo_image_surface_get_data(surface);
  return reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
}

void SetSourceColor(cairo_t* cr, Color color) {
  cairo_set_source_rgba(cr, color.R() / 255.0, color.G() / 255.0, color.B() / 255.0,
                        color.A() / 255.0);
}

// The PNG stream callback's cursor: at counts the bytes already handed to cairo.
struct PngReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

}  // namespace

// Scales by 1.05 and adds 12.75, rounded and capped: 0 gives 13, 200 gives 223, 243 gives 255.
std::uint8_t BrightenChannel(std::uint8_t c) {
  double value = 1.05 * c + 0.05 * 255.0;
  return static_cast<std::uint8_t>(std::min(255.0, std::floor(value + 0.5)));
}

namespace {

// `source` through the brightening matrix, with its device scale.
SurfacePtr BrightenedCopy(cairo_surface_t* source) {
  // Works on straight colour so that alpha is kept and only the colour is lifted.
  const int width = cairo_image_surface_get_width(source);
  const int height = cairo_image_surface_get_height(source);
  SurfacePtr result = NewSurface(width, height);
  cairo_surface_flush(source);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* in = Row(source, y);
    std::uint32_t* out = Row(result.get(), y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t straight = Unpremultiply(in[x]);
      std::uint32_t lit = straight & 0xFF000000u;
      for (int shift : {16, 8, 0}) {
        lit |= std::uint32_t{BrightenChannel(static_cast<std::uint8_t>(straight >> shift))}
               << shift;
      }
      out[x] = Premultiply(lit);
    }
  }
  cairo_surface_mark_dirty(result.get());
  double sx = 1;
  double sy = 1;
  // Copying the device scale keeps a double-size source at the same size in user space.
  cairo_surface_get_device_scale(source, &sx, &sy);
  cairo_surface_set_device_scale(result.get(), sx, sy);
  return result;
}

}  // namespace

CairoImage::CairoImage(SurfacePtr surface, SurfacePtr doubleSize)
    : surface_(std::move(surface)), doubleSize_(std::move(doubleSize)) {
  if (doubleSize_.get() != nullptr) {
    // Scale 2 makes the double-size surface cover the same user-space area as surface_.
    cairo_surface_set_device_scale(doubleSize_.get(), 2, 2);
  }
}

// The span does not own the bytes; they must outlive the image until DoubleSize decodes them.
CairoImage::CairoImage(SurfacePtr surface, std::span<const std::uint8_t> doubleSizePng)
    : surface_(std::move(surface)), doubleSizePng_(doubleSizePng) {}

cairo_surface_t* CairoImage::DoubleSize() const {
  if (!doubleSizePng_.empty()) {
    std::unique_ptr<CairoImage> larger = DecodePngBytes(doubleSizePng_);
    // Cleared before the check, so a failed or mismatched decode is not retried and DoubleSize
    // stays null. Only exactly twice the size is taken: 16x16 needs 32x32.
    doubleSizePng_ = {};
    if (larger != nullptr && larger->Width() == 2 * Width() && larger->Height() == 2 * Height()) {
      // The extra reference keeps the surface alive once larger is destroyed.
      doubleSize_.reset(cairo_surface_reference(larger->Surface()));
      cairo_surface_set_device_scale(doubleSize_.get(), 2, 2);
    }
  }
  return doubleSize_.get();
}

int CairoImage::Width() const {
  return cairo_image_surface_get_width(surface_.get());
}
int CairoImage::Height() const {
  return cairo_image_surface_get_height(surface_.get());
}

std::uint32_t CairoImage::PixelAt(int x, int y) const {
  // Points outside the image read as transparent 0; the rest come back as straight ARGB.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
    return 0;
  }
  cairo_surface_flush(surface_.get());
  return Unpremultiply(Row(surface_.get(), y)[x]);
}

cairo_surface_t* CairoImage::Brightened() const {
  if (brightened_.get() == nullptr) {
    brightened_ = BrightenedCopy(surface_.get());
  }
  return brightened_.get();
}

cairo_surface_t* CairoImage::SurfaceFor(double deviceScale, bool brightened) const {
  // Calling DoubleSize here also decodes pending PNG bytes; without a double-size version the 1x
  // surface is used whatever the scale.
  if (ImageScaleFor(deviceScale, HasDoubleSize()) == 1 || DoubleSize() == nullptr) {
    return brightened ? Brightened() : Surface();
  }
  if (!brightened) {
    return doubleSize_.get();
  }
  if (brightenedDouble_.get() == nullptr) {
    // The double-size brightened copy is cached apart from the 1x one.
    brightenedDouble_ = BrightenedCopy(doubleSize_.get());
  }
  return brightenedDouble_.get();
}

double DeviceScaleOf(cairo_t* cr) {
  double sx = 1;
  double sy = 1;
  // The group target is measured so that drawing inside a pushed group gets that group's surface
  // scale.
  cairo_surface_get_device_scale(cairo_get_group_target(cr), &sx, &sy);
  double ux = 1;
  double uy = 0;
  cairo_user_to_device_distance(cr, &ux, &uy);
  // The surface's scale times the length of a unit x step through the transform: scale 2 with a
  // 1.5 transform gives 3, and a rotation alone gives 1.
  return sx * std::hypot(ux, uy);
}

std::unique_ptr<CairoImage> ImageFromSurface(cairo_surface_t* source, int width, int height) {
  if (width <= 0 || height <= 0) {
    return nullptr;
  }
  SurfacePtr copy = NewSurface(width, height);
  if (cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  {
    CairoPtr cr(cairo_create(copy.get()));
    // SOURCE replaces instead of blending, so transparent pixels are copied as they are.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), source, 0, 0);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(copy.get());
  return std::make_unique<CairoImage>(std::move(copy));
}

std::unique_ptr<CairoImage> DecodePngBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) {
    return nullptr;
  }
  PngReader reader{bytes};
  SurfacePtr decoded(cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<PngReader*>(closure);
        // Asking for more bytes than remain fails the read, so truncated data yields null; at
        // never exceeds the size, so the subtraction cannot wrap.
        if (r->bytes.size() - r->at < length) {
          return CAIRO_STATUS_READ_ERROR;
        }
        std::memcpy(data, r->bytes.data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader));
  if (cairo_surface_status(decoded.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  // The copy gives ARGB32 whatever format the decoder produced.
  return ImageFromSurface(decoded.get(), cairo_image_surface_get_width(decoded.get()),
                          cairo_image_surface_get_height(decoded.get()));
}

bool DoubleSizePngFits(std::span<const std::uint8_t> png, int width, int height) {
  // The signature, then the IHDR chunk, whose data starts with the width and
  // height (big-endian): enough to judge without decoding.
  static constexpr std::uint8_t kHead[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (png.size() < sizeof kHead + 8 ||
      !std::equal(std::begin(kHead), std::end(kHead), png.begin())) {
    return false;
  }
  auto number = [&](std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
           (std::uint32_t{png[at + 2]} << 8) | std::uint32_t{png[at + 3]};
  };
  // The width is read from offset 16 and the height from 20, big-endian: bytes 00 00 00 20 give
  // 32, which fits an image 16 wide.
  return number(16) == 2u * static_cast<std::uint32_t>(width) &&
         number(20) == 2u * static_cast<std::uint32_t>(height);
}

namespace {

std::unique_ptr<CairoImage> WithDoubleSizePng(std::unique_ptr<CairoImage> image,
                                              std::span<const std::uint8_t> doubleSizePng) {
  // A PNG failing the header check leaves the image unchanged, without a double size.
  if (image == nullptr || !DoubleSizePngFits(doubleSizePng, image->Width(), image->Height())) {
    return image;
  }
  // The new image shares the surface through an extra reference, and decoding waits until first
  // use.
  return std::make_unique<CairoImage>(SurfacePtr(cairo_surface_reference(image->Surface())),
                                      doubleSizePng);
}

}  // namespace

std::unique_ptr<CairoImage> DecodeScaledPngBytes(std::span<const std::uint8_t> bytes,
                                                 std::span<const std::uint8_t> doubleSize) {
  return WithDoubleSizePng(DecodePngBytes(bytes), doubleSize);
}

std::unique_ptr<CairoImage> ImageFromPixels(int width, int height,
                                            std::span<const std::uint32_t> argb) {
  // argb is row-major straight ARGB with exactly width * height entries, counted in size_t.
  if (width <= 0 || height <= 0 ||
      argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return nullptr;
  }
  SurfacePtr surface = NewSurface(width, height);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  cairo_surface_flush(surface.get());
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = Row(surface.get(), y);
    for (int x = 0; x < width; ++x) {
      row[x] = Premultiply(argb[static_cast<std::size_t>(y) * width + x]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return std::make_unique<CairoImage>(std::move(surface));
}

std::unique_ptr<CairoImage> ScaledImageFromPixels(int width, int height,
                                                  std::span<const std::uint32_t> argb,
                                                  std::span<const std::uint8_t> doubleSizePng) {
  return WithDoubleSizePng(ImageFromPixels(width, height, argb), doubleSizePng);
}

void CairoPainter::DrawImage(const Image* image, Point at, ImageEffect effect) {
  const auto* cairoImage = dynamic_cast<const CairoImage*>(image);
  if (cairoImage == nullptr) {
    return;
  }
  cairo_surface_t* source =
      cairoImage->SurfaceFor(DeviceScaleOf(cr_), effect == ImageEffect::kBrighten);
  cairo_save(cr_);
  cairo_set_source_surface(cr_, source, at.x, at.y);
  // The rectangle uses the image's logical size, so a 2x surface fills the same area.
  cairo_rectangle(cr_, at.x, at.y, image->Width(), image->Height());
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void CairoPainter::FillTexture(const Image* image, const Rect& area, Point origin) {
  const auto* cairoImage = dynamic_cast<const CairoImage*>(image);
  if (cairoImage == nullptr || area.IsEmpty()) {
    return;
  }
  cairo_save(cr_);
  CairoPatternPtr pattern(
      cairo_pattern_create_for_surface(cairoImage->SurfaceFor(DeviceScaleOf(cr_), false)));
  // The pattern repeats across the area with nearest filtering, so texels stay sharp.
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
  cairo_matrix_t matrix;
  // Translating by -origin puts the pattern's (0, 0) at origin in user space.
  cairo_matrix_init_translate(&matrix, -origin.x, -origin.y);
  cairo_pattern_set_matrix(pattern.get(), &matrix);
  cairo_set_source(cr_, pattern.get());
  cairo_rectangle(cr_, area.x, area.y, area.width, area.height);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void CairoPainter::FillRect(const Rect& area, Color color) {
  if (area.IsEmpty()) {
    return;
  }
  cairo_save(cr_);
  SetSourceColor(cr_, color);
  cairo_rectangle(cr_, area.x, area.y, area.width, area.height);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void CairoPainter::Clip(const Rect& area) {
  // No save here: the clip intersects the current one and lasts until the caller restores.
  cairo_rectangle(cr_, area.x, area.y, area.width, area.height);
  cairo_clip(cr_);
}

// Matches the name case-insensitively against Pango's font families; unknown names become
// "sans-serif". Each answer, found or not, is kept for later calls.
std::string ResolveFontFamily(const std::string& family) {
  static std::map<std::string, std::string> resolved;
  auto found = resolved.find(family);
  if (found != resolved.end()) {
    return found->second;
  }
  std::string result = "sans-serif";
  GMallocPtr<PangoFontFamily*> families;
  int count = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), families.out(), &count);
  for (int i = 0; i < count; ++i) {
    if (g_ascii_strcasecmp(pango_font_family_get_name(families.get()[i]), family.c_str()) == 0) {
      result = family;
      break;
    }
  }
  resolved.emplace(family, result);
  return result;
}

namespace {

using LayoutPtr = GObjectPtr<PangoLayout>;

struct FontDescription {
  explicit FontDescription(const FontStyle& font) : value(pango_font_description_new()) {
    pango_font_description_set_family(value, ResolveFontFamily(font.family).c_str());
    // Absolute size in Pango units: pixels times PANGO_SCALE.
    pango_font_description_set_absolute_size(value, font.pixelSize * PANGO_SCALE);
    pango_font_description_set_weight(value, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  }
  ~FontDescription() { pango_font_description_free(value); }
  FontDescription(const FontDescription&) = delete;
  FontDescription& operator=(const FontDescription&) = delete;
  PangoFontDescription* value;
};

// Lines are spaced as Arial spaces them (ascent + descent + line gap =
// 2355/2048 of the em), whatever font ends up drawing them: the launcher's text
// rectangles are sized for that. The fonts that draw Chinese when Arial has no
// glyph are much taller (about 1.45 em), and two lines of 11-pixel text would
// no longer fit the message box's 30-pixel rectangle.
constexpr double kLineHeightPerPixel = 2355.0 / 2048.0;

void SetFont(PangoLayout* layout, const FontStyle& font) {
  FontDescription description(font);
  pango_layout_set_font_description(layout, description.value);
  PangoAttrListPtr attributes(pango_attr_list_new());
  // An 11-pixel font gets 11 * 2355 / 2048 * 1024 = 12952.5, rounded to 12953 Pango units.
  pango_attr_list_insert(attributes.get(),
                         pango_attr_line_height_new_absolute(static_cast<int>(
                             std::lround(font.pixelSize * kLineHeightPerPixel * PANGO_SCALE))));
  pango_layout_set_attributes(layout, attributes.get());
}

// How the laid-out text sits in its rectangle. With lines closer than the font
// would space them, the tallest glyphs of the first line may reach above the
// layout's top; the text then moves down so that all its ink stays inside.
struct TextBox {
  int width = 0;   // logical width
  int height = 0;  // from the top of the ink or the layout to the lower of both bottoms
  int shift = 0;   // how far the layout is drawn below the rectangle's top
};

TextBox BoxOf(PangoLayout* layout) {
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  TextBox box;
  box.width = logical.width;
  const bool inked = ink.width > 0 && ink.height > 0;
  const int top = inked ? std::min(ink.y, 0) : 0;
  const int bottom =
      inked ? std::max(logical.y + logical.height, ink.y + ink.height) : logical.y + logical.height;
  box.height = bottom - top;
  box.shift = -top;
  return box;
}

bool LayoutFits(PangoLayout* layout, const RectF& rect, bool wrap) {
  TextBox box = BoxOf(layout);
  // The 0.01 allows for float rectangle sizes; width is not checked when wrapping, because Pango
  // wraps at the rectangle's width.
  return box.height <= rect.height + 0.01f && (wrap || box.width <= rect.width + 0.01f);
}

// The places where the text may be cut before an ellipsis, as byte offsets,
// shortest first.
std::vector<std::size_t> CutPositions(PangoLayout* layout, const std::string& text,
                                      Trimming trimming) {
  int count = 0;
  // One attribute per character plus one for the end; p walks the UTF-8 in step, so entry i
  // matches offset p - begin.
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &count);
  std::vector<std::size_t> cuts;
  const char* begin = text.c_str();
  const char* p = begin;
  for (int i = 0; i < count; ++i) {
    bool allowed = trimming == Trimming::kEllipsisWord
                       ? (attrs[i].is_word_end || attrs[i].is_word_start)
                       : attrs[i].is_cursor_position;
    // Skipping i = 0 keeps the empty head out; the end of the text is a candidate too.
    if (allowed && i > 0) {
      cuts.push_back(static_cast<std::size_t>(p - begin));
    }
    if (*p == '\0') {
      break;
    }
    p = g_utf8_next_char(p);
  }
  return cuts;
}

std::string WithEllipsis(const std::string& text, std::size_t cut) {
  std::string head = text.substr(0, cut);
  // Trailing blanks go, so "Hello world" cut after "Hello " ends as "Hello" and the ellipsis.
  while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back()))) {
    head.pop_back();
  }
  return head + "\xE2\x80\xA6";  // U+2026
}

// Prepares `layout` for `text` in `rect` and returns the text it shows: the
// whole text, or when it does not fit and trimming is asked for, the longest
// head that fits followed by an ellipsis.
std::string LayOutText(PangoLayout* layout, const std::string& text, const FontStyle& font,
                       const RectF& rect, const TextFormat& format) {
  SetFont(layout, font);
  if (format.wrap) {
    // Alignment is applied only when wrapping; DrawString places single lines itself.
    pango_layout_set_width(layout, static_cast<int>(rect.width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, format.align == TextAlign::kCenter ? PANGO_ALIGN_CENTER
                                       : format.align == TextAlign::kFar  ? PANGO_ALIGN_RIGHT
                                                                          : PANGO_ALIGN_LEFT);
  }
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  if (format.trimming == Trimming::kNone || LayoutFits(layout, rect, format.wrap)) {
    return text;
  }
  std::vector<std::size_t> cuts = CutPositions(layout, text, format.trimming);
  // The bare ellipsis is kept when no cut fits. With 10 cuts: 5 fits, so low = 6; 8 fails, so high
  // = 8; 7 fits, so cut 7 wins.
  std::string best = "\xE2\x80\xA6";
  std::size_t low = 0;
  std::size_t high = cuts.size();
  while (low < high) {
    std::size_t mid = (low + high) / 2;
    std::string candidate = WithEllipsis(text, cuts[mid]);
    pango_layout_set_text(layout, candidate.c_str(), static_cast<int>(candidate.size()));
    if (LayoutFits(layout, rect, format.wrap)) {
      best = std::move(candidate);
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // The last candidate tried may be one that failed, so the layout is set back to the best.
  pango_layout_set_text(layout, best.c_str(), static_cast<int>(best.size()));
  return best;
}

bool UsableText(const std::string& text) {
  // Empty text and invalid UTF-8 are turned away before they reach Pango.
  return !text.empty() && g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr);
}

}  // namespace

std::string FittedText(const std::string& text, const FontStyle& font, const RectF& rect,
                       const TextFormat& format) {
  if (!UsableText(text)) {
    return {};
  }
  // A 1x1 surface gives Pango a cairo context to measure with; nothing is painted.
  SurfacePtr scratch = NewSurface(1, 1);
  CairoPtr cr(cairo_create(scratch.get()));
  LayoutPtr layout(pango_cairo_create_layout(cr.get()));
  return LayOutText(layout.get(), text, font, rect, format);
}

void CairoPainter::DrawString(const std::string& text, const FontStyle& font, Color color,
                              const RectF& rect, const TextFormat& format) {
  if (!UsableText(text) || rect.width <= 0 || rect.height <= 0) {
    return;
  }
  LayoutPtr layout(pango_cairo_create_layout(cr_));
  LayOutText(layout.get(), text, font, rect, format);
  const TextBox box = BoxOf(layout.get());
  double x = rect.x;
  if (!format.wrap && format.align != TextAlign::kNear) {
    double spare = rect.width - box.width;
    // Single lines are aligned from the box width: a 60-wide text centred in 100 moves right by
    // 20.
    x += format.align == TextAlign::kCenter ? spare / 2 : spare;
  }
  cairo_save(cr_);
  cairo_rectangle(cr_, rect.x, rect.y, rect.width, rect.height);
  cairo_clip(cr_);
  SetSourceColor(cr_, color);
  // The clip hides any overflow, and shift moves the layout down so ink above the first line stays
  // inside.
  cairo_move_to(cr_, x, rect.y + box.shift);
  pango_cairo_show_layout(cr_, layout.get());
  cairo_restore(cr_);
}

Size CairoPainter::MeasureString(const std::string& text, const FontStyle& font, int maxWidth) {
  if (text.empty() || !g_utf8_validate(text.c_str(), static_cast<gssize>(text.size()), nullptr)) {
    return {};
  }
  LayoutPtr layout(pango_cairo_create_layout(cr_));
  SetFont(layout.get(), font);
  // A maxWidth of 0 or less means no wrapping; the box rules match drawing, so the height includes
  // ink overhang.
  if (maxWidth > 0) {
    pango_layout_set_width(layout.get(), maxWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
  const TextBox box = BoxOf(layout.get());
  return {box.width, box.height};
}

namespace {

SurfacePtr ScaledSurface(Size size, int scale) {
  // Pixels are scale times the logical size, and the device scale lets drawing use logical
  // coordinates.
  SurfacePtr surface = NewSurface(size.width * scale, size.height * scale);
  cairo_surface_set_device_scale(surface.get(), scale, scale);
  return surface;
}

}  // namespace

// Sizes below 1 become 1 and the scale is held to 1 or 2; each member is built from the one before
// it.
CairoCanvas::CairoCanvas(Size size, int scale)
    : size_{std::max(size.width, 1), std::max(size.height, 1)},
      scale_(std::clamp(scale, 1, 2)),
      surface_(ScaledSurface(size_, scale_)),
      cr_(cairo_create(surface_.get())),
      painter_(cr_.get()) {}

std::unique_ptr<Image> CairoCanvas::Snapshot() const {
  cairo_surface_flush(surface_.get());
  if (scale_ == 1) {
    return ImageFromSurface(surface_.get(), size_.width, size_.height);
  }
  // The 2x drawing as it is, and its 1x reduction for 1x targets and shapes.
  std::unique_ptr<CairoImage> reduced = ImageFromSurface(surface_.get(), size_.width, size_.height);
  SurfacePtr copy = ScaledSurface(size_, scale_);
  if (reduced == nullptr || cairo_surface_status(copy.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  {
    CairoPtr cr(cairo_create(copy.get()));  // same scale on both sides: a pixel copy
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), surface_.get(), 0, 0);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(copy.get());
  // The extra reference keeps the 1x surface alive once reduced is destroyed; the constructor
  // gives the copy device scale 2.
  return std::make_unique<CairoImage>(SurfacePtr(cairo_surface_reference(reduced->Surface())),
                                      std::move(copy));
}

}  // namespace kv::platform
