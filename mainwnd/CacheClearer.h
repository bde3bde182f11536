#pragma once
// The clear-cache button's work: the veil covers the main window while a
// worker thread clears the web engine's data and empties its disk-cache
// folder; the worker hands the end back to the user-interface thread, and the
// veil goes once it has been painted. Owned by the main window, which it
// outlives never: the destructor releases and joins every worker.

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "mainwnd/CacheClearing.h"
#include "platform/Gui.h"

namespace kv::ui {
class CMenbanDlg;
}

namespace kv::mainwnd {

class CacheCleanJob;

class CacheClearer {
 public:
  // `window` carries the veil-paint timer (TIMER_VEIL_PAINTED); `ended` runs on
  // the user-interface thread when a worker is done.
  CacheClearer(platform::Gui& gui, platform::Window& window, ui::CMenbanDlg& veil, TraceSink trace,
               std::function<void()> ended);
  ~CacheClearer();
  CacheClearer(const CacheClearer&) = delete;
  CacheClearer& operator=(const CacheClearer&) = delete;

  // Shows the veil over the window and starts a worker.
  void Start();
  // A worker's end, and each check of the veil-paint timer after it: the veil
  // goes right after its first paint, or after kVeilPaintChecks checks anyway.
  void OnCleared();

 private:
  struct Worker {
    std::shared_ptr<CacheCleanJob> job;
    std::thread thread;
  };
  // Joins the workers that are done; with `all`, cancels and joins every one.
  void JoinWorkers(bool all);
  void HideVeilNow();

  platform::Gui& m_gui;
  platform::Window& m_window;
  ui::CMenbanDlg& m_veil;
  const TraceSink m_trace;
  const std::function<void()> m_ended;
  std::vector<Worker> m_workers;
  // The veil's paints when it was shown, and the checks made since the
  // clearing ended, while the veil waits to be painted before it goes.
  int m_nVeilPaintsAtShow = 0;
  int m_nVeilPaintChecks = 0;
};

}  // namespace kv::mainwnd
