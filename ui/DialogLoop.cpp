/*
 * Run blocks in the GUI main loop until End quits it, but an End that comes before Run skips the
 * loop entirely.
 */
#include "ui/DialogLoop.h"

namespace kv::ui {

int DialogLoop::Run() {
  if (!m_bEnded) {
    m_bRunning = true;
    m_gui.RunMainLoop();
    m_bRunning = false;
  }
  return m_nResult;
}

void DialogLoop::End(int result) {
  if (m_bEnded) {
    return;
  }
  m_bEnded = true;
  m_nResult = result;
  if (m_bRunning) {
    m_gui.QuitMainLoop();
  }
}

}  // namespace kv::ui
