#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/ErrorPage.h"
#include "browser/PageRecovery.h"
#include "tests/fake/FakeGui.h"

namespace {

using kv::browser::PageRecovery;
using kv::fake::FakeGui;
using kv::fake::FakeWebView;
using kv::platform::LoadFailure;
using kv::platform::LoadFailureKind;
using kv::platform::WebProcessEnd;
using namespace std::chrono_literals;

constexpr char kGameUrl[] = "http://127.0.0.1:8610/play_gamecode?x=1";

LoadFailure Failure(const std::string& url, LoadFailureKind kind, int status = 0) {
  LoadFailure failure;
  failure.url = url;
  failure.kind = kind;
  failure.httpStatus = status;
  failure.detail = "engine says no";
  return failure;
}

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(PageRecoveryDelay, GrowsFromTwoSecondsAndStaysAtThirty) {
  const std::vector<std::pair<int, int>> cases = {{1, 2000},  {2, 4000},  {3, 8000},    {4, 16000},
                                                  {5, 30000}, {6, 30000}, {1000, 30000}};
  for (const auto& [failures, ms] : cases) {
    EXPECT_EQ(PageRecovery::RetryDelayMs(failures), ms) << failures << " failures";
  }
}

TEST(ErrorPageHost, NamesHostAndPortOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://127.0.0.1:8610/login/lorvik/gy", "127.0.0.1:8610"},
      {"https://player:secret@game.example.test/play?x=1", "game.example.test"},
      {"http://host?query", "host"},
      {"http://host#top", "host"},
      {"http://[::1]:8080/", "[::1]:8080"},
      {"about:blank", ""},
      {"", ""},
  };
  for (const auto& [url, host] : cases) {
    EXPECT_EQ(kv::browser::HostOfUrl(url), host) << url;
  }
}

TEST(ErrorPageHtml, SaysWhatFailedWhereInTheLaunchersWords) {
  struct Case {
    kv::browser::PageTrouble trouble;
    int status;
    const char* reason;
  };
  using kv::browser::PageTrouble;
  for (const Case& c :
       {Case{PageTrouble::kNoConnection, 0, "请检查网络连接"},
        Case{PageTrouble::kRefused, 0, "服务器拒绝了连接"},
        Case{PageTrouble::kNameNotResolved, 0, "找不到服务器的地址"},
        Case{PageTrouble::kTls, 0, "安全连接"}, Case{PageTrouble::kHttpStatus, 503, "HTTP 503"},
        Case{PageTrouble::kProcessCrashed, 0, "页面进程意外结束"},
        Case{PageTrouble::kProcessMemoryLimit, 0, "内存过多"}}) {
    kv::browser::ErrorPageContent content;
    content.trouble = c.trouble;
    content.httpStatus = c.status;
    content.url = "http://127.0.0.1:8610/login/lorvik/gy";
    const std::string html = kv::browser::BuildErrorPage(content);
    EXPECT_TRUE(Contains(html, c.reason)) << c.reason;
    EXPECT_TRUE(Contains(html, "服务器：127.0.0.1:8610")) << c.reason;
    EXPECT_TRUE(Contains(
        html, std::string("href=\"") + kv::platform::kErrorPageRetryAddress + "\">重试</a>"))
        << c.reason;
    EXPECT_TRUE(Contains(html, "data:image/png;base64,iVBORw0KGgo")) << "the skin's panel";
    EXPECT_FALSE(Contains(html, "自动重试")) << "no attempt of its own is planned";
  }
}

TEST(ErrorPageHtml, CountsDownToItsNextAttemptAndEscapesTheAddress) {
  kv::browser::ErrorPageContent content;
  content.url = "http://a<b>&\"c/x";
  content.retryInSeconds = 4;
  const std::string html = kv::browser::BuildErrorPage(content);
  EXPECT_TRUE(Contains(html, "<span id=\"seconds\">4</span> 秒后自动重试"));
  EXPECT_TRUE(Contains(html, "a&lt;b&gt;&amp;&quot;c"));
  EXPECT_FALSE(Contains(html, "a<b>"));
}

// PageRecovery on a recording view, with its own clock and log.
class PageRecoveryTest : public ::testing::Test, public kv::browser::RecoveringViewEvents {
 protected:
  PageRecoveryTest()
      : RecoveringViewEvents([this](std::string_view line) { log_.emplace_back(line); },
                             [this] { return now_; }) {
    kv::platform::WindowOptions options;
    options.rect = {0, 0, 1000, 700};
    window_ = gui_.MakeWindow(options, windowEvents_);
    webView_ = gui_.MakeWebView(*window_, *this, {});
    view_ = gui_.WebViews().back();
    Recovery().SetView(webView_.get());
    webView_->Navigate(kGameUrl);
  }

  FakeGui gui_;
  kv::platform::WindowEvents windowEvents_;
  std::unique_ptr<kv::platform::Window> window_;
  std::vector<std::string> log_;
  PageRecovery::TimePoint now_{};
  std::unique_ptr<kv::platform::WebView> webView_;
  FakeWebView* view_ = nullptr;
};

TEST_F(PageRecoveryTest, ASiteThatStaysAwayIsTriedWithGrowingPausesUntilItComesBack) {
  view_->PageLoads(kGameUrl);
  std::vector<int> pauses;
  for (int attempt = 0; attempt < 7; ++attempt) {
    view_->PageFails(Failure(kGameUrl, LoadFailureKind::kRefused));
    ASSERT_TRUE(view_->ShowsErrorPage());
    ASSERT_TRUE(view_->RecoveryTimer().has_value());
    pauses.push_back(*view_->RecoveryTimer());
    const std::size_t before = view_->Navigations().size();
    ASSERT_TRUE(view_->FireRecoveryTimer());
    ASSERT_EQ(view_->Navigations().size(), before + 1);
    EXPECT_EQ(view_->Navigations().back(), kGameUrl);
  }
  EXPECT_EQ(pauses, (std::vector<int>{2000, 4000, 8000, 16000, 30000, 30000, 30000}));
  EXPECT_EQ(view_->ErrorPages().back().url, kGameUrl);
  EXPECT_TRUE(Contains(view_->ErrorPages().back().html, "30</span>"));
  EXPECT_EQ(log_.size(), 1u) << "one line for the whole series";

  view_->PageLoads(kGameUrl);
  EXPECT_FALSE(Recovery().ShowsErrorPage());
  EXPECT_EQ(Recovery().Failures(), 0);
  EXPECT_FALSE(view_->RecoveryTimer().has_value());
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_TRUE(Contains(log_[1], "after 7 failed attempts"));

  // The next outage starts again at 2 s.
  view_->PageFails(Failure(kGameUrl, LoadFailureKind::kNoConnection));
  EXPECT_EQ(view_->RecoveryTimer(), 2000);
}

TEST_F(PageRecoveryTest, NetworkBackAndRetryTryAtOnceOnlyWhileThePageIsAway) {
  view_->NetworkComesBack();
  EXPECT_FALSE(Recovery().RetryNow());
  EXPECT_EQ(view_->Navigations().size(), 1u);

  view_->PageFails(Failure(kGameUrl, LoadFailureKind::kNameNotResolved));
  view_->NetworkComesBack();
  EXPECT_EQ(view_->Navigations().size(), 2u);
  EXPECT_FALSE(view_->RecoveryTimer().has_value()) << "the attempt replaces the planned one";

  view_->PageFails(Failure(kGameUrl, LoadFailureKind::kNameNotResolved));
  EXPECT_EQ(view_->RecoveryTimer(), 4000);
  EXPECT_TRUE(view_->ClickErrorPageRetry());
  EXPECT_EQ(view_->Navigations().size(), 3u);
  EXPECT_EQ(view_->Navigations().back(), kGameUrl);
  EXPECT_FALSE(view_->FireRecoveryTimer());
}

TEST_F(PageRecoveryTest, ThreeReloadsAMinuteThenTheErrorPageWaitsForRetry) {
  view_->PageLoads(kGameUrl);
  for (int i = 0; i < 3; ++i) {
    now_ += 10s;
    view_->WebProcessEnds(i == 1 ? WebProcessEnd::kMemoryLimit : WebProcessEnd::kCrashed);
    EXPECT_EQ(view_->Reloads(), i + 1);
    EXPECT_FALSE(view_->ShowsErrorPage());
  }
  now_ += 10s;
  view_->EngineForgetsAddress();
  view_->WebProcessEnds(WebProcessEnd::kCrashed);
  EXPECT_EQ(view_->Reloads(), 3);
  EXPECT_EQ(view_->ErrorPages().back().url, kGameUrl);
  EXPECT_TRUE(Contains(view_->ErrorPages().back().html, "服务器：127.0.0.1:8610"));
  ASSERT_TRUE(view_->ShowsErrorPage());
  EXPECT_TRUE(Contains(view_->ErrorPages().back().html, "页面进程意外结束"));
  EXPECT_FALSE(view_->RecoveryTimer().has_value()) << "no attempt of its own";
  EXPECT_FALSE(Contains(view_->ErrorPages().back().html, "自动重试"));

  ASSERT_EQ(log_.size(), 4u);
  EXPECT_TRUE(Contains(log_[0], "reason: crash"));
  EXPECT_TRUE(Contains(log_[1], "reason: memory limit"));
  EXPECT_TRUE(Contains(log_[2], "3 of 3"));
  EXPECT_TRUE(Contains(log_[3], "waiting for Retry"));
  EXPECT_TRUE(Contains(log_[3], kGameUrl));

  EXPECT_TRUE(view_->ClickErrorPageRetry());
  EXPECT_EQ(view_->Navigations().back(), kGameUrl);
  view_->PageLoads(kGameUrl);
  EXPECT_FALSE(Recovery().ShowsErrorPage());

  // A minute after the first reload the oldest one no longer counts.
  now_ += 31s;
  view_->WebProcessEnds(WebProcessEnd::kCrashed);
  EXPECT_EQ(view_->Reloads(), 4);
  EXPECT_FALSE(view_->ShowsErrorPage());
}

TEST_F(PageRecoveryTest, AProcessEndOnTheErrorPageTriesThePageAgain) {
  view_->PageFails(Failure(kGameUrl, LoadFailureKind::kRefused));
  view_->WebProcessEnds(WebProcessEnd::kCrashed);
  EXPECT_EQ(view_->Reloads(), 0) << "reloading would show the error page again";
  EXPECT_EQ(view_->Navigations().back(), kGameUrl);
  EXPECT_EQ(view_->Navigations().size(), 2u);
}

}  // namespace
