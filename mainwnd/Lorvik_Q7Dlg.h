#pragma once
// The launcher's main window: a frameless window with a 30-pixel title strip
// of skinned buttons above the game page, its own maximised, restored,
// minimised, hidden and fullscreen states, the exit and server-switch prompts,
// and the keeping of an attached game window of another process.
//
// The decisions live here; the window system is reached only through
// platform::Gui and platform::Window (docs/architecture.md, "Main window").

#include <cstdint>
#include <memory>
#include <string>

#include "mainwnd/DialogLoop.h"
#include "mainwnd/LoginStep.h"
#include "mainwnd/ProcessServices.h"
#include "mainwnd/TitleStrip.h"
#include "platform/Gui.h"
#include "ui/CommandTarget.h"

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

  // The start sequence alone (tests drive the window after it). False when the
  // window could not be made.
  bool OnInitDialog();

  // --- commands (control ids and the other command numbers)
  void OnCommand(int id) override;
  // The window's own system commands, each followed by its default processing.
  void OnSysCommand(int command);

  // --- operations the states, hotkeys and prompts are made of
  void OnMaximize();
  void OnRestore();
  void OnMinimize();
  // `fromButton` false is the fullscreen hotkey's form: m_bMinimizedByButton stays.
  void EnterFullScreen(bool fromButton = true);
  void LeaveFullScreen();
  void HideWindow();
  void OnRefresh();
  void ConfirmExit();
  void OnChooseServer();
  void CloseGameWindow();

  // --- global hotkeys
  // Refresh (F5), boss key and fullscreen, the last two from the settings file.
  void RegisterHotkeys();
  void OnHotKey(int id);

  void FitToWorkArea();
  void LayoutTitleButtons();
  void PlaceContent(bool full);
  void InvalidateTitleStrip();

  // --- state, for the hotkeys and for tests
  bool FullScreen() const { return m_bFullScreen; }
  bool Maximized() const { return m_bMaximized; }
  bool MinimizedByButton() const { return m_bMinimizedByButton; }
  platform::NativeWindowId GameWindow() const { return m_hGameWnd; }
  const std::string& StartUrl() const { return m_strStartUrl; }
  // The place the window returns to when restored (screen coordinates).
  const platform::Rect& RestoredPlace() const { return m_rcRestored; }
  bool Ended() const { return m_loop.Ended(); }
  platform::Window* Window() const { return m_pWindow.get(); }
  ui::CTouchButton* Button(int id) const { return m_strip.Button(id); }
  browser::CMyHtmlView* HtmlView() const { return m_pHtmlView.get(); }
  ui::CMenbanDlg* Veil() const { return m_pMenbanDlg.get(); }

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
  void OnHotkey(int id) override { OnHotKey(id); }

 private:
  // The work area, or the whole screen when the window system names none.
  platform::Rect UsableArea() const;
  // Zoomed: maximised or fullscreen, as the window manager reports it or as
  // this window asked for it (the window manager answers asynchronously).
  bool IsZoomed() const;
  void DefaultSysCommand(int command);
  void OnSize();
  // Asks the prompt box; true when the user agreed (result 1).
  bool AskUser(const std::string& title, const std::string& text);

  platform::Gui& m_gui;
  LoginStep& m_loginStep;
  ProcessServices m_process;
  DialogLoop m_loop;

  // Declared in the order they are made; they go in reverse, children before
  // the window they live in, and the cache clearing first of all.
  std::unique_ptr<platform::Window> m_pWindow;
  TitleStrip m_strip;
  std::unique_ptr<browser::CMyHtmlView> m_pHtmlView;
  std::unique_ptr<ui::CMenbanDlg> m_pMenbanDlg;
  std::unique_ptr<CacheClearer> m_pCacheClearer;

  bool m_bFullScreen = false;
  bool m_bMaximized = false;
  bool m_bMinimizedByButton = false;
  platform::NativeWindowId m_hGameWnd = 0;
  std::string m_strStartUrl;

  platform::Rect m_rcRestored;
  platform::Size m_lastClientSize;
  platform::WindowState m_lastState = platform::WindowState::kNormal;
  // A press on the strip that becomes a drag once the pointer moves this far.
  static constexpr int kDragThreshold = 4;
  bool m_bDragPending = false;
  platform::Point m_ptPress;
};

}  // namespace kv::mainwnd
