/*
 * Tests a CMyHtmlView built on a FakeGui. The fixture makes a 1000×700 parent window, creates the
 * view as a child control with a trace sink that appends each line to traces_, and keeps the fake
 * web view that creation produced as page_. Each test drives page-side events through page_
 * (clicks, loads, failures, a web process ending) and view-side calls through view_. It then
 * checks the navigations, reloads, placement and trace lines that result. Click tracing is only
 * connected after a main document completes, and the recovery fixture starts from a navigated game
 * page to test error pages and crashes.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "browser/MyHtmlView.h"
#include "tests/fake/FakeGui.h"

namespace {

using kv::browser::CMyHtmlView;
using kv::browser::SDocEvtHandler;
using kv::fake::FakeGui;
using kv::fake::FakeWebView;
using kv::platform::MouseButton;

class HtmlViewTest : public ::testing::Test {
 protected:
  // The fixture constructor runs before every TEST_F body, so each test starts with a freshly
  // created, unplaced view and no traces.
  HtmlViewTest() {
    kv::platform::WindowOptions options;
    options.rect = {0, 0, 1000, 700};
    parent_ = gui_.MakeWindow(options, parentEvents_);
    // The sink captures this, so traces_ must outlive view_.
    view_ = std::make_unique<CMyHtmlView>(
        gui_, [this](std::string_view line) { traces_.emplace_back(line); });
    // The zero rectangle leaves the page collapsed until the owner calls MoveWindow.
    EXPECT_TRUE(view_->Create("MyWebBrowser", {0, 0, 0, 0}, *parent_, CMyHtmlView::kControlId));
    // This relies on Create having made exactly one new web view. The pointer is not owned here:
    // gui_ keeps the object.
    page_ = gui_.WebViews().back();
  }

  // Members are destroyed in reverse order of declaration. The view therefore goes before traces_,
  // the parent window and gui_, and nothing it uses dies first.
  FakeGui gui_;
  kv::platform::WindowEvents parentEvents_;
  std::unique_ptr<kv::platform::Window> parent_;
  std::vector<std::string> traces_;
  std::unique_ptr<CMyHtmlView> view_;
  FakeWebView* page_ = nullptr;
};

TEST_F(HtmlViewTest, CreatedCollapsedAndPlacedByItsOwner) {
  EXPECT_EQ(view_->GetWindowName(), "MyWebBrowser");
  // This is the value of CMyHtmlView::kControlId.
  EXPECT_EQ(view_->GetDlgCtrlID(), 10000);
  EXPECT_TRUE(page_->Options().reportClicks);
  EXPECT_TRUE(page_->Placement().IsEmpty());
  view_->Navigate("http://127.0.0.1:1/game");
  // The last argument is the repaint flag. Placement is checked only through what the page was
  // given.
  view_->MoveWindow(0, 30, 1000, 670, false);
  EXPECT_EQ(page_->Navigations(), (std::vector<std::string>{"http://127.0.0.1:1/game"}));
  EXPECT_EQ(page_->Placement(), (kv::platform::Rect{0, 30, 1000, 670}));
  view_->Refresh();
  // A reload through m_pBrowserApp and one through Refresh both reach the same page, hence the
  // count of 2.
  view_->m_pBrowserApp->Reload();
  EXPECT_EQ(page_->Reloads(), 2);
}

TEST_F(HtmlViewTest, RightButtonPressesNeverReachThePage) {
  struct Case {
    MouseButton button;
    bool doubleClick;
    bool dropped;
    const char* name;
  };
  // Right presses are dropped whether single or double. Left and middle presses pass to the page.
  for (const Case& c : {Case{MouseButton::kRight, false, true, "right press"},
                        Case{MouseButton::kRight, true, true, "right double click"},
                        Case{MouseButton::kLeft, false, false, "left press"},
                        Case{MouseButton::kLeft, true, false, "left double click"},
                        Case{MouseButton::kMiddle, false, false, "middle press"}}) {
    // PageMouseDown returns true when the view swallowed the press.
    EXPECT_EQ(page_->PageMouseDown(c.button, c.doubleClick), c.dropped) << c.name;
  }
  EXPECT_TRUE(page_->PageContextMenu()) << "no context menu";
}

TEST_F(HtmlViewTest, EveryNavigationProceeds) {
  for (const char* url : {"http://127.0.0.1:1/a", "http://127.0.0.1:1/play_gamecode?x=1",
                          "http://127.0.0.1:9/unreachable", "about:blank"}) {
    // PageNavigates returns true when the navigation was cancelled. Even an unreachable port and
    // about:blank must proceed.
    EXPECT_FALSE(page_->PageNavigates(url)) << url;
  }
}

TEST_F(HtmlViewTest, LinkClicksAreTracedOnceAfterTheDocumentCompleted) {
  // This click comes before any completed document, so no handler is connected yet and nothing is
  // traced.
  page_->PageClick("early.html", true);
  EXPECT_TRUE(traces_.empty()) << "not connected before the first completed document";

  page_->PageLoads("http://127.0.0.1:1/");
  page_->FrameLoads("http://127.0.0.1:1/frame.html");
  // The reload and the repeated frame loads must not connect a second handler. Each click below
  // expects exactly one line.
  page_->PageLoads("http://127.0.0.1:1/");  // a reload
  page_->FrameLoads("http://127.0.0.1:1/frame.html");
  EXPECT_NE(view_->ConnectionCookie(), 0u);

  struct Case {
    const char* name;
    std::string href;
    bool insideLink;
    bool mainFrame;
    std::vector<std::string> lines;
  };
  // A click inside a link is traced even with an empty href. A click outside links, or in a
  // frame's document, gives nothing.
  const Case cases[] = {
      {"link", "next.html", true, true, {"单击事件:next.html\r\n"}},
      {"link without href", "", true, true, {"单击事件:\r\n"}},
      {"outside any link", "", false, true, {}},
      {"inside a frame's document", "in-frame.html", true, false, {}},
  };
  for (const Case& c : cases) {
    // The traces are cleared per case, so each case is compared on its own lines alone.
    traces_.clear();
    page_->PageClick(c.href, c.insideLink, c.mainFrame);
    EXPECT_EQ(traces_, c.lines) << c.name;
  }

  // A new document that has not completed yet is not connected.
  traces_.clear();
  // A new top-level navigation drops the connection. Clicks stay silent until OnDocumentComplete
  // reports the main document (true) as done.
  page_->PageNavigates("http://127.0.0.1:1/other");
  view_->OnNavigateComplete("http://127.0.0.1:1/other");
  page_->PageClick("x.html", true);
  EXPECT_TRUE(traces_.empty());
  view_->OnDocumentComplete("http://127.0.0.1:1/other", true);
  page_->PageClick("x.html", true);
  EXPECT_EQ(traces_, (std::vector<std::string>{"单击事件:x.html\r\n"}));
}

// On its own, the handler writes the prefix, the href and CRLF only when the click was inside a
// link.
TEST(DocEvtHandler, WritesOnlyLinkClicks) {
  std::vector<std::string> lines;
  SDocEvtHandler sink([&](std::string_view line) { lines.emplace_back(line); });
  sink.OnClick("a.html", true);
  sink.OnClick("", false);
  sink.OnClick("", true);
  EXPECT_EQ(lines, (std::vector<std::string>{"单击事件:a.html\r\n", "单击事件:\r\n"}));
}

// The view of a page that cannot be loaded or whose web process ends.
class HtmlViewRecoveryTest : public HtmlViewTest {
 protected:
  static constexpr char kGameUrl[] = "http://127.0.0.1:8610/play_gamecode?x=1";

  HtmlViewRecoveryTest() {
    // The view is placed before navigating, so the test below can check that an error page keeps
    // this placement.
    view_->MoveWindow(0, 30, 1000, 670);
    view_->Navigate(kGameUrl);
  }
};

// Before any failure, Refresh reloads (count 1). After the 502 error page is shown, Refresh
// navigates to kGameUrl again instead, leaving the reload count at 1 and adding a second
// navigation. Once the page loads, clicks are traced and Refresh reloads again (count 2).
TEST_F(HtmlViewRecoveryTest, RefreshOnTheErrorPageTriesThePageInsteadOfReloadingIt) {
  view_->Refresh();
  EXPECT_EQ(page_->Reloads(), 1);
  page_->PageFails({.url = kGameUrl,
                    .kind = kv::platform::LoadFailureKind::kHttpStatus,
                    .httpStatus = 502,
                    .detail = "engine says no"});
  ASSERT_TRUE(page_->ShowsErrorPage());
  EXPECT_NE(page_->ErrorPages().back().html.find("HTTP 502"), std::string::npos);
  view_->Refresh();
  EXPECT_EQ(page_->Reloads(), 1);
  EXPECT_EQ(page_->Navigations(), (std::vector<std::string>{kGameUrl, kGameUrl}));
  EXPECT_EQ(page_->Placement(), (kv::platform::Rect{0, 30, 1000, 670}));

  page_->PageLoads(kGameUrl);
  page_->PageClick("/news", true);
  EXPECT_EQ(traces_, (std::vector<std::string>{"单击事件:/news\r\n"}));
  view_->Refresh();
  EXPECT_EQ(page_->Reloads(), 2);
}

// When the web process crashes after a successful load, the page is reloaded once without any call
// from the test.
TEST_F(HtmlViewRecoveryTest, AKilledProcessReloadsThePage) {
  page_->PageLoads(kGameUrl);
  page_->WebProcessEnds(kv::platform::WebProcessEnd::kCrashed);
  EXPECT_EQ(page_->Reloads(), 1);
}

}  // namespace
