/*
 * Exercises WebFormLogin against a fake GUI. RecordingOwner stands in for the pop-up that owns the
 * host, and a GatedUpdateCheck decides when the host's update attempt starts, reports, throws or
 * finishes on its own thread. The fixture builds each host in a fixed order (activate, set the
 * placement, navigate, collapse) and keeps the newest fake web view, which the tests drive with
 * page and frame events. Results the attempt posts back are delivered only when a test pumps the
 * fake GUI's task queue, so tests pump before checking what the owner received.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "login/WebFormLogin.h"
#include "tests/fake/FakeGui.h"
#include "tests/support/GatedUpdateCheck.h"

namespace {

using kv::fake::FakeGui;
using kv::fake::FakeWebView;
using kv::login::g_strLastNavigateUrl;
using kv::login::WebFormLogin;
using kv::platform::Rect;

// The pop-up's side: a window for the view, and a record of each command with
// the last navigation address as it stood when the command arrived.
class RecordingOwner final : public kv::login::CommandWindow {
 public:
  // The window exists from construction on, so a host activated in this owner finds a native
  // window at once.
  explicit RecordingOwner(FakeGui& gui) {
    kv::platform::WindowOptions options;
    options.kind = kv::platform::WindowKind::kPopup;
    options.rect = {0, 0, 714, 488};
    window_ = gui.MakeWindow(options, events_);
  }
  kv::platform::Window* NativeWindow() override { return window_.get(); }
  void OnCommand(int id) override {
    commands.push_back(id);
    // Copies the global at the moment of the command, so a test can tell whether the host stored
    // the address before reporting it.
    addressesSeen.push_back(g_strLastNavigateUrl);
  }
  void OnDownloadProgress(const kv::login::DownloadProgress& progress) override {
    progressSeen.push_back(progress);
  }
  void OnUpdateCheckEnded() override { ++checkEnds; }

  // Command ids in arrival order; addressesSeen gets one entry per command, at the same index.
  std::vector<int> commands;
  std::vector<std::string> addressesSeen;
  std::vector<kv::login::DownloadProgress> progressSeen;
  // Counts OnUpdateCheckEnded calls; tests that reuse owner_ across rounds reset it by hand.
  int checkEnds = 0;

 private:
  // Declared before window_, so it is destroyed after it and the window made from these events
  // never outlives them.
  kv::platform::WindowEvents events_;
  std::unique_ptr<kv::platform::Window> window_;
};

// The area the page is revealed in once the update check is over; until then the view is kept at
// an empty rectangle.
constexpr Rect kPageArea{0, 47, 686, 437};

class WebFormLoginTest : public ::testing::Test {
 protected:
  // The address global outlives each test, so it is emptied before any host here can write it.
  WebFormLoginTest() : owner_(gui_) { g_strLastNavigateUrl.clear(); }

  // Creates the host as the pop-up does: activate, placement, navigate, collapse.
  std::unique_ptr<WebFormLogin> MakeHost(kv::login::CommandWindow* owner) {
    // Each host takes its own attempt from the fixture's gate, so a single Release lets every
    // host's check finish.
    auto host = std::make_unique<WebFormLogin>(gui_, owner, gate_.Attempt());
    host->InPlaceActivate();
    host->m_rcPlacement = kPageArea;
    host->Navigate("http://127.0.0.1:1/login/lorvik/gy");
    // An empty location collapses the view while the first document loads; it stays collapsed
    // until the check ends.
    host->SetLocation({});
    // Null when the host made no web view; tests that need one assert on it first.
    view_ = gui_.WebViews().empty() ? nullptr : gui_.WebViews().back();
    return host;
  }

  FakeGui gui_;
  RecordingOwner owner_;
  FakeWebView* view_ = nullptr;
  kv::test::GatedUpdateCheck gate_;
};

TEST_F(WebFormLoginTest, TheGamePageMarkerCancelsWhereverItStandsAndOnlyInSmallLetters) {
  auto host = MakeHost(&owner_);
  ASSERT_NE(view_, nullptr);
  struct Case {
    const char* url;
    bool cancelled;
    const char* name;
  } const cases[] = {
      {"http://127.0.0.1:1/game/play?play_gamecode=abc&server=1", true, "query"},
      {"http://127.0.0.1:1/play_gamecode/abc", true, "path"},
      {"http://127.0.0.1:1/game#play_gamecode", true, "fragment"},
      {"http://play_gamecode.example/", true, "host name"},
      {"http://127.0.0.1:1/game/play?PLAY_GAMECODE=abc", false, "capitals"},
      {"http://127.0.0.1:1/game/play?Play_GameCode=abc", false, "mixed case"},
      {"http://127.0.0.1:1/game/play?play_game_code=abc", false, "another word"},
      {"http://127.0.0.1:1/game/play?play_gamecod=abc", false, "cut short"},
      {"http://127.0.0.1:1/login/lorvik/check", false, "form post"},
  };
  // PageNavigates returns whether the host cancelled. The marker matches as a case-sensitive
  // substring of the whole address, so host, path, query and fragment all count, while capitals,
  // mixed case or a changed spelling do not.
  for (const Case& c : cases) {
    EXPECT_EQ(view_->PageNavigates(c.url), c.cancelled) << c.name;
  }
}

TEST_F(WebFormLoginTest, EveryNavigationIsReportedAfterTheAddressIsStored) {
  auto host = MakeHost(&owner_);
  ASSERT_NE(view_, nullptr);
  // Includes a cancelled game address and a capitalised one, showing that cancellation does not
  // skip the report.
  const std::vector<std::string> urls = {
      "http://127.0.0.1:1/login/lorvik/gy",
      "http://127.0.0.1:1/frame/news.html",
      "http://127.0.0.1:1/game/play?play_gamecode=abc",
      "http://127.0.0.1:1/game/play?PLAY_GAMECODE=abc",
  };
  for (const std::string& url : urls) {
    view_->PageNavigates(url);
    // Stored before the owner hears of it, which addressesSeen below confirms report by report.
    EXPECT_EQ(g_strLastNavigateUrl, url);
  }
  EXPECT_EQ(owner_.commands, std::vector<int>(urls.size(), kv::login::ID_NAVIGATE_REPORT));
  EXPECT_EQ(owner_.addressesSeen, urls) << "each report sees its own address";
}

TEST_F(WebFormLoginTest, WithoutAnOwnerNothingIsReportedButTheMarkerStillCancels) {
  g_strLastNavigateUrl = "kept";
  // With no owner there is no window to live in, so the host never makes a browser.
  WebFormLogin host(gui_, nullptr, gate_.Attempt());
  EXPECT_FALSE(host.InPlaceActivate()) << "no window to live in";
  EXPECT_EQ(host.GetWebBrowser(), nullptr);

  short cancel = 0;
  // Called directly, as the view would; cancel is set to 1 for the marker and left at 0 otherwise.
  host.OnBeforeNavigate2("http://127.0.0.1:1/?play_gamecode=1", &cancel);
  EXPECT_EQ(cancel, 1);
  cancel = 0;
  host.OnBeforeNavigate2("http://127.0.0.1:1/other", &cancel);
  EXPECT_EQ(cancel, 0);
  // Without an owner the address is not stored either, so the value set above survives.
  EXPECT_EQ(g_strLastNavigateUrl, "kept");
  EXPECT_TRUE(owner_.commands.empty());
}

TEST_F(WebFormLoginTest, FirstCompletedDocumentRunsTheCheckOnceThenRevealsThePage) {
  struct Case {
    const char* name;
    bool frameFirst;
  };
  // Runs both orders, each with a fresh gate and host; gui_ and owner_ are shared by the two
  // rounds.
  for (const Case& c : {Case{"frame first", true}, Case{"page first", false}}) {
    kv::test::GatedUpdateCheck gate;
    auto host = std::make_unique<WebFormLogin>(gui_, &owner_, gate.Attempt());
    host->InPlaceActivate();
    host->m_rcPlacement = kPageArea;
    host->Navigate("http://127.0.0.1:1/login/lorvik/gy");
    host->SetLocation({});
    view_ = gui_.WebViews().back();
    // owner_ is shared across rounds, so its count of ended checks is reset here.
    owner_.checkEnds = 0;
    EXPECT_TRUE(view_->Placement().IsEmpty()) << c.name << ": collapsed while loading";
    EXPECT_FALSE(host->UpdateStarted()) << c.name;

    // Whichever document finishes first, a frame or the page, starts the check.
    if (c.frameFirst) {
      view_->FrameLoads("http://127.0.0.1:1/frame/news.html");
    } else {
      view_->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
    }
    ASSERT_TRUE(gate.WaitStarted()) << c.name;
    EXPECT_TRUE(host->UpdateStarted()) << c.name;
    EXPECT_TRUE(host->UpdateRunning()) << c.name;
    // Further documents complete while the check still runs: the page stays hidden.
    view_->FrameLoads("http://127.0.0.1:1/frame/late.html");
    view_->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
    // Pumps any work those loads queued, so a reveal they might trigger would already be visible.
    gui_.RunPendingTasks();
    EXPECT_TRUE(view_->Placement().IsEmpty()) << c.name << ": still collapsed during the check";
    EXPECT_EQ(owner_.checkEnds, 0) << c.name;

    gate.Release();
    // Pumps queued tasks until the host reports the check over; false means it never ended.
    ASSERT_TRUE(gui_.RunTasksUntil([&] { return !host->UpdateRunning(); })) << c.name;
    EXPECT_EQ(view_->Placement(), kPageArea) << c.name << ": revealed after the check";
    EXPECT_EQ(owner_.checkEnds, 1) << c.name;

    view_->FrameLoads("http://127.0.0.1:1/frame/other.html");
    view_->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
    // A different address loading after the check still does not start another one.
    view_->PageLoads("http://127.0.0.1:1/login/lorvik/check");
    gui_.RunPendingTasks();
    EXPECT_EQ(gate.Runs(), 1) << c.name << ": never again";
    EXPECT_EQ(view_->Placement(), kPageArea) << c.name;
    // Each completed document re-applies kPageArea, so the newest placement equals it.
    EXPECT_EQ(view_->Placements().back(), kPageArea) << c.name << ": re-applied each time";
  }
}

TEST_F(WebFormLoginTest, EachHostRunsItsOwnCheck) {
  auto first = MakeHost(&owner_);
  view_->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
  // MakeHost replaces view_, so this load goes to the second host's view.
  auto second = MakeHost(&owner_);
  view_->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
  gate_.Release();
  ASSERT_TRUE(
      gui_.RunTasksUntil([&] { return !first->UpdateRunning() && !second->UpdateRunning(); }));
  // One run per host: the check is not shared between hosts.
  EXPECT_EQ(gate_.Runs(), 2);
}

TEST_F(WebFormLoginTest, ProgressReachesTheOwnerNewestFirstAndOnlyWhileTheCheckRuns) {
  auto host = MakeHost(&owner_);
  view_->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
  ASSERT_TRUE(gate_.WaitStarted());
  // The figures reach the owner as given, -1 included.
  gate_.Report(0, -1);
  ASSERT_TRUE(gate_.WaitReported());
  gui_.RunPendingTasks();
  ASSERT_EQ(owner_.progressSeen.size(), 1u);
  EXPECT_EQ(owner_.progressSeen[0], (kv::login::DownloadProgress{0, -1}));

  // Reports made while the user-interface thread is busy fold into the newest.
  gate_.Report(0, 4096);
  gate_.Report(1024, 4096);
  gate_.Report(3000, 4096);
  ASSERT_TRUE(gate_.WaitReported());
  // All three reports arrive in one pump, and only the newest, {3000, 4096}, is delivered.
  gui_.RunPendingTasks();
  ASSERT_EQ(owner_.progressSeen.size(), 2u);
  EXPECT_EQ(owner_.progressSeen[1], (kv::login::DownloadProgress{3000, 4096}));

  gate_.Report(4096, 4096);
  ASSERT_TRUE(gate_.WaitReported());
  gate_.Release();
  // The last report was made before Release, so it is delivered ahead of the end.
  ASSERT_TRUE(gui_.RunTasksUntil([&] { return owner_.checkEnds == 1; }));
  EXPECT_EQ(owner_.progressSeen.back(), (kv::login::DownloadProgress{4096, 4096}))
      << "the last figures come before the end";
  EXPECT_EQ(view_->Placement(), kPageArea);
}

TEST_F(WebFormLoginTest, HostDestroyedWhileTheCheckRunsStopsItAndIgnoresItsLateReports) {
  auto host = MakeHost(&owner_);
  view_->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
  ASSERT_TRUE(gate_.WaitStarted());
  gate_.Report(10, 20);
  ASSERT_TRUE(gate_.WaitReported());  // queued, not yet delivered

  host.reset();  // asks the attempt to stop and waits for its thread
  EXPECT_TRUE(gate_.StopSeen());
  gui_.RunPendingTasks();  // the progress and the end, queued for a host that is gone
  // Both the queued progress and the end are dropped instead of reaching the owner of a host that
  // is gone.
  EXPECT_TRUE(owner_.progressSeen.empty());
  EXPECT_EQ(owner_.checkEnds, 0);
}

TEST_F(WebFormLoginTest, AnAttemptThatThrowsStillEndsTheCheck) {
  auto host = MakeHost(&owner_);
  view_->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
  ASSERT_TRUE(gate_.WaitStarted());
  // The attempt throws on its own thread; the host still ends the check and reveals the page.
  gate_.Throw();
  ASSERT_TRUE(gui_.RunTasksUntil([&] { return !host->UpdateRunning(); }));
  EXPECT_EQ(owner_.checkEnds, 1);
  EXPECT_EQ(view_->Placement(), kPageArea);
}

TEST_F(WebFormLoginTest, AFailedLoginPageRunsTheCheckOnceAndShowsTheErrorPageInThePagesPlace) {
  const std::string loginUrl = "http://127.0.0.1:1/login/lorvik/gy";  // as MakeHost navigates
  const std::string gameUrl = "http://127.0.0.1:8610/play_gamecode?x=1";
  const kv::platform::LoadFailure refused{
      .url = loginUrl, .kind = kv::platform::LoadFailureKind::kRefused, .detail = "engine says no"};
  // Releasing first makes the attempt finish as soon as it starts.
  gate_.Release();  // the check returns as soon as it runs
  auto host = MakeHost(&owner_);
  ASSERT_NE(view_, nullptr);

  // A failed first load counts as the first completed document: it starts the check, and the error
  // page goes up in the page's place.
  view_->PageFails(refused);
  ASSERT_TRUE(gui_.RunTasksUntil([&] { return owner_.checkEnds == 1; }));
  EXPECT_EQ(gate_.Runs(), 1);
  EXPECT_TRUE(view_->ShowsErrorPage());
  // The literal is kPageArea written out.
  EXPECT_EQ(view_->Placement(), (Rect{0, 47, 686, 437}));
  EXPECT_TRUE(owner_.commands.empty()) << "showing the error page is no navigation";

  // The recovery timer navigates to the login address again, which gives the second entry in
  // Navigations.
  ASSERT_TRUE(view_->FireRecoveryTimer());
  EXPECT_EQ(view_->Navigations(), (std::vector<std::string>{loginUrl, loginUrl}));
  // A second failure, then a navigation and a load that succeed: the check is not run again and
  // the error page goes away.
  view_->PageFails(refused);
  view_->PageNavigates(loginUrl);
  view_->PageLoads(loginUrl);
  gui_.RunPendingTasks();
  EXPECT_EQ(gate_.Runs(), 1);
  EXPECT_EQ(owner_.checkEnds, 1);
  EXPECT_FALSE(host->Recovery().ShowsErrorPage());
  // Only the PageNavigates call above reports a navigation; neither the error page nor the timer's
  // retry adds one.
  EXPECT_EQ(owner_.commands.size(), 1u);

  // The game page is still stopped and handed over.
  EXPECT_TRUE(view_->PageNavigates(gameUrl));
  EXPECT_EQ(g_strLastNavigateUrl, gameUrl);
}

TEST_F(WebFormLoginTest, ThePageIsShownWithoutScrollBars) {
  auto host = MakeHost(&owner_);
  ASSERT_NE(view_, nullptr);
  // Both the options the view was made with and the host info the host hands out ask for no scroll
  // bars.
  EXPECT_TRUE(view_->Options().noScrollBars);
  EXPECT_TRUE(host->GetHostInfo().noScrollBars);
}

}  // namespace
