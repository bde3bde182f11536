/*
 * Builds the title strip's buttons from the kTitleButtons table and keeps each one in m_buttons at
 * the same index as its table entry, which is how Layout, ShowButtons and Button find it. Until
 * Create runs, every slot is empty and those loops do nothing. Paint draws the three skin pieces
 * that Create loaded, clipped to the strip's height.
 */
#include "mainwnd/TitleStrip.h"

#include <string>

#include "ui/PngImages.h"
#include "ui/TouchButton.h"

namespace kv::mainwnd {

TitleStrip::TitleStrip(platform::Gui& gui) : m_gui(gui) {}

TitleStrip::~TitleStrip() = default;

void TitleStrip::Create(platform::Window& window, int width, ui::CommandTarget& target) {
  for (std::size_t i = 0; i < kTitleButtons.size(); ++i) {
    const TitleButtonInfo& info = kTitleButtons[i];
    auto button = std::make_unique<ui::CTouchButton>(m_gui);
    // The rectangle depends on the client width, so Layout recomputes it with the same function on
    // each new width.
    button->Create(window, info.id, TitleButtonRect(info, width), target);
    button->SetStateImages(info.normalImage, info.hoverImage, info.pressedImage);
    if (!info.hint.empty()) {
      button->SetHintText(std::string(info.hint), true);
    }
    m_buttons[i] = std::move(button);
  }
  m_pLeft = ui::LoadPngImage(m_gui, kPngTitleLeft);
  m_pMiddle = ui::LoadPngImage(m_gui, kPngTitleMiddle);
  m_pRight = ui::LoadPngImage(m_gui, kPngTitleRight);
}

void TitleStrip::Layout(int width) {
  for (std::size_t i = 0; i < kTitleButtons.size(); ++i) {
    if (m_buttons[i]) {
      m_buttons[i]->SetWindowPos(TitleButtonRect(kTitleButtons[i], width));
    }
  }
}

void TitleStrip::ShowButtons(bool show) {
  for (auto& button : m_buttons) {
    if (button) {
      button->ShowWindow(show);
    }
  }
}

void TitleStrip::ShowMaximizeButton(bool maximizeShown) {
  if (auto* maximize = Button(IDC_BTN_MAXIMIZE)) {
    maximize->ShowWindow(maximizeShown);
  }
  if (auto* restore = Button(IDC_BTN_RESTORE)) {
    restore->ShowWindow(!maximizeShown);
  }
}

// A linear search over the table by id. It returns nullptr for an id the table lacks, or before
// Create has filled the slot.
ui::CTouchButton* TitleStrip::Button(int id) const {
  for (std::size_t i = 0; i < kTitleButtons.size(); ++i) {
    if (kTitleButtons[i].id == id) {
      return m_buttons[i].get();
    }
  }
  return nullptr;
}

void TitleStrip::Paint(platform::Painter& painter, int width) const {
  if (m_pLeft == nullptr || m_pMiddle == nullptr || m_pRight == nullptr) {
    return;
  }
  const int leftWidth = m_pLeft->Width();
  const int rightWidth = m_pRight->Width();
  // A strip narrower than both end pieces skips the middle. For example, width 100 with ends of 60
  // and 50 gives -10, and the right piece starts at 50, over the left one.
  const int middleWidth = width - leftWidth - rightWidth;
  const int rightX = width - rightWidth;
  painter.Save();
  painter.Clip({0, 0, width, kTitleStripHeight});
  painter.FillTexture(m_pLeft, {0, 0, leftWidth, m_pLeft->Height()}, {0, 0});
  if (middleWidth > 0) {
    painter.FillTexture(m_pMiddle, {leftWidth, 0, middleWidth, m_pMiddle->Height()},
                        {leftWidth, 0});
  }
  painter.FillTexture(m_pRight, {rightX, 0, rightWidth, m_pRight->Height()}, {rightX, 0});
  painter.Restore();
}

}  // namespace kv::mainwnd
