// The main window's two questions, both in the skinned prompt box modal over
// the window: the exit prompt (close button, close request) and the server
// switch, which starts a new launcher before this one ends.

#include <string>
#include <string_view>

#include "mainwnd/Lorvik_Q7Dlg.h"
#include "res/Resources.h"
#include "res/StringIds.h"
#include "ui/CustomMessageBox.h"

namespace kv::mainwnd {

namespace {

constexpr char kExitTitle[] = "关闭提示";
constexpr char kExitTextFormat[] = "是否退出%s？";
constexpr char kServerTitle[] = "选服";
constexpr char kServerText[] = "您是否退出当前服务器，重新选择新服务器？";

// "%s" in `format` replaced by `caption`.
std::string FormatWithCaption(std::string_view format, const std::string& caption) {
  const auto at = format.find("%s");
  if (at == std::string_view::npos) {
    return std::string(format);
  }
  std::string text(format.substr(0, at));
  text += caption;
  text += format.substr(at + 2);
  return text;
}

}  // namespace

bool CLorvik_Q7Dlg::AskUser(const std::string& title, const std::string& text) {
  ui::CCustomMessageBox box(m_gui, m_pWindow.get());
  box.SetTexts(title, text);
  return box.DoModal() == 1;
}

void CLorvik_Q7Dlg::ConfirmExit() {
  const std::string text = FormatWithCaption(kExitTextFormat, res::LoadString(res::IDS_CAPTION));
  if (AskUser(kExitTitle, text)) {
    CloseGameWindow();
    m_loop.End(0);
  }
}

void CLorvik_Q7Dlg::OnChooseServer() {
  if (!AskUser(kServerTitle, kServerText)) {
    return;
  }
  GoHidden();
  CloseGameWindow();
  // The new launcher starts before this one ends; both run for a moment.
  m_process.startProcess(m_process.executablePath(), "");
  m_loop.End(0);
}

void CLorvik_Q7Dlg::CloseGameWindow() {
  if (m_hGameWnd == 0) {
    return;
  }
  m_gui.SendWindowMessage(m_hGameWnd, WM_GAMEWND_CLOSE, 0);
  // Messages to another process are not waited for; the pause gives the game
  // window the time to close before this process goes.
  m_process.sleep(kGameWindowClosePauseMs);
}

}  // namespace kv::mainwnd
