// The login windows while the update check runs on its worker thread: the
// download display in the pop-up, the exit question, and a game page address
// that arrives before the check has ended.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "login/DownloadProgressView.h"
#include "login/LorvikLogin.h"
#include "res/Resources.h"
#include "res/StringIds.h"
#include "tests/fake/FakeGui.h"
#include "tests/support/GatedUpdateCheck.h"
#include "tests/support/LoginFixtures.h"

namespace {

using kv::fake::FakeGui;
using kv::fake::FakePainter;
using kv::fake::FakeWebView;
using kv::fake::FakeWindow;
using kv::fake::PaintOp;
using kv::login::CLorvikLogin;
using kv::login::DownloadProgress;
using kv::platform::Rect;

// A total of zero or less shows only the received count and an empty bar. Otherwise the percentage
// is truncated: 81920 / 262144 is 31.25 percent, giving 31, and 999 / 1000 gives 99, not 100.
// Received bytes beyond the total cap at 100. Figures past 32 bits are still grouped by thousands
// (1234567890123 / 2000000000000 is 61.7, shown as 61). A zero-width bar fills 0.
TEST(DownloadProgressViewTest, TextAndBarFollowTheFigures) {
  struct Case {
    DownloadProgress progress;
    const char* text;
    int fill;  // of a 100-pixel bar
  } const cases[] = {
      {{0, -1}, "0 字节", 0},
      {{0, 0}, "0 字节", 0},
      {{5000, 0}, "5,000 字节", 0},
      {{0, 262144}, "0 / 262,144 字节 (0%)", 0},
      {{81920, 262144}, "81,920 / 262,144 字节 (31%)", 31},
      {{999, 1000}, "999 / 1,000 字节 (99%)", 99},
      {{1000, 1000}, "1,000 / 1,000 字节 (100%)", 100},
      {{1500, 1000}, "1,500 / 1,000 字节 (100%)", 100},
      {{1234567890123, 2000000000000}, "1,234,567,890,123 / 2,000,000,000,000 字节 (61%)", 61},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::login::DownloadProgressText(c.progress), c.text) << c.text;
    EXPECT_EQ(kv::login::DownloadBarFill(c.progress, 100), c.fill) << c.text;
  }
  EXPECT_EQ(kv::login::DownloadBarFill({5, 10}, 0), 0);
}

class LoginUpdateProgressTest : public ::testing::Test {
 protected:
  // The dialog gets services whose update check is the gate's attempt, so each test decides when
  // the check reports and when it ends.
  LoginUpdateProgressTest() : dialog_(gui_, MakeServices()) {}

  // MakeServices runs in the initialiser list; recorded_ and gate_ are declared before dialog_, so
  // both already exist when it is called.
  kv::login::LoginServices MakeServices() {
    kv::login::LoginServices services = recorded_.Make();
    services.runUpdateCheck = gate_.Attempt();
    return services;
  }
  void Run(std::function<void()> whileRunning) {
    gui_.mainLoopScript = std::move(whileRunning);
    dialog_.DoModal();
  }
  FakeWindow& PopupWindow() { return *gui_.FindWindow(dialog_.Popup()->NativeWindow()->Handle()); }
  FakeWindow& LoginWindow() { return *gui_.FindWindow(dialog_.Window()->Handle()); }
  FakeWebView& Page() { return *gui_.WebViews().at(0); }
  // Starts the check as the first loaded document does and waits until it runs.
  void StartCheck() {
    Page().PageLoads(kv::res::LoadString(kv::res::IDS_LOGIN_URL));
    ASSERT_TRUE(gate_.WaitStarted());
  }
  // Hands the figures to the check's thread and waits until they are reported. It then runs the
  // pending user-interface tasks so the pop-up shows them before the caller looks.
  void Report(std::int64_t received, std::int64_t total) {
    gate_.Report(received, total);
    ASSERT_TRUE(gate_.WaitReported());
    gui_.RunPendingTasks();
  }
  // Keeps the text operations of one paint in drawing order, so the caption and the figure line
  // compare as a two-element list.
  static std::vector<std::string> Texts(const FakePainter& painter) {
    std::vector<std::string> texts;
    for (const PaintOp& op : painter.OpsOf(PaintOp::Kind::kText)) {
      texts.push_back(op.text);
    }
    return texts;
  }

  FakeGui gui_;
  kv::test::RecordedLoginServices recorded_;
  // Declared before the dialog, so the dialog (which stops the attempt) goes first.
  kv::test::GatedUpdateCheck gate_;
  CLorvikLogin dialog_;
};

TEST_F(LoginUpdateProgressTest, DownloadIsShownInThePageAreaUntilTheCheckEnds) {
  const Rect pageArea{0, 47, 686, 437};
  // The panel is derived from the page rectangle the pop-up keeps, 0, 47, 686 by 437.
  const Rect panel = kv::login::DownloadPanelRect(pageArea);
  Run([&] {
    StartCheck();
    EXPECT_TRUE(Texts(PopupWindow().Paint()).empty()) << "nothing but the background yet";

    // Invalidations are cleared first, so the one rectangle seen after the first report is the
    // panel alone.
    PopupWindow().ClearInvalidations();
    Report(0, -1);
    EXPECT_EQ(PopupWindow().Invalidations(), (std::vector<Rect>{panel}));
    EXPECT_EQ(Texts(PopupWindow().Paint()), (std::vector<std::string>{"正在下载新版本", "0 字节"}));

    // 1024 of 4096 bytes is 25 percent.
    Report(1024, 4096);
    const FakePainter painted = PopupWindow().Paint();
    EXPECT_EQ(Texts(painted),
              (std::vector<std::string>{"正在下载新版本", "1,024 / 4,096 字节 (25%)"}));
    // Everything drawn stays inside the panel, which stands inside the page area.
    EXPECT_TRUE(pageArea.x <= panel.x && panel.Right() <= pageArea.Right() &&
                pageArea.y <= panel.y && panel.Bottom() <= pageArea.Bottom());
    const auto fills = painted.OpsOf(PaintOp::Kind::kFill);
    ASSERT_FALSE(fills.empty());
    for (const PaintOp& fill : fills) {
      EXPECT_TRUE(panel.Contains({fill.area.x, fill.area.y}) &&
                  fill.area.Right() <= panel.Right() && fill.area.Bottom() <= panel.Bottom())
          << fill.area.x << "," << fill.area.y << " " << fill.area.width << "x" << fill.area.height;
    }
    EXPECT_TRUE(Page().Placement().IsEmpty()) << "the page stays collapsed during the download";

    // Releasing the gate ends the check: the page is revealed, the shown download is reset to
    // none, and the next paint draws no text.
    gate_.Release();
    ASSERT_TRUE(kv::test::WaitForPageRevealed(gui_));
    EXPECT_FALSE(dialog_.Popup()->ShownDownload().has_value());
    EXPECT_TRUE(Texts(PopupWindow().Paint()).empty()) << "the display goes with the check";
  });
}

TEST_F(LoginUpdateProgressTest, ExitQuestionIsAskedAtOnceWhileTheCheckRuns) {
  struct Case {
    int answer;
    bool fromPopup;
    std::vector<int> exitCodes;
  } const cases[] = {{2, false, {}}, {2, true, {}}, {1, false, {0}}};
  for (const Case& c : cases) {
    FakeGui gui;
    kv::test::RecordedLoginServices recorded;
    kv::test::GatedUpdateCheck gate;
    kv::login::LoginServices services = recorded.Make();
    services.runUpdateCheck = gate.Attempt();
    recorded.answers.push_back(c.answer);
    CLorvikLogin dialog(gui, services);
    gui.mainLoopScript = [&] {
      gui.WebViews().at(0)->PageLoads(kv::res::LoadString(kv::res::IDS_LOGIN_URL));
      ASSERT_TRUE(gate.WaitStarted());
      FakeWindow& target = *gui.FindWindow(c.fromPopup ? dialog.Popup()->NativeWindow()->Handle()
                                                       : dialog.Window()->Handle());
      target.RequestClose();
      // Asked on the spot, with the attempt still held on its thread.
      ASSERT_EQ(recorded.questions.size(), 1u);
      EXPECT_EQ(recorded.questions[0].title, "关闭提示");
      EXPECT_EQ(recorded.exitCodes, c.exitCodes);
      EXPECT_EQ(gate.Runs(), 1);
      EXPECT_FALSE(gate.StopSeen());
      EXPECT_TRUE(dialog.Popup()->WebForm()->UpdateRunning());
    };
    dialog.DoModal();
    EXPECT_TRUE(gate.StopSeen()) << "the windows' end stops the attempt they started";
  }
}

TEST_F(LoginUpdateProgressTest, GamePageReportedDuringTheCheckEndsTheLoginAfterIt) {
  const std::string game = "http://127.0.0.1:1/game/play?play_gamecode=early";
  Run([&] {
    StartCheck();
    // Both addresses are cancelled, but the login waits for the check, and the first marked
    // address is the one kept. After the release, tasks run until the dialog ends, and by then the
    // page has been revealed.
    EXPECT_TRUE(Page().PageNavigates(game)) << "cancelled as always";
    EXPECT_TRUE(Page().PageNavigates("http://127.0.0.1:1/frame?play_gamecode=later"));
    EXPECT_FALSE(dialog_.Ended()) << "the check comes first";
    gate_.Release();
    ASSERT_TRUE(gui_.RunTasksUntil([&] { return dialog_.Ended(); }));
    EXPECT_FALSE(Page().Placement().IsEmpty()) << "revealed as the check ended";
  });
  EXPECT_EQ(dialog_.GetGameUrl(), game);
}

}  // namespace
