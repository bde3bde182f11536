/*
 * Turns a DownloadProgress into text, a bar fill width and a panel rectangle, then paints them as
 * a framed panel centred over the page area. DrawDownloadProgress calls each helper in turn; the
 * helpers are free functions without shared state.
 */
#include "login/DownloadProgressView.h"

#include <algorithm>

#include "ui/SkinText.h"

namespace kv::login {

using platform::Color;
using platform::Rect;
using platform::RectF;

namespace {

// The skin's palette (tools/artwork/paint.py).
constexpr Color kPanelFace = Color::FromArgb(0xF0140F0B);
constexpr Color kFrameOuter = Color::FromRgb(8, 6, 5);
constexpr Color kGoldDeep = Color::FromRgb(150, 112, 48);
constexpr Color kGoldDark = Color::FromRgb(96, 70, 32);
constexpr Color kGold = Color::FromRgb(203, 174, 91);
constexpr Color kGoldLight = Color::FromRgb(236, 208, 132);
constexpr Color kCream = Color::FromRgb(255, 245, 211);
constexpr Color kTrough = Color::FromRgb(10, 8, 6);

constexpr int kPanelWidth = 420;
constexpr int kPanelHeight = 124;
constexpr int kBarMargin = 24;
constexpr int kBarTop = 58;
constexpr int kBarHeight = 14;

constexpr char kTitle[] = "正在下载新版本";

// Digits in groups of three, built by appending (an insert into the middle
// trips GCC 12's overlap warning at -O2).
std::string Grouped(std::int64_t value) {
  // Negative values print as "0". For 1234567 commas go in at positions 1 and 4, where 6 and 3
  // digits remain, giving "1,234,567".
  const std::string digits = std::to_string(value < 0 ? 0 : value);
  std::string grouped;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    if (at != 0 && (digits.size() - at) % 3 == 0) {
      grouped += ',';
    }
    grouped += digits[at];
  }
  return grouped;
}

// A one-pixel frame along the inside of `area`.
void Frame(platform::Painter& painter, const Rect& area, Color color) {
  painter.FillRect({area.x, area.y, area.width, 1}, color);
  painter.FillRect({area.x, area.Bottom() - 1, area.width, 1}, color);
  // The side strips skip the top and bottom rows, which the first two fills already cover.
  painter.FillRect({area.x, area.y + 1, 1, area.height - 2}, color);
  painter.FillRect({area.Right() - 1, area.y + 1, 1, area.height - 2}, color);
}

// Shrinks `area` by `by` pixels on every side.
Rect Inset(const Rect& area, int by) {
  return {area.x + by, area.y + by, area.width - 2 * by, area.height - 2 * by};
}

}  // namespace

std::string DownloadProgressText(const DownloadProgress& progress) {
  // Both an unknown total and a total of 0 take this branch, so no division by zero happens.
  if (progress.total <= 0) {
    return Grouped(progress.received) + " 字节";
  }
  const std::int64_t received = std::clamp<std::int64_t>(progress.received, 0, progress.total);
  // Integer division truncates, so 99.9% shows as 99 and 100 appears only when everything has
  // arrived. For 18,000 of 100,000 bytes: 1,800,000 / 100,000 = 18.
  const std::int64_t percent = received * 100 / progress.total;
  return Grouped(progress.received) + " / " + Grouped(progress.total) + " 字节 (" +
         std::to_string(percent) + "%)";
}

int DownloadBarFill(const DownloadProgress& progress, int width) {
  if (progress.total <= 0 || width <= 0) {
    return 0;
  }
  const std::int64_t received = std::clamp<std::int64_t>(progress.received, 0, progress.total);
  // Clamping keeps the fill between 0 and `width`. For a 368-pixel inside and half the bytes
  // received: 184.
  return static_cast<int>(received * width / progress.total);
}

Rect DownloadPanelRect(const Rect& pageArea) {
  // With the pop-up's 686x437 page area at y 47, the panel lands at x 133, y 47 + 156 = 203. A
  // page area smaller than the panel gives a negative offset.
  return {pageArea.x + (pageArea.width - kPanelWidth) / 2,
          pageArea.y + (pageArea.height - kPanelHeight) / 2, kPanelWidth, kPanelHeight};
}

void DrawDownloadProgress(platform::Painter& painter, const Rect& pageArea,
                          const DownloadProgress& progress) {
  const Rect panel = DownloadPanelRect(pageArea);
  painter.FillRect(panel, kPanelFace);
  // Three frames in turn: a dark outer edge, then gold at inset 1 and a darker gold at inset 4.
  Frame(painter, panel, kFrameOuter);
  Frame(painter, Inset(panel, 1), kGoldDeep);
  Frame(painter, Inset(panel, 4), kGoldDark);

  const float left = static_cast<float>(panel.x + kBarMargin);
  const float textWidth = static_cast<float>(panel.width - 2 * kBarMargin);
  ui::DrawCentredText(painter, kTitle, 16, true, kGoldLight,
                      RectF{left, static_cast<float>(panel.y + 22), textWidth, 24},
                      platform::Trimming::kEllipsisCharacter);

  const Rect bar{panel.x + kBarMargin, panel.y + kBarTop, panel.width - 2 * kBarMargin, kBarHeight};
  painter.FillRect(bar, kTrough);
  Frame(painter, bar, kGoldDark);
  // The 2-pixel inset leaves a 10-pixel-high inside, and the fill is measured against its width.
  const Rect inside = Inset(bar, 2);
  const int fill = DownloadBarFill(progress, inside.width);
  // With no fill, nothing is drawn, so only the empty trough shows.
  if (fill > 0) {
    painter.FillRect({inside.x, inside.y, fill, inside.height}, kGold);
    // The top two rows of the fill are painted a lighter gold over the first fill.
    painter.FillRect({inside.x, inside.y, fill, 2}, kGoldLight);
  }

  // The figures start 12 pixels below the bar, at panel offset 84, and end at 104, inside the
  // 124-pixel panel.
  ui::DrawCentredText(painter, DownloadProgressText(progress), 13, false, kCream,
                      RectF{left, static_cast<float>(bar.Bottom() + 12), textWidth, 20},
                      platform::Trimming::kEllipsisCharacter);
}

}  // namespace kv::login
