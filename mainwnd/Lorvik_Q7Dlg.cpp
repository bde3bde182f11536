#include "mainwnd/Lorvik_Q7Dlg.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "browser/MyHtmlView.h"
#include "mainwnd/CacheClearer.h"
#include "platform/Keys.h"
#include "res/Resources.h"
#include "res/StringIds.h"
#include "ui/MenbanDlg.h"

namespace kv::mainwnd {

using platform::MouseButton;
using platform::Point;
using platform::Rect;

CLorvik_Q7Dlg::CLorvik_Q7Dlg(platform::Gui& gui, LoginStep& loginStep, ProcessServices process)
    : m_gui(gui),
      m_loginStep(loginStep),
      m_process(std::move(process)),
      m_loop(gui),
      m_strip(gui) {}

CLorvik_Q7Dlg::~CLorvik_Q7Dlg() {
  // A worker still clearing the cache is released and joined before anything
  // else of the window goes.
  m_pCacheClearer.reset();
}

int CLorvik_Q7Dlg::DoModal() {
  if (!OnInitDialog()) {
    return -1;
  }
  m_pWindow->Show();
  // The main window is the program's only window besides its own pop-ups (the
  // prompt box, the veil); a modal grab would only take input from the veil, so
  // the plain event loop runs it.
  return m_loop.Run();
}

bool CLorvik_Q7Dlg::OnInitDialog() {
  m_state.minimizedByButton = false;

  // Frameless, 1000 x 700, captioned with string 107; not shown before the login ends.
  const Rect workArea = UsableArea();
  platform::WindowOptions options;
  options.kind = platform::WindowKind::kTopLevel;
  options.title = res::LoadString(res::IDS_CAPTION);
  options.rect = {workArea.x, workArea.y, kRestoredWidth, kRestoredHeight};
  m_pWindow = m_gui.MakeWindow(options, *this);
  if (!m_pWindow) {
    return false;
  }

  m_strStartUrl = m_loginStep.Run();

  m_strip.Create(*m_pWindow, kRestoredWidth, *this);

  m_pHtmlView = std::make_unique<browser::CMyHtmlView>(m_gui);
  m_pHtmlView->Create("MyWebBrowser", Rect{}, *m_pWindow, IDC_HTML_VIEW);
  m_pHtmlView->Navigate(m_strStartUrl);

  // Centred: this is where the restored window sits until it is dragged.
  m_state.restoredPlace = {workArea.x + (workArea.width - kRestoredWidth) / 2,
                           workArea.y + (workArea.height - kRestoredHeight) / 2, kRestoredWidth,
                           kRestoredHeight};
  m_pWindow->Place(m_state.restoredPlace);

  GoMaximized(MinimizeMark::kKept);

  m_pMenbanDlg = std::make_unique<ui::CMenbanDlg>(m_gui);
  m_pMenbanDlg->Create(*m_pWindow);  // made hidden
  m_pCacheClearer =
      std::make_unique<CacheClearer>(m_gui, *m_pWindow, *m_pMenbanDlg, m_process.debugTrace,
                                     [this] { OnCommand(ID_CACHE_CLEARED); });

  // The accelerator (F5 -> command 32778) is applied in OnKeyDown.
  // Hotkeys only now: none works while the login runs.
  RegisterHotkeys();
  return true;
}

// --- commands

void CLorvik_Q7Dlg::OnCommand(int id) {
  switch (id) {
    case IDCANCEL:
      if (!m_loop.Ended()) {
        LeaveFullScreen();
      }
      break;
    case IDC_BTN_CLOSE:
      ConfirmExit();
      break;
    case IDC_BTN_MAXIMIZE:
      GoMaximized(MinimizeMark::kCleared);
      break;
    case IDC_BTN_RESTORE:
      GoRestored(MinimizeMark::kCleared);
      break;
    case IDC_BTN_MINIMIZE:
      GoMinimized();
      break;
    case IDC_BTN_FULLSCREEN:
      GoFullScreen(MinimizeMark::kCleared);
      break;
    case IDC_BTN_BOSSKEY:
      GoHidden();
      break;
    case IDC_BTN_SERVER:
      OnChooseServer();
      break;
    case IDC_BTN_REFRESH:
      OnRefresh();
      break;
    case IDC_BTN_CLEARCACHE:
      if (m_pCacheClearer) {
        m_pCacheClearer->Start();
      }
      break;
    case ID_CACHE_CLEARED:
      if (m_pCacheClearer) {
        m_pCacheClearer->OnCleared();
      }
      break;
    case ID_ACCEL_REFRESH:  // F5 is taken from the page and does nothing here
    default:
      break;
  }
}

// --- title strip and content

void CLorvik_Q7Dlg::LayoutTitleButtons() {
  m_strip.Layout(m_pWindow->ClientSize().width);
}

void CLorvik_Q7Dlg::InvalidateTitleStrip() {
  m_pWindow->Invalidate({0, 0, m_pWindow->ClientSize().width, kTitleStripHeight});
}

// Below the strip the page (or the game window) covers the area; in fullscreen
// there is no strip.
void CLorvik_Q7Dlg::OnPaint(platform::Painter& painter) {
  if (m_state.fullScreen) {
    return;
  }
  m_strip.Paint(painter, m_pWindow->ClientSize().width);
}

void CLorvik_Q7Dlg::PlaceContent(bool full) {
  const platform::Size client = m_pWindow->ClientSize();
  m_lastClientSize = client;
  const Rect area = full ? Rect{0, 0, client.width, client.height}
                         : Rect{0, kTitleStripHeight, client.width,
                                std::max(0, client.height - kTitleStripHeight)};
  if (m_pHtmlView) {
    m_pHtmlView->MoveWindow(area.x, area.y, area.width, area.height, false);
  }
  if (m_hGameWnd != 0) {
    m_gui.SendWindowMessage(m_hGameWnd, WM_GAMEWND_RELAYOUT, full ? 1 : 0);
  }
}

void CLorvik_Q7Dlg::OnRefresh() {
  if (m_hGameWnd != 0) {
    m_gui.SendWindowMessage(m_hGameWnd, WM_GAMEWND_REFRESH, 0);
  }
  if (m_pHtmlView) {
    m_pHtmlView->Refresh();
  }
}

// --- window events

// A press on the strip drags the window, as a caption would; never while
// zoomed. The window manager takes the drag over once the pointer moves, so a
// click or a double click on the strip stays with this window.
void CLorvik_Q7Dlg::OnMouseDown(MouseButton button, Point at) {
  m_bDragPending = button == MouseButton::kLeft && !IsZoomed();
  m_ptPress = at;
}

void CLorvik_Q7Dlg::OnMouseMove(Point at) {
  if (!m_bDragPending) {
    return;
  }
  if (std::abs(at.x - m_ptPress.x) < kDragThreshold &&
      std::abs(at.y - m_ptPress.y) < kDragThreshold) {
    return;
  }
  m_bDragPending = false;
  if (!IsZoomed()) {
    m_pWindow->BeginMoveDrag();
  }
}

void CLorvik_Q7Dlg::OnMouseUp(MouseButton, Point) {
  m_bDragPending = false;
}

// A double-click on the strip toggles between maximised and restored, as on a
// caption; the minimise button's mark stays.
void CLorvik_Q7Dlg::OnDoubleClick(MouseButton button, Point) {
  m_bDragPending = false;
  if (button != MouseButton::kLeft || m_state.fullScreen) {
    return;
  }
  if (IsZoomed()) {
    GoRestored(MinimizeMark::kKept);
  } else {
    GoMaximized(MinimizeMark::kKept);
  }
}

// Enter and Esc go to the page as ordinary keys (they never close the window or
// press a button); F5 is taken by the accelerator and does nothing.
bool CLorvik_Q7Dlg::OnKeyDown(int key, int modifiers) {
  if (key == platform::kKeyReturn || key == platform::kKeyEscape) {
    return false;
  }
  if (key == platform::kKeyF5 && modifiers == 0) {
    OnCommand(ID_ACCEL_REFRESH);
    return true;
  }
  return false;
}

void CLorvik_Q7Dlg::OnTimer(int id) {
  if (id == TIMER_VEIL_PAINTED) {
    if (m_pCacheClearer) {
      m_pCacheClearer->OnCleared();
    }
  } else if (id == TIMER_REFIT) {
    Refit();
  } else if (id == TIMER_HOTKEY_NOTICE) {
    m_pWindow->KillTimer(TIMER_HOTKEY_NOTICE);
    TellHotkeyNotice();
  }
}

void CLorvik_Q7Dlg::OnCloseRequest() {
  OnSysCommand(SC_CLOSE);
}

void CLorvik_Q7Dlg::OnMessage(int message, std::int64_t param) {
  if (message == WM_GAMEWND_CREATED) {
    m_hGameWnd = param;
  }
}

}  // namespace kv::mainwnd
