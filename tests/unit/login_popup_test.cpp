/*
 * Checks the login pop-up: its colour-keyed, nearly opaque window and its two buttons, the tiled
 * background, and how the embedded login page is collapsed and revealed around the update check. A
 * pure table test covers ClassifyLoginPopupKey under each modifier mix. A window test checks the
 * same outcomes through key presses before and after the page is shown. The last test writes
 * settings files at the program's settings path and checks the four saved login values the dialog
 * reads and decodes when the pop-up opens.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Paths.h"
#include "app/Settings.h"
#include "login/LoginKeys.h"
#include "login/LorvikLogin.h"
#include "login/SavedAccount.h"
#include "platform/Keys.h"
#include "res/Resources.h"
#include "res/StringIds.h"
#include "tests/fake/FakeGui.h"
#include "tests/support/LoginFixtures.h"

namespace {

using kv::fake::FakeGui;
using kv::fake::FakeWebView;
using kv::fake::FakeWindow;
using kv::fake::PaintOp;
using kv::login::ClassifyLoginPopupKey;
using kv::login::CLoginPopupDlg;
using kv::login::CLorvikLogin;
using kv::login::LoginKeyAction;
using kv::platform::Rect;
using namespace kv::platform;  // key codes

class LoginPopupTest : public ::testing::Test {
 protected:
  // dialog_ is built from gui_ and services_, which are declared before it; the script set by Run
  // executes inside DoModal's loop.
  LoginPopupTest() : dialog_(gui_, services_.Make()) {}

  void Run(std::function<void()> whileRunning) {
    gui_.mainLoopScript = std::move(whileRunning);
    dialog_.DoModal();
  }
  CLoginPopupDlg& Popup() { return *dialog_.Popup(); }
  FakeWindow& PopupWindow() { return *gui_.FindWindow(Popup().NativeWindow()->Handle()); }
  FakeWebView& Page() { return *gui_.WebViews().at(0); }

  FakeGui gui_;
  kv::test::RecordedLoginServices services_;
  CLorvikLogin dialog_;
};

TEST_F(LoginPopupTest, SeeThroughGreenNearlyOpaqueWithItsButtons) {
  Run([&] {
    FakeWindow& popup = PopupWindow();
    EXPECT_EQ(popup.ClientSize(), (Size{714, 488}));
    // Pure green is the colour key, so green pixels show through, and an opacity of 250 leaves the
    // rest nearly opaque; the pop-up has no taskbar entry of its own.
    ASSERT_TRUE(popup.ColorKey().has_value());
    EXPECT_EQ(popup.ColorKey()->argb, 0xFF00FF00u);
    EXPECT_EQ(popup.Opacity(), 250);
    EXPECT_FALSE(popup.TaskbarEntry());

    struct Button {
      const kv::ui::CTouchButton& button;
      int id;
      Rect place;
      const char* name;
    };
    // Both buttons are 35 by 36. Close sits flush with the right edge one pixel down (679 + 35 =
    // 714), and minimise sits directly left of it (644 + 35 = 679) and four pixels lower.
    for (const Button& b :
         {Button{Popup().CloseButton(), CLoginPopupDlg::IDC_BTN_CLOSE, {679, 1, 35, 36}, "close"},
          Button{Popup().MinimizeButton(),
                 CLoginPopupDlg::IDC_BTN_MINIMIZE,
                 {644, 5, 35, 36},
                 "minimise"}}) {
      ASSERT_NE(b.button.GetWindow(), nullptr) << b.name;
      EXPECT_EQ(b.button.GetId(), b.id) << b.name;
      EXPECT_EQ(b.button.GetWindow()->Geometry(), b.place) << b.name;
      EXPECT_TRUE(b.button.GetWindow()->IsVisible()) << b.name;
    }
  });
}

TEST_F(LoginPopupTest, BackgroundIsBitmap318TiledFromTheCorner) {
  Run([&] {
    // Exactly one texture fill covers the whole 714 by 488 client from the origin, using an image
    // of that same size.
    const auto textures = PopupWindow().Paint().OpsOf(PaintOp::Kind::kTexture);
    ASSERT_EQ(textures.size(), 1u);
    ASSERT_NE(textures[0].image, nullptr);
    EXPECT_EQ(textures[0].image->GetSize(), (Size{714, 488}));
    EXPECT_EQ(textures[0].area, (Rect{0, 0, 714, 488}));
    EXPECT_EQ(textures[0].at, (Point{0, 0}));
  });
}

TEST_F(LoginPopupTest, LoginPageLoadsCollapsedAndIsPlacedBelowTheBand) {
  Run([&] {
    ASSERT_EQ(gui_.WebViews().size(), 1u);
    FakeWebView& page = Page();
    EXPECT_EQ(&page.Host(), &PopupWindow());
    EXPECT_EQ(page.Navigations(),
              (std::vector<std::string>{kv::res::LoadString(kv::res::IDS_LOGIN_URL)}));
    // The page is first placed over the whole client, then collapsed to an empty rectangle right
    // after navigating. The place it gets later is kept in m_rcPlacement: 47 pixels down, 686 by
    // 437. That leaves 28 pixels on the right (714 - 686) and 4 at the bottom (488 - 47 - 437).
    EXPECT_EQ(page.Placements().front(), (Rect{0, 0, 714, 488})) << "activated over the client";
    EXPECT_TRUE(page.Placement().IsEmpty()) << "collapsed right after navigating";
    EXPECT_EQ(Popup().WebForm()->m_rcPlacement, (Rect{0, 47, 686, 437}));
    // No update check runs before the first page load. The load starts one, and the page stays
    // collapsed until the check ends, then takes the kept rectangle.
    EXPECT_EQ(services_.updateChecks.load(), 0);

    page.PageLoads(kv::res::LoadString(kv::res::IDS_LOGIN_URL));
    EXPECT_TRUE(page.Placement().IsEmpty()) << "collapsed until the check has ended";
    ASSERT_TRUE(kv::test::WaitForPageRevealed(gui_));
    EXPECT_EQ(services_.updateChecks.load(), 1);
    EXPECT_EQ(page.Placement(), (Rect{0, 47, 686, 437}));
  });
}

// In every row, Ctrl with Shift classifies like Ctrl alone, and Shift with Alt like no modifier.
// Return is always delivered as it is, Tab always forwarded, and Space and Escape always
// discarded. Only A, C, V and X turn into forwarding when Ctrl is held.
TEST(LoginKeysTest, KeyTableWithAndWithoutCtrl) {
  struct Case {
    int key;
    LoginKeyAction plain;
    LoginKeyAction withCtrl;
    const char* name;
  } const cases[] = {
      {kKeyReturn, LoginKeyAction::kDeliverAsIs, LoginKeyAction::kDeliverAsIs, "Enter"},
      {kKeyTab, LoginKeyAction::kForwardToPage, LoginKeyAction::kForwardToPage, "Tab"},
      {'A', LoginKeyAction::kDefault, LoginKeyAction::kForwardToPage, "A"},
      {'C', LoginKeyAction::kDefault, LoginKeyAction::kForwardToPage, "C"},
      {'V', LoginKeyAction::kDefault, LoginKeyAction::kForwardToPage, "V"},
      {'X', LoginKeyAction::kDefault, LoginKeyAction::kForwardToPage, "X"},
      {'B', LoginKeyAction::kDefault, LoginKeyAction::kDefault, "B"},
      {'Z', LoginKeyAction::kDefault, LoginKeyAction::kDefault, "Z"},
      {kKeySpace, LoginKeyAction::kDiscard, LoginKeyAction::kDiscard, "Space"},
      {kKeyEscape, LoginKeyAction::kDiscard, LoginKeyAction::kDiscard, "Escape"},
      {kKeyBack, LoginKeyAction::kDefault, LoginKeyAction::kDefault, "Backspace"},
      {kKeyF5, LoginKeyAction::kDefault, LoginKeyAction::kDefault, "F5"},
      {'1', LoginKeyAction::kDefault, LoginKeyAction::kDefault, "1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyLoginPopupKey(c.key, 0), c.plain) << c.name;
    EXPECT_EQ(ClassifyLoginPopupKey(c.key, kModCtrl), c.withCtrl) << "Ctrl+" << c.name;
    EXPECT_EQ(ClassifyLoginPopupKey(c.key, kModCtrl | kModShift), c.withCtrl)
        << "Ctrl+Shift+" << c.name;
    EXPECT_EQ(ClassifyLoginPopupKey(c.key, kModShift | kModAlt), c.plain) << "Shift+Alt+" << c.name;
  }
}

// consumed is KeyDown's return, true here only for the discarded keys; focusesPage marks the Ctrl
// shortcuts that must move focus into a shown page.
TEST_F(LoginPopupTest, KeysReachThePageOrAreDroppedAsTheTableSays) {
  struct Case {
    int key;
    int modifiers;
    bool consumed;
    bool focusesPage;  // once the page is shown
    const char* name;
  } const cases[] = {
      {kKeyReturn, 0, false, false, "Enter goes to the page as it is"},
      {kKeyTab, 0, false, false, "Tab: the focus chain takes it into the page"},
      {'A', kModCtrl, false, true, "Ctrl+A"},
      {'C', kModCtrl, false, true, "Ctrl+C"},
      {'V', kModCtrl, false, true, "Ctrl+V"},
      {'X', kModCtrl, false, true, "Ctrl+X"},
      {'A', 0, false, false, "A"},
      {'X', kModShift, false, false, "Shift+X"},
      {kKeySpace, 0, true, false, "Space"},
      {kKeySpace, kModCtrl, true, false, "Ctrl+Space"},
      {kKeyEscape, 0, true, false, "Escape"},
      {'Q', kModCtrl, false, false, "Ctrl+Q"},
  };
  Run([&] {
    FakeWebView& page = Page();
    // Each key is pressed twice. While the page is collapsed no key requests focus; once it is
    // revealed, only the Ctrl+A, C, V and X rows request it, once each. The consumed result is the
    // same both times.
    for (bool shown : {false, true}) {
      if (shown) {
        page.PageLoads(kv::res::LoadString(kv::res::IDS_LOGIN_URL));
        ASSERT_TRUE(kv::test::WaitForPageRevealed(gui_));
      }
      for (const Case& c : cases) {
        const int focusBefore = page.FocusRequests();
        EXPECT_EQ(PopupWindow().KeyDown(c.key, c.modifiers), c.consumed)
            << c.name << (shown ? " (page shown)" : " (page hidden)");
        EXPECT_EQ(page.FocusRequests() - focusBefore, shown && c.focusesPage ? 1 : 0)
            << c.name << (shown ? " (page shown)" : " (page hidden)");
      }
    }
    // No key in the table, Escape included, asks the exit question or ends the dialog.
    EXPECT_TRUE(services_.questions.empty());
    EXPECT_FALSE(dialog_.Ended());
  });
}

// The settings file of the sandboxed program folder, removed again afterwards.
class ScopedSettingsFile {
 public:
  // Binary mode keeps the \r\n line ends exactly as the cases spell them, and the parent folder is
  // created first so the write has somewhere to go.
  explicit ScopedSettingsFile(const std::string& text) : path_(kv::app::GetSettingsPath()) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    std::ofstream(path_, std::ios::binary) << text;
  }
  // Removal on destruction keeps one case's file from being read by the next; copying is deleted
  // so the file is removed only once.
  ~ScopedSettingsFile() { std::filesystem::remove(path_); }
  ScopedSettingsFile(const ScopedSettingsFile&) = delete;
  ScopedSettingsFile& operator=(const ScopedSettingsFile&) = delete;

 private:
  std::string path_;
};

TEST(LoginSavedValuesTest, ReadAndDecodedWhenThePopupOpens) {
  // A null file means no settings file. Without a file or key, account and password are empty,
  // remember is 1 and auto-login 0. Encoded values are decoded with whitespace and stray
  // characters skipped, so *a29y* yields kor. Section and key names match in any letter case. A
  // flag is on unless its value is exactly 0, so no, 00 and an empty value all count as on.
  struct Case {
    const char* name;
    const char* file;  // null: no settings file
    const char* account;
    const char* password;
    const char* remember;
    const char* autoLogin;
  } const cases[] = {
      {"no file", nullptr, "", "", "1", "0"},
      {"shipped defaults", "[Info]\r\ncode=\r\npwd=\r\nrem=1\r\n[Setting]\r\nautologin=0\r\n", "",
       "", "1", "0"},
      {"saved account", "[Info]\r\ncode=cGxheWVyMQ==\r\npwd=a29ydmFuZTEyMw==\r\nrem=0\r\n",
       "player1", "korvane123", "0", "0"},
      {"padding and stray characters skipped", "[Info]\r\ncode=cGxh eWVy\tMQ\r\npwd=*a29y*\r\n",
       "player1", "kor", "1", "0"},
      {"non-ASCII account", "[Info]\r\ncode=546p5a62\r\n", "玩家", "", "1", "0"},
      {"flags other than exactly 0 are on", "[Info]\r\nrem=no\r\n[Setting]\r\nautologin=00\r\n", "",
       "", "1", "1"},
      {"empty flags are on", "[info]\r\nREM=\r\n[SETTING]\r\nAutoLogin=\r\n", "", "", "1", "1"},
      {"auto-login off exactly", "[Setting]\r\nautologin=0\r\n", "", "", "1", "0"},
      {"auto-login on", "[Setting]\r\nautologin=1\r\n", "", "", "1", "1"},
  };
  for (const Case& c : cases) {
    // The four saved values are process-wide, so they are cleared before each case to show that
    // this run filled them in.
    kv::login::g_strSavedAccount.clear();
    kv::login::g_strSavedPassword.clear();
    kv::login::g_strSavedRemember.clear();
    kv::login::g_strSavedAutoLogin.clear();
    // The optional holds a file only for cases that name one, and removes it at the end of the
    // iteration, after the dialog has read it.
    std::optional<ScopedSettingsFile> file;
    if (c.file != nullptr) {
      file.emplace(c.file);
    }
    FakeGui gui;
    kv::test::RecordedLoginServices services;
    CLorvikLogin dialog(gui, services.Make());
    // An empty script suffices because the values are read as the pop-up opens, not in response to
    // anything done in the loop.
    gui.mainLoopScript = [] {};
    dialog.DoModal();
    EXPECT_EQ(kv::login::g_strSavedAccount, c.account) << c.name;
    EXPECT_EQ(kv::login::g_strSavedPassword, c.password) << c.name;
    EXPECT_EQ(kv::login::g_strSavedRemember, c.remember) << c.name;
    EXPECT_EQ(kv::login::g_strSavedAutoLogin, c.autoLogin) << c.name;
  }
}

}  // namespace
