#include "mainwnd/CacheClearer.h"

#include <string>
#include <system_error>
#include <utility>

#include "mainwnd/CacheCleanJob.h"
#include "mainwnd/MainWindowIds.h"
#include "ui/MenbanDlg.h"

namespace kv::mainwnd {

namespace {

// The worker's body. Everything that touches the web engine or the windows is
// handed to the user-interface thread; the worker itself only reads and
// deletes files.
void ClearOnWorker(const std::shared_ptr<CacheCleanJob>& job, const std::function<void()>& ended) {
  const TraceSink trace = [&job](std::string_view line) { job->Trace(line); };
  ClearUrlCache(
      job->CacheFolder(),
      [&job] {
        job->RunOnUiThreadAndWait([&gui = job->Gui()](const CacheCleanJob::Done& done) {
          gui.ClearWebData([done](bool) { done(); });
        });
      },
      trace);
  if (!job->CacheFolder().empty() && !job->Cancelled()) {
    const std::string folder = job->CacheFolder().string();
    trace(FormatTrace(kTraceCacheFolder, {folder}));
    CleanFolder(folder, trace);
  }
  // The job is cancelled before the clearer goes, so `ended` is valid whenever
  // the task runs.
  job->RunOnUiThreadAndWait([&ended](const CacheCleanJob::Done& done) {
    ended();
    done();
  });
  job->MarkFinished();
}

}  // namespace

CacheClearer::CacheClearer(platform::Gui& gui, platform::Window& window, ui::CMenbanDlg& veil,
                           TraceSink trace, std::function<void()> ended)
    : m_gui(gui),
      m_window(window),
      m_veil(veil),
      m_trace(std::move(trace)),
      m_ended(std::move(ended)) {}

CacheClearer::~CacheClearer() {
  // A worker still clearing is released from its waits and joined while
  // everything it may reach still exists.
  JoinWorkers(true);
}

void CacheClearer::Start() {
  JoinWorkers(false);
  // Over the whole window, animating every 200 ms until the worker is done.
  m_window.KillTimer(TIMER_VEIL_PAINTED);
  m_nVeilPaintChecks = 0;
  m_nVeilPaintsAtShow = m_veil.PaintCount();
  m_veil.ShowOver(m_window.Geometry());
  // Gui calls other than RunOnUiThread belong to this thread: the folder is
  // asked for here and handed to the worker.
  auto job = std::make_shared<CacheCleanJob>(m_gui, m_gui.WebCacheFolder(), m_trace);
  try {
    std::thread worker([this, job] { ClearOnWorker(job, m_ended); });
    m_workers.push_back({job, std::move(worker)});
  } catch (const std::system_error&) {
    // No thread to be had: nothing is cleared, and the veil must not stay.
    HideVeilNow();
  }
}

void CacheClearer::JoinWorkers(bool all) {
  for (auto it = m_workers.begin(); it != m_workers.end();) {
    if (all) {
      it->job->Cancel();
    } else if (!it->job->Finished()) {
      ++it;
      continue;
    }
    if (it->thread.joinable()) {
      it->thread.join();
    }
    it = m_workers.erase(it);
  }
}

// The clearing may be over before the window system has drawn the veil even
// once, and a veil shown and hidden unpainted would flash up blank.
void CacheClearer::OnCleared() {
  const bool painted = m_veil.PaintCount() != m_nVeilPaintsAtShow;
  if (!painted && m_nVeilPaintChecks < kVeilPaintChecks) {
    if (m_nVeilPaintChecks++ == 0) {
      m_window.SetTimer(TIMER_VEIL_PAINTED, kVeilPaintCheckMs);
    }
    return;
  }
  HideVeilNow();
}

void CacheClearer::HideVeilNow() {
  m_window.KillTimer(TIMER_VEIL_PAINTED);
  m_nVeilPaintChecks = 0;
  m_veil.HideVeil();
}

}  // namespace kv::mainwnd
