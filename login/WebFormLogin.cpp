/*
 * Hosts the login page. The first completed document starts at most one update-check job, whose
 * progress and end go to the owner window. The page is placed at m_rcPlacement once no check is
 * running, or when the check ends. Every navigation is stored in g_strLastNavigateUrl and reported
 * to the owner, and one whose address holds kGamePageMarker is also cancelled.
 */
#include "login/WebFormLogin.h"

#include <utility>

#include "platform/Os.h"

namespace kv::login {

std::string g_strLastNavigateUrl;

WebFormLogin::WebFormLogin(platform::Gui& gui, CommandWindow* ownerWnd,
                           UpdateCheckJob::Attempt runUpdateCheck)
    : CWebBrowserBase(gui),
      m_gui(gui),
      m_hOwnerWnd(ownerWnd),
      runUpdateCheck_(std::move(runUpdateCheck)) {}

platform::Window* WebFormLogin::GetHostWindow() {
  return m_hOwnerWnd != nullptr ? m_hOwnerWnd->NativeWindow() : nullptr;
}

platform::WebViewOptions WebFormLogin::GetHostInfo() const {
  platform::WebViewOptions options;
  options.noScrollBars = true;
  return options;
}

// Runs for the top-level page and for every frame, whichever comes first: the
// page stays collapsed until the update check has ended.
void WebFormLogin::OnDocumentComplete(std::string /*url*/) {
  // The flag is set even when runUpdateCheck_ is empty, so no later document retries;
  // UpdateRunning then stays false and the page is placed at once.
  if (!m_bUpdateStarted) {
    m_bUpdateStarted = true;
    if (runUpdateCheck_) {
      UpdateCheckJob::Events events;
      events.onProgress = [this](const DownloadProgress& progress) {
        if (m_hOwnerWnd != nullptr) {
          m_hOwnerWnd->OnDownloadProgress(progress);
        }
      };
      events.onFinished = [this] { OnUpdateCheckEnded(); };
      m_pUpdateJob = std::make_unique<UpdateCheckJob>(m_gui, runUpdateCheck_, std::move(events));
      m_pUpdateJob->Start();
    }
  }
  // A document that completes while the check still runs leaves the placement to
  // OnUpdateCheckEnded.
  if (!UpdateRunning()) {
    SetLocation(m_rcPlacement);
  }
}

void WebFormLogin::OnUpdateCheckEnded() {
  platform::DebugTrace("login page revealed: the update check has ended");
  SetLocation(m_rcPlacement);
  if (m_hOwnerWnd != nullptr) {
    m_hOwnerWnd->OnUpdateCheckEnded();
  }
}

void WebFormLogin::OnBeforeNavigate2(std::string url, short* cancel) {
  // Cancelling does not skip the report below, so the owner still hears of the game-page address.
  if (HasGamePageMarker(url) && cancel != nullptr) {
    *cancel = 1;
  }
  if (m_hOwnerWnd != nullptr) {
    // The address is moved out only after the marker test above has read it, and only when an
    // owner exists to read the global.
    g_strLastNavigateUrl = std::move(url);
    m_hOwnerWnd->OnCommand(ID_NAVIGATE_REPORT);
  }
}

}  // namespace kv::login
