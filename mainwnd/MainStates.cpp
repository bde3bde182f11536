// The main window's states and every way between them. Each transition has
// one function here, called by the buttons, the double-click on the strip, the
// hotkeys, the close request and the window manager's reports alike.

#include "mainwnd/Lorvik_Q7Dlg.h"

namespace kv::mainwnd {

using platform::Rect;
using platform::Size;
using platform::WindowState;

// Maximised to the work area, the restore button shown. `buttons`: the strip's
// buttons come back after fullscreen.
void CLorvik_Q7Dlg::GoMaximized(MinimizeMark mark, StripButtons buttons) {
  OnSysCommand(SC_MAXIMIZE);
  if (mark == MinimizeMark::kCleared) {
    m_state.minimizedByButton = false;
  }
  m_state.maximized = true;
  // Fitted before the buttons are laid out: the window manager maximises
  // asynchronously, so only the placement gives the new width at once.
  FitToWorkArea();
  LayoutTitleButtons();
  if (buttons == StripButtons::kShown) {
    m_strip.ShowButtons(true);
  }
  m_strip.ShowMaximizeButton(false);
  InvalidateTitleStrip();
}

// Back at the launcher's restored place, the maximise button shown.
void CLorvik_Q7Dlg::GoRestored(MinimizeMark mark) {
  if (mark == MinimizeMark::kCleared) {
    m_state.minimizedByButton = false;
  }
  m_state.maximized = false;
  OnSysCommand(SC_RESTORE);
  LayoutTitleButtons();
  PlaceContent(false);
  m_strip.ShowMaximizeButton(true);
  m_pWindow->Invalidate({0, 0, kRestoredWidth, kTitleStripHeight});
}

void CLorvik_Q7Dlg::GoMinimized() {
  m_state.minimizedByButton = true;
  OnSysCommand(SC_MINIMIZE);
}

// Over the whole screen, panels included, without strip or buttons.
void CLorvik_Q7Dlg::GoFullScreen(MinimizeMark mark) {
  if (mark == MinimizeMark::kCleared) {
    m_state.minimizedByButton = false;
  }
  m_state.fullScreen = true;
  OnSysCommand(SC_MAXIMIZE);
  CoverScreen();
  m_strip.ShowButtons(false);
  m_pWindow->Invalidate();
}

void CLorvik_Q7Dlg::LeaveFullScreen() {
  if (!m_state.fullScreen) {
    return;
  }
  m_state.fullScreen = false;
  GoMaximized(MinimizeMark::kKept, StripButtons::kShown);
}

void CLorvik_Q7Dlg::GoHidden() {
  m_pWindow->Hide();
}

// How the system commands become window-manager requests:
// - SC_MAXIMIZE: the window manager's fullscreen state while in fullscreen
//   (only that state covers panels), else its maximised state; a minimised
//   window is brought back first. The caller then places the window itself.
// - SC_RESTORE: leaves minimised, maximised and fullscreen, and puts the window
//   back at its restored place (the window manager may remember another one).
// - SC_MINIMIZE: iconify.
// - SC_CLOSE: the exit prompt; declined, the close request becomes the cancel
//   command.
void CLorvik_Q7Dlg::OnSysCommand(int command) {
  switch (command) {
    case SC_MAXIMIZE:
      if (m_pWindow->State() == WindowState::kMinimized) {
        m_pWindow->Restore();
      }
      if (m_state.fullScreen) {
        m_pWindow->SetFullscreen(true);
      } else {
        if (m_pWindow->State() == WindowState::kFullscreen) {
          m_pWindow->SetFullscreen(false);
        }
        m_pWindow->Maximize();
      }
      break;
    case SC_RESTORE:
      m_pWindow->Restore();
      m_pWindow->Place(m_state.restoredPlace);
      break;
    case SC_MINIMIZE:
      m_pWindow->Minimize();
      break;
    case SC_CLOSE:
      ConfirmExit();
      OnCommand(IDCANCEL);
      break;
    default:
      break;
  }
  // The window manager may report our own requests later (or not at all).
  m_lastState = m_pWindow->State();
}

// A window brought back from minimised by the window manager (taskbar) is the
// counterpart of a restore command: the launcher's maximised window comes back
// in the window manager's placement and is fitted again shortly after.
void CLorvik_Q7Dlg::OnStateChanged(WindowState state) {
  const WindowState previous = m_lastState;
  m_lastState = state;
  if (previous == WindowState::kMinimized && state != WindowState::kMinimized &&
      m_state.maximized) {
    m_pWindow->SetTimer(TIMER_REFIT, kRefitDelayMs, false);
  }
}

void CLorvik_Q7Dlg::Refit() {
  m_pWindow->KillTimer(TIMER_REFIT);
  if (m_state.fullScreen) {
    // Back from the taskbar while fullscreen: cover the screen again rather
    // than leave a fullscreen window without strip at the work area's size.
    CoverScreen();
    return;
  }
  FitToWorkArea();
}

bool CLorvik_Q7Dlg::IsZoomed() const {
  return m_pWindow->IsZoomed() || m_state.maximized || m_state.fullScreen;
}

Rect CLorvik_Q7Dlg::UsableArea() const {
  const Rect area = m_gui.WorkArea();
  if (!area.IsEmpty()) {
    return area;
  }
  const Size screen = m_gui.ScreenSize();
  return {0, 0, screen.width, screen.height};
}

void CLorvik_Q7Dlg::FitToWorkArea() {
  m_pWindow->Place(UsableArea());
  PlaceContent(false);
  InvalidateTitleStrip();
}

void CLorvik_Q7Dlg::CoverScreen() {
  const Size screen = m_gui.ScreenSize();
  m_pWindow->Place({0, 0, screen.width, screen.height});
  PlaceContent(true);
}

void CLorvik_Q7Dlg::OnGeometryChanged(const Rect& geometry) {
  // Where a restored window was dragged to is where it comes back to.
  if (!m_state.maximized && !m_state.fullScreen && m_pWindow->State() == WindowState::kNormal &&
      geometry.width == kRestoredWidth && geometry.height == kRestoredHeight) {
    m_state.restoredPlace = geometry;
  }
  if (Size{geometry.width, geometry.height} != m_lastClientSize) {
    OnSize();
  }
}

// X11 may size the window later or differently than asked: page, buttons and
// strip follow every size the window system reports.
void CLorvik_Q7Dlg::OnSize() {
  PlaceContent(m_state.fullScreen);
  LayoutTitleButtons();
  InvalidateTitleStrip();
}

}  // namespace kv::mainwnd
