#pragma once
// The event loop of a window that runs as a dialog: the plain main loop, until
// the dialog ends with a result. An end asked for before the loop runs is kept,
// and the loop is then not run at all.

#include "platform/Gui.h"

namespace kv::ui {

class DialogLoop {
 public:
  explicit DialogLoop(platform::Gui& gui) : m_gui(gui) {}

  // Runs the main loop unless the dialog has ended already; the result.
  int Run();
  // The first end counts; it quits a running loop.
  void End(int result);
  bool Ended() const { return m_bEnded; }

 private:
  platform::Gui& m_gui;
  bool m_bEnded = false;
  bool m_bRunning = false;
  int m_nResult = 0;
};

}  // namespace kv::ui
