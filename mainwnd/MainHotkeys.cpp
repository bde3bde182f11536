// The main window's global hotkeys: refresh (F5), the boss key and the
// fullscreen toggle, registered once the login has ended.

#include <cstdint>
#include <string>

#include "app/Settings.h"
#include "hotkey/HotKey.h"
#include "mainwnd/Lorvik_Q7Dlg.h"
#include "platform/Keys.h"

namespace kv::mainwnd {

namespace {

// Registers `id` for the hotkey text stored under `setting`. A missing setting
// reads as "0", the digit key 0 without modifiers; an empty one registers
// nothing. A text naming no known key still asks for key code 0, which the
// window system refuses.
void RegisterConfiguredHotkey(platform::Window& window, const hotkey::CHotKeyTable& table, int id,
                              const char* setting) {
  const std::string text = app::ReadSetting(kHotkeySection, setting, kHotkeyFallback);
  if (text.empty()) {
    return;
  }
  window.UnregisterHotkey(id);
  std::uint32_t modifiers = 0;
  std::uint32_t key = 0;
  hotkey::ParseHotKey(table, text, modifiers, key);
  window.RegisterHotkey(id, static_cast<int>(modifiers), static_cast<int>(key));
}

}  // namespace

void CLorvik_Q7Dlg::RegisterHotkeys() {
  const hotkey::CHotKeyTable table;
  RegisterConfiguredHotkey(*m_pWindow, table, HOTKEY_BOSSKEY, kBossKeySetting);
  RegisterConfiguredHotkey(*m_pWindow, table, HOTKEY_FULLSCREEN, kFullScreenKeySetting);
  // A key another program holds already simply does not work; nothing is reported.
  m_pWindow->RegisterHotkey(HOTKEY_REFRESH, 0, platform::kKeyF5);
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
