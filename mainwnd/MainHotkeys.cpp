// The main window's global hotkeys: refresh (F5), the boss key and the
// fullscreen toggle, registered once the login has ended.

#include <cstdint>
#include <optional>
#include <string>

#include "app/RunLog.h"
#include "app/Settings.h"
#include "hotkey/HotKey.h"
#include "mainwnd/HotkeyNotice.h"
#include "mainwnd/Lorvik_Q7Dlg.h"
#include "platform/Keys.h"

namespace kv::mainwnd {

namespace {

// Registers `id` for the hotkey text stored under `setting`. A missing setting
// reads as "0", the digit key 0 without modifiers; an empty one registers
// nothing (nullopt). A text naming no known key still asks for key code 0,
// which the window system refuses.
std::optional<platform::HotkeyReach> RegisterConfiguredHotkey(platform::Window& window,
                                                              const hotkey::CHotKeyTable& table,
                                                              int id, const char* setting,
                                                              const platform::HotkeyLabel& label) {
  const std::string text = app::ReadSetting(kHotkeySection, setting, kHotkeyFallback);
  if (text.empty()) {
    return std::nullopt;
  }
  window.UnregisterHotkey(id);
  std::uint32_t modifiers = 0;
  std::uint32_t key = 0;
  hotkey::ParseHotKey(table, text, modifiers, key);
  return window.RegisterHotkey(id, static_cast<int>(modifiers), static_cast<int>(key), label);
}

}  // namespace

void CLorvik_Q7Dlg::RegisterHotkeys() {
  const hotkey::CHotKeyTable table;
  const auto bossKey = RegisterConfiguredHotkey(*m_pWindow, table, HOTKEY_BOSSKEY, kBossKeySetting,
                                                {kBossKeyHotkeyName, kBossKeyHotkeyText});
  RegisterConfiguredHotkey(*m_pWindow, table, HOTKEY_FULLSCREEN, kFullScreenKeySetting,
                           {kFullScreenHotkeyName, kFullScreenHotkeyText});
  // A key another program holds already simply does not work; nothing is reported.
  m_pWindow->RegisterHotkey(HOTKEY_REFRESH, 0, platform::kKeyF5,
                            {kRefreshHotkeyName, kRefreshHotkeyText});
  if (bossKey) {
    NoteHotkeyReach(HOTKEY_BOSSKEY, *bossKey);
  }
}

void CLorvik_Q7Dlg::OnHotkeyReach(int id, platform::HotkeyReach reach) {
  if (!m_pWindow) {
    return;
  }
  if (id == HOTKEY_BOSSKEY && BossKeyNeedsNotice(reach) && !m_pWindow->IsVisible() &&
      !m_loop.Ended()) {
    // Hidden by the boss key, which can no longer bring the launcher back
    // from another program: back now, as the boss key would have shown it.
    m_pWindow->Show();
  }
  NoteHotkeyReach(id, reach);
}

void CLorvik_Q7Dlg::NoteHotkeyReach(int id, platform::HotkeyReach reach) {
  if (id != HOTKEY_BOSSKEY || !BossKeyNeedsNotice(reach)) {
    return;
  }
  app::WriteLog(kHotkeyNoticeLog);
  m_pWindow->SetTimer(TIMER_HOTKEY_NOTICE, kHotkeyNoticeDelayMs, false);
}

void CLorvik_Q7Dlg::TellHotkeyNotice() {
  if (m_loop.Ended() || !TakeHotkeyNotice()) {
    return;
  }
  AskUser(kHotkeyNoticeTitle, kHotkeyNoticeText);
}

// Refresh and fullscreen act only while the launcher is the active
// application; the boss key works at any time, hidden or not.
void CLorvik_Q7Dlg::OnHotkey(int id) {
  if (!m_pWindow) {
    return;
  }
  switch (id) {
    case HOTKEY_REFRESH:
      if (m_gui.IsActiveApplication()) {
        OnRefresh();
      }
      break;
    case HOTKEY_BOSSKEY:
      OnBossKey();
      break;
    case HOTKEY_FULLSCREEN:
      if (m_gui.IsActiveApplication()) {
        if (m_state.fullScreen) {
          LeaveFullScreen();
        } else {
          GoFullScreen(MinimizeMark::kKept);
        }
      }
      break;
    default:
      break;
  }
}

void CLorvik_Q7Dlg::OnBossKey() {
  if (m_state.minimizedByButton) {
    // Minimised with the button: back in the earlier state, in front.
    m_pWindow->Show();
    if (m_state.maximized) {
      GoMaximized(MinimizeMark::kCleared);
    } else {
      GoRestored(MinimizeMark::kCleared);
    }
    m_pWindow->Activate();
  } else if (m_pWindow->IsVisible()) {
    GoHidden();
  } else {
    // Shown as it was: not brought to the front, its state unchanged.
    m_pWindow->Show();
  }
}

}  // namespace kv::mainwnd
