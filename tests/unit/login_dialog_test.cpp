/*
 * Runs the login dialog modally on the recording window system and checks what the player and the
 * window manager see. That covers the skinned login window and its version label, the pop-up that
 * tracks it, dragging, the exit question, and the game page address that ends the run. Each test
 * hands a script to the fake event loop, which DoModal runs while the windows exist. The script
 * finds the fake windows through the handles the dialog exposes and acts on them. Tests that need
 * a fresh setup per case build their own window system, services and dialog. The last test checks
 * that LoginDialogStep returns the settled address.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/FileUtil.h"
#include "login/LoginDialogStep.h"
#include "login/LorvikLogin.h"
#include "platform/Keys.h"
#include "platform/Os.h"
#include "res/Resources.h"
#include "res/StringIds.h"
#include "tests/fake/FakeGui.h"
#include "tests/support/LoginFixtures.h"

namespace {

using kv::fake::FakeGui;
using kv::fake::FakeImage;
using kv::fake::FakeWebView;
using kv::fake::FakeWindow;
using kv::fake::PaintOp;
using kv::login::CLoginPopupDlg;
using kv::login::CLorvikLogin;
using kv::platform::Rect;
using kv::platform::WindowState;

// The exit tests compare the question's title and text against these two constants byte for byte.
constexpr char kExitTitle[] = "关闭提示";
constexpr char kExitText[] = "是否退出《Korvane》登入器？";

// One run of the login dialog on the recording window system. `whileRunning`
// plays the player and the window manager inside the dialog's event loop.
class LoginDialogTest : public ::testing::Test {
 protected:
  // dialog_ is built in the initialiser list from gui_ and services_, which are declared before it
  // and so already exist. The 1600 by 960 work area set here is what the centring checks below are
  // computed against. g_strLastNavigateUrl is process-wide, so it is cleared to keep one test's
  // last navigation out of the next.
  LoginDialogTest() : dialog_(gui_, services_.Make()) {
    gui_.workArea = {0, 0, 1600, 960};
    kv::login::g_strLastNavigateUrl.clear();
  }

  // Stores the script in the fake loop, then runs the dialog modally; the script runs inside the
  // loop while the windows exist, and DoModal's result is passed back (0 after a game page ended
  // the run, as checked below).
  int Run(std::function<void()> whileRunning) {
    gui_.mainLoopScript = std::move(whileRunning);
    return dialog_.DoModal();
  }

  // Each helper maps a handle the dialog exposes to the fake window registered under it and
  // dereferences the result, so these are only used while the dialog runs.
  FakeWindow& LoginWindow() { return *gui_.FindWindow(dialog_.Window()->Handle()); }
  FakeWindow& PopupWindow() { return *gui_.FindWindow(dialog_.Popup()->NativeWindow()->Handle()); }
  // The dialog creates a single web view, so the first one registered is the login page.
  FakeWebView& Page() { return *gui_.WebViews().at(0); }
  FakeWindow& ButtonWindow(const kv::ui::CTouchButton& button) {
    return *gui_.FindWindow(button.GetWindow()->Handle());
  }

  FakeGui gui_;
  kv::test::RecordedLoginServices services_;
  CLorvikLogin dialog_;
};

TEST_F(LoginDialogTest, SkinWithTheVersionLabelCentredWithATaskbarEntry) {
  // The version text is read from the running executable's own file, and it must not be empty for
  // the label comparison to mean anything.
  const std::string version = kv::app::GetFileVersionText(kv::platform::ExecutablePath().string());
  ASSERT_FALSE(version.empty());
  Run([&] {
    FakeWindow& login = LoginWindow();
    EXPECT_EQ(login.Options().kind, kv::platform::WindowKind::kTopLevel);
    EXPECT_EQ(login.Title(), kv::res::LoadString(kv::res::IDS_CAPTION));
    EXPECT_TRUE(login.TaskbarEntry());
    EXPECT_TRUE(login.IsVisible());
    // Centred by integer halving: (1600 - 1251) / 2 = 174 and (960 - 733) / 2 = 113, with the half
    // pixel dropped.
    EXPECT_EQ(login.Geometry(), (Rect{174, 113, 1251, 733})) << "centred in the work area";

    // The window is shown through a per-pixel alpha image that is the dialog's own skin image,
    // holding exactly two paint operations: the skin bitmap at the origin, then the version text
    // over it.
    const auto* picture = dynamic_cast<const FakeImage*>(login.AlphaImage());
    ASSERT_NE(picture, nullptr) << "per-pixel alpha";
    EXPECT_EQ(picture, dialog_.SkinImage());
    EXPECT_EQ(picture->GetSize(), (kv::platform::Size{1251, 733}));
    ASSERT_EQ(picture->content.size(), 2u);

    const PaintOp& skin = picture->content[0];
    EXPECT_EQ(skin.kind, PaintOp::Kind::kImage);
    ASSERT_NE(skin.image, nullptr);
    EXPECT_EQ(skin.image->GetSize(), (kv::platform::Size{1251, 733})) << "PNG 319";
    EXPECT_EQ(skin.at, (kv::platform::Point{0, 0}));

    const PaintOp& label = picture->content[1];
    EXPECT_EQ(label.kind, PaintOp::Kind::kText);
    EXPECT_EQ(label.text, version);
    EXPECT_EQ(label.font.family, "arial");
    EXPECT_EQ(label.font.pixelSize, 10.0f);
    EXPECT_FALSE(label.font.bold);
    EXPECT_EQ(label.color.argb, 0xFFCBAE5Bu);
    // The label box starts 60 pixels left of the right edge (1251 - 60 = 1191) and 33 above the
    // bottom (733 - 33 = 700); at 200 wide it runs past the image edge, with near alignment and
    // character ellipsis trimming.
    EXPECT_EQ(label.layout.x, 1191.0f);
    EXPECT_EQ(label.layout.y, 700.0f);
    EXPECT_EQ(label.layout.width, 200.0f);
    EXPECT_EQ(label.layout.height, 31.0f);
    EXPECT_EQ(label.format.align, kv::platform::TextAlign::kNear);
    EXPECT_EQ(label.format.trimming, kv::platform::Trimming::kEllipsisCharacter);
  });
}

TEST_F(LoginDialogTest, PopupSitsOverTheSkinAndFollowsEveryMove) {
  Run([&] {
    FakeWindow& popup = PopupWindow();
    EXPECT_EQ(popup.Options().kind, kv::platform::WindowKind::kPopup);
    EXPECT_EQ(popup.Options().owner, dialog_.Window());
    EXPECT_TRUE(popup.IsVisible());
    // The pop-up is owned by the login window and sits at a fixed offset of 459 by 139 from its
    // corner, which gives 633, 252 at the centred start.
    EXPECT_EQ(popup.Geometry(), (Rect{174 + 459, 113 + 139, 714, 488}));

    // The places include the origin, a position partly off the left of the screen and one reaching
    // past the bottom-right of the work area, then the start again; the offset holds for each,
    // with no clamping to the screen.
    for (const Rect& place : {Rect{0, 0, 1251, 733}, Rect{-300, 50, 1251, 733},
                              Rect{900, 700, 1251, 733}, Rect{174, 113, 1251, 733}}) {
      LoginWindow().WindowManagerPlace(place);
      EXPECT_EQ(popup.Geometry(), (Rect{place.x + 459, place.y + 139, 714, 488}))
          << "login at " << place.x << "," << place.y;
      EXPECT_TRUE(popup.IsVisible());
    }
  });
}

TEST_F(LoginDialogTest, MinimisingHidesThePopupAndRestoringShowsBoth) {
  struct Case {
    const char* name;
    bool fromButton;
  };
  // Each case builds its own window system and dialog, so each starts from a freshly shown pair of
  // windows.
  for (const Case& c : {Case{"minimise button", true}, Case{"taskbar", false}}) {
    FakeGui gui;
    kv::test::RecordedLoginServices services;
    CLorvikLogin dialog(gui, services.Make());
    gui.mainLoopScript = [&] {
      FakeWindow& login = *gui.FindWindow(dialog.Window()->Handle());
      FakeWindow& popup = *gui.FindWindow(dialog.Popup()->NativeWindow()->Handle());
      // Clicking the pop-up's minimise button must itself minimise the login window; the taskbar
      // case skips this and leaves it to the window manager.
      if (c.fromButton) {
        FakeWindow& button =
            *gui.FindWindow(dialog.Popup()->MinimizeButton().GetWindow()->Handle());
        button.Click({10, 10});
        EXPECT_EQ(login.State(), WindowState::kMinimized) << c.name;
      }
      // Reporting the minimised state is what hides the pop-up, and the window manager's move to
      // -32000, -32000 that follows must not bring it back.
      login.WindowManagerSetState(WindowState::kMinimized);
      EXPECT_FALSE(popup.IsVisible()) << c.name;
      login.WindowManagerPlace({-32000, -32000, 1251, 733});
      EXPECT_FALSE(popup.IsVisible()) << c.name << ": not shown by a move while minimised";

      // The restored place is set first and then the state is reported; the pop-up comes back at
      // 100 + 459, 100 + 139 = 559, 239, and neither step ends the dialog.
      login.WindowManagerPlace({100, 100, 1251, 733});
      login.WindowManagerSetState(WindowState::kNormal);
      EXPECT_TRUE(popup.IsVisible()) << c.name;
      EXPECT_EQ(popup.Geometry(), (Rect{559, 239, 714, 488})) << c.name;
      EXPECT_FALSE(dialog.Ended()) << c.name;
    };
    dialog.DoModal();
  }
}

TEST_F(LoginDialogTest, InstallationRunsOnceAfterThePopupExists) {
  // duringSetup runs inside the services' setup call, so these checks show that setup happens
  // after the pop-up is visible and its page has navigated to the login address, but before the
  // event loop has run.
  services_.duringSetup = [&] {
    ASSERT_NE(dialog_.Popup(), nullptr);
    EXPECT_TRUE(PopupWindow().IsVisible());
    ASSERT_EQ(gui_.WebViews().size(), 1u);
    EXPECT_EQ(Page().Navigations(),
              (std::vector<std::string>{kv::res::LoadString(kv::res::IDS_LOGIN_URL)}));
    EXPECT_EQ(gui_.mainLoopRuns, 0) << "before the event loop";
  };
  Run([] {});
  // One modal run performs setup exactly once.
  EXPECT_EQ(services_.setups, 1);
}

TEST_F(LoginDialogTest, DraggedByAnyPointWithTheLeftButtonOnly) {
  Run([&] {
    FakeWindow& login = LoginWindow();
    // A left press anywhere, corners included (1250, 732 is the last pixel of the 1251 by 733
    // window), starts a window-manager move drag. Right and middle presses leave the count at 3.
    for (const kv::platform::Point& at : {kv::platform::Point{0, 0}, {240, 60}, {1250, 732}}) {
      login.MouseDown(at);
    }
    EXPECT_EQ(login.MoveDrags(), 3);
    login.MouseDown({240, 60}, kv::platform::MouseButton::kRight);
    login.MouseDown({240, 60}, kv::platform::MouseButton::kMiddle);
    EXPECT_EQ(login.MoveDrags(), 3);
  });
}

TEST_F(LoginDialogTest, ExitQuestionFromEveryPlaceEndsTheProcessOnlyWhenAgreed) {
  // Each source asks to close and is answered 1 (agree) or 2 (refuse). Agreeing must record one
  // process exit with code 0, and refusing records none.
  enum class Source { kLoginClose, kPopupClose, kCloseButton };
  struct Case {
    const char* name;
    Source source;
    int answer;
  } const cases[] = {
      {"Alt+F4 on the login window, agreed", Source::kLoginClose, 1},
      {"Alt+F4 on the login window, refused", Source::kLoginClose, 2},
      {"Alt+F4 on the pop-up, agreed", Source::kPopupClose, 1},
      {"Alt+F4 on the pop-up, refused", Source::kPopupClose, 2},
      {"close button, agreed", Source::kCloseButton, 1},
      {"close button, refused", Source::kCloseButton, 2},
  };
  for (const Case& c : cases) {
    FakeGui gui;
    gui.workArea = {0, 0, 1600, 960};
    kv::test::RecordedLoginServices services;
    services.answers = {c.answer};
    CLorvikLogin dialog(gui, services.Make());
    gui.mainLoopScript = [&] {
      FakeWindow& login = *gui.FindWindow(dialog.Window()->Handle());
      FakeWindow& popup = *gui.FindWindow(dialog.Popup()->NativeWindow()->Handle());
      const Rect loginBefore = login.Geometry();
      const Rect popupBefore = popup.Geometry();
      switch (c.source) {
        case Source::kLoginClose:
          login.RequestClose();
          break;
        case Source::kPopupClose:
          popup.RequestClose();
          break;
        case Source::kCloseButton:
          gui.FindWindow(dialog.Popup()->CloseButton().GetWindow()->Handle())->Click({10, 10});
          break;
      }
      // Exactly one question is asked whatever the source, and it is owned by the login window
      // even when the pop-up was the one closed. Neither answer ends the dialog, hides a window or
      // moves either one.
      ASSERT_EQ(services.questions.size(), 1u) << c.name;
      EXPECT_EQ(services.questions[0].title, kExitTitle) << c.name;
      EXPECT_EQ(services.questions[0].text, kExitText) << c.name;
      EXPECT_EQ(services.questions[0].owner, dialog.Window()) << c.name;
      EXPECT_EQ(services.exitCodes, c.answer == 1 ? std::vector<int>{0} : std::vector<int>{})
          << c.name;
      EXPECT_FALSE(dialog.Ended()) << c.name << ": the question never ends the dialog itself";
      EXPECT_TRUE(login.IsVisible()) << c.name;
      EXPECT_TRUE(popup.IsVisible()) << c.name;
      EXPECT_EQ(login.Geometry(), loginBefore) << c.name;
      EXPECT_EQ(popup.Geometry(), popupBefore) << c.name;
    };
    dialog.DoModal();
  }
}

TEST_F(LoginDialogTest, EnterAndEscapeCloseNothing) {
  Run([&] {
    Page().PageLoads(kv::res::LoadString(kv::res::IDS_LOGIN_URL));
    ASSERT_TRUE(kv::test::WaitForPageRevealed(gui_));
    // Escape and Return go to both windows after the page is revealed. None of them asks the exit
    // question or ends the run, and no game address is kept.
    for (int key : {kv::platform::kKeyEscape, kv::platform::kKeyReturn}) {
      LoginWindow().KeyDown(key);
      PopupWindow().KeyDown(key);
    }
    EXPECT_TRUE(services_.questions.empty());
    EXPECT_FALSE(dialog_.Ended());
    EXPECT_TRUE(PopupWindow().IsVisible());
  });
  EXPECT_TRUE(dialog_.GetGameUrl().empty());
}

TEST_F(LoginDialogTest, TheFirstGamePageAddressEndsTheDialogAndIsKept) {
  const std::string game = "http://127.0.0.1:1/game/play?play_gamecode=first&server=1";
  const int result = Run([&] {
    FakeWebView& page = Page();
    page.PageLoads(kv::res::LoadString(kv::res::IDS_LOGIN_URL));
    ASSERT_TRUE(kv::test::WaitForPageRevealed(gui_));
    // PageNavigates returns whether the dialog cancelled the navigation. A plain login step passes
    // through, and so does an address whose marker is in capitals, so the play_gamecode match is
    // case-sensitive.
    EXPECT_FALSE(page.PageNavigates("http://127.0.0.1:1/login/lorvik/check"));
    EXPECT_FALSE(page.PageNavigates("http://127.0.0.1:1/game/play?PLAY_GAMECODE=caps"));
    EXPECT_FALSE(dialog_.Ended()) << "no marker, no hand-over";
    EXPECT_TRUE(dialog_.GetGameUrl().empty());

    // The first address holding the marker is cancelled, ends the dialog and is stored. A later
    // one is still cancelled, but it does not replace the stored address.
    EXPECT_TRUE(page.PageNavigates(game));
    EXPECT_TRUE(dialog_.Ended());
    EXPECT_EQ(dialog_.GetGameUrl(), game);
    // Another report before the loop has returned changes nothing.
    EXPECT_TRUE(page.PageNavigates("http://127.0.0.1:1/frame?play_gamecode=second"));
    EXPECT_EQ(dialog_.GetGameUrl(), game);
  });
  // After a game address DoModal returns 0, every login window and web view is destroyed, and the
  // update check started by the page load has run once.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dialog_.GetGameUrl(), game);
  EXPECT_TRUE(gui_.Windows().empty()) << "the login windows are gone";
  EXPECT_TRUE(gui_.WebViews().empty());
  EXPECT_EQ(services_.updateChecks.load(), 1);
}

TEST_F(LoginDialogTest, NoAddressWhenTheDialogNeverEnded) {
  // With an empty script no navigation happens, so nothing ends the dialog and the address stays
  // empty.
  Run([] {});
  EXPECT_FALSE(dialog_.Ended());
  EXPECT_EQ(dialog_.GetGameUrl(), "");
}

TEST(LoginDialogStepTest, YieldsTheAddressTheDialogSettledOn) {
  FakeGui gui;
  kv::test::RecordedLoginServices services;
  // LoginDialogStep wraps a whole login run: Run returns the game address and leaves no windows
  // behind.
  kv::login::LoginDialogStep step(gui, services.Make());
  const std::string game = "http://127.0.0.1:1/game/play?play_gamecode=abc";
  gui.mainLoopScript = [&] {
    gui.WebViews().at(0)->PageLoads("http://127.0.0.1:1/login/lorvik/gy");
    ASSERT_TRUE(kv::test::WaitForPageRevealed(gui));
    gui.WebViews().at(0)->PageNavigates(game);
  };
  EXPECT_EQ(step.Run(), game);
  EXPECT_TRUE(gui.Windows().empty());

  // The same step is run a second time with no navigation, and the first run's address does not
  // carry over.
  gui.mainLoopScript = [] {};
  EXPECT_EQ(step.Run(), "") << "a login that never ends yields no address";
}

}  // namespace
