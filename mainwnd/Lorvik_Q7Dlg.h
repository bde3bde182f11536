#pragma once
// The launcher's main window: a frameless window with a 30-pixel title strip
// of skinned buttons above the game page, its own maximised, restored,
// minimised, hidden and fullscreen states, the exit and server-switch prompts,
// and the keeping of an attached game window of another process.
//
// The decisions live here; the window system is reached only through
// platform::Gui and platform::Window (docs/architecture.md, "Main window").
// The window is driven through its interfaces: the buttons' commands
// (ui::CommandTarget) and the window system's events (platform::WindowEvents).

#include <cstdint>
#include <memory>
#include <string>

#include "mainwnd/LoginStep.h"
#include "mainwnd/MainWindowState.h"
#include "mainwnd/ProcessServices.h"
#include "mainwnd/TitleStrip.h"
#include "platform/Gui.h"
#include "ui/CommandTarget.h"
#include "ui/DialogLoop.h"

namespace kv::ui {
class CTouchButton;
class CMenbanDlg;
}  // namespace kv::ui
namespace kv::browser {
class CMyHtmlView;
}

namespace kv::mainwnd {

class CacheClearer;

class CLorvik_Q7Dlg final : public platform::WindowEvents, public ui::CommandTarget {
 public:
  CLorvik_Q7Dlg(platform::Gui& gui, LoginStep& loginStep,
                ProcessServices process = ProcessServices::System());
  ~CLorvik_Q7Dlg() override;
  CLorvik_Q7Dlg(const CLorvik_Q7Dlg&) = delete;
  CLorvik_Q7Dlg& operator=(const CLorvik_Q7Dlg&) = delete;

  // Runs the start sequence, shows the window and runs the event loop until a
  // prompt ends the dialog. Returns the dialog's result (0), or -1 when the
  // window could not be made.
  int DoModal();

  // --- what tests look at; they drive the window through its interfaces
  // The start sequence alone. False when the window could not be made.
  bool OnInitDialog();
  const MainWindowState& State() const { return m_state; }
  bool Ended() const { return m_loop.Ended(); }
  platform::NativeWindowId GameWindow() const { return m_hGameWnd; }
  const std::string& StartUrl() const { return m_strStartUrl; }
  platform::Window* Window() const { return m_pWindow.get(); }
  ui::CTouchButton* Button(int id) const { return m_strip.Button(id); }
  ui::CMenbanDlg* Veil() const { return m_pMenbanDlg.get(); }

 private:
  // Whether a transition takes back the minimise button's mark (the boss key
  // brings a window minimised with the button back in its earlier state).
  enum class MinimizeMark { kKept, kCleared };
  // Whether going maximised shows the strip's buttons again (after fullscreen).
  enum class StripButtons { kAsTheyAre, kShown };

  // --- ui::CommandTarget: the buttons and the other command numbers
  void OnCommand(int id) override;

  // --- platform::WindowEvents
  void OnPaint(platform::Painter& painter) override;
  void OnMouseDown(platform::MouseButton button, platform::Point at) override;
  void OnMouseUp(platform::MouseButton button, platform::Point at) override;
  void OnMouseMove(platform::Point at) override;
  void OnDoubleClick(platform::MouseButton button, platform::Point at) override;
  bool OnKeyDown(int key, int modifiers) override;
  void OnTimer(int id) override;
  void OnCloseRequest() override;
  void OnStateChanged(platform::WindowState state) override;
  void OnGeometryChanged(const platform::Rect& geometry) override;
  void OnMessage(int message, std::int64_t param) override;
  void OnHotkey(int id) override;
  void OnHotkeyReach(int id, platform::HotkeyReach reach) override;

  // --- the state transitions (MainStates.cpp), one function each
  void GoMaximized(MinimizeMark mark, StripButtons buttons = StripButtons::kAsTheyAre);
  void GoRestored(MinimizeMark mark);
  void GoMinimized();
  void GoFullScreen(MinimizeMark mark);
  // Fullscreen always ends in the maximised state; nothing when not in fullscreen.
  void LeaveFullScreen();
  void GoHidden();
  // The window's own system commands, each mapped onto a window-manager request.
  void OnSysCommand(int command);
  // After a return from the taskbar: the maximised or fullscreen place again.
  void Refit();
  // Zoomed: maximised or fullscreen, as the window manager reports it or as
  // this window asked for it (the window manager answers asynchronously).
  bool IsZoomed() const;
  // The work area, or the whole screen when the window system names none.
  platform::Rect UsableArea() const;
  void FitToWorkArea();
  void CoverScreen();
  void OnSize();

  // --- content
  void LayoutTitleButtons();
  void InvalidateTitleStrip();
  void PlaceContent(bool full);
  void OnRefresh();

  // --- hotkeys (MainHotkeys.cpp)
  // Refresh (F5), boss key and fullscreen, the last two from the settings file.
  void RegisterHotkeys();
  void OnBossKey();
  // How far a hotkey reaches, when registered or changed later: a boss key
  // that works only while the launcher has the focus is logged, and explained
  // to the player once (TellHotkeyNotice, soon after).
  void NoteHotkeyReach(int id, platform::HotkeyReach reach);
  void TellHotkeyNotice();

  // --- prompts (MainPrompts.cpp)
  // Asks the prompt box, modal over this window; true when the user agreed.
  bool AskUser(const std::string& title, const std::string& text);
  void ConfirmExit();
  void OnChooseServer();
  void CloseGameWindow();

  platform::Gui& m_gui;
  LoginStep& m_loginStep;
  ProcessServices m_process;
  ui::DialogLoop m_loop;

  // Declared in the order they are made; they go in reverse, children before
  // the window they live in (the destructor ends the cache clearing first).
  std::unique_ptr<platform::Window> m_pWindow;
  TitleStrip m_strip;
  std::unique_ptr<browser::CMyHtmlView> m_pHtmlView;
  std::unique_ptr<ui::CMenbanDlg> m_pMenbanDlg;
  std::unique_ptr<CacheClearer> m_pCacheClearer;

  MainWindowState m_state;
  platform::NativeWindowId m_hGameWnd = 0;
  std::string m_strStartUrl;
  platform::Size m_lastClientSize;
  platform::WindowState m_lastState = platform::WindowState::kNormal;
  // A press on the strip that becomes a drag once the pointer moves this far.
  static constexpr int kDragThreshold = 4;
  bool m_bDragPending = false;
  platform::Point m_ptPress;
};

}  // namespace kv::mainwnd
