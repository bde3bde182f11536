#pragma once
// The main window's title strip: its nine skinned buttons, placed from the
// right edge of the client area, and the three skin pieces painted behind them.

#include <array>
#include <memory>

#include "mainwnd/TitleButtons.h"
#include "platform/Gui.h"

namespace kv::ui {
class CTouchButton;
class CommandTarget;
}  // namespace kv::ui

namespace kv::mainwnd {

class TitleStrip {
 public:
  explicit TitleStrip(platform::Gui& gui);
  ~TitleStrip();
  TitleStrip(const TitleStrip&) = delete;
  TitleStrip& operator=(const TitleStrip&) = delete;

  // Makes the buttons in `window`, laid out for a client area `width` wide and
  // reporting their clicks to `target`, then loads the strip's pieces.
  void Create(platform::Window& window, int width, ui::CommandTarget& target);

  void Layout(int width);
  void ShowButtons(bool show);
  // The maximise button shown and the restore button hidden, or the reverse.
  void ShowMaximizeButton(bool maximizeShown);
  ui::CTouchButton* Button(int id) const;

  // The left piece, the middle piece tiled up to the right piece, and the
  // right piece flush with the right edge; nothing when a piece is missing.
  void Paint(platform::Painter& painter, int width) const;

 private:
  platform::Gui& m_gui;
  std::array<std::unique_ptr<ui::CTouchButton>, kTitleButtons.size()> m_buttons;
  const platform::Image* m_pLeft = nullptr;
  const platform::Image* m_pMiddle = nullptr;
  const platform::Image* m_pRight = nullptr;
};

}  // namespace kv::mainwnd
