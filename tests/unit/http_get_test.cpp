// The HTTP layer against a real server on loopback: what the listener is told,
// in which order, and how transfers end.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/Http.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/HttpFailureTexts.h"
#include "tests/support/NoProxies.h"
#include "tests/support/ScriptedServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using kv::platform::HttpGet;
using kv::platform::HttpResult;
using kv::test::ScriptedServer;
using Kind = HttpResult::Kind;

// Records everything; stops where told to.
class RecordingListener final : public kv::platform::HttpListener {
 public:
  // When true, OnResponse returns false, which ends the transfer before any body is delivered.
  bool stopAtResponse = false;
  // npos means never stop. Otherwise OnBody returns false once the collected body reaches this
  // size; with 1, the first piece of any size stops it.
  std::size_t stopAfterBytes = std::string::npos;

  // Tests expect 1 even after redirections, so intermediate 3xx replies must not be reported.
  int responses = 0;
  long status = -1;
  std::optional<std::string> contentLength;
  std::string body;
  std::size_t largestPiece = 0;
  // This latches true if any body piece arrives while no response has been reported yet.
  bool bodyBeforeResponse = false;

  // An owned copy is stored. When the reply has no length, contentLength stays nullopt, which the
  // "no Content-Length" case checks.
  bool OnResponse(long s, std::optional<std::string_view> length) override {
    ++responses;
    status = s;
    if (length) {
      contentLength = std::string(*length);
    }
    return !stopAtResponse;
  }
  bool OnBody(std::string_view piece) override {
    bodyBeforeResponse = bodyBeforeResponse || responses == 0;
    body += piece;
    largestPiece = std::max(largestPiece, piece.size());
    // Returning false asks the transfer to stop. It happens on the piece that brings the body to
    // stopAfterBytes or beyond.
    return body.size() < stopAfterBytes;
  }
};

// noProxies_ is declared before server_, so proxy variables are cleared for the whole test,
// including while the server is built.
class HttpGetTest : public ::testing::Test {
 protected:
  // Every fixture request uses the same agent and a 5 s connect limit and sets no total limit.
  HttpResult Get(const std::string& url, RecordingListener& listener) {
    kv::platform::HttpGetOptions options;
    options.agent = "kv-agent";
    options.connectTimeout = std::chrono::milliseconds(5000);
    return HttpGet(url, options, listener);
  }
  kv::test::NoProxies noProxies_;
  ScriptedServer server_;
};

TEST_F(HttpGetTest, ReportsTheFinalResponseOnceThenItsBody) {
  // 1024 × 1024 + 7 = 1048583, the same count as the "large body" route and its expected
  // Content-Length.
  const std::string body(1024 * 1024 + 7, 'x');
  struct Case {
    const char* name;
    const char* routes;
    long status;
    std::optional<std::string> contentLength;
    std::string body;
  };
  // The redirection case goes 302 to an absolute {base}/s, then 301 to a relative /t, and only the
  // final 203 is reported. The short, cut and overlong bodies all still count as complete.
  const Case cases[] = {
      {"plain reply", R"({"/r": {"body": "hello"}})", 200, "5", "hello"},
      {"no Content-Length", R"({"/r": {"body": "hello", "content_length": null}})", 200,
       std::nullopt, "hello"},
      {"body shorter than announced", R"({"/r": {"body": "hello", "content_length": 9}})", 200, "9",
       "hello"},
      {"closed mid-body", R"({"/r": {"body": "hello world", "close_after": 4}})", 200, "11",
       "hell"},
      {"body longer than announced", R"({"/r": {"body": "hello world", "content_length": 5}})", 200,
       "5", "hello world"},
      {"error status with body", R"({"/r": {"status": 404, "body": "gone"}})", 404, "4", "gone"},
      {"redirections followed",
       R"({"/r": {"status": 302, "headers": {"Location": "{base}/s"}, "body": "moved"},
           "/s": {"status": 301, "headers": {"Location": "/t"}},
           "/t": {"status": 203, "body": "there"}})",
       203, "5", "there"},
      {"3xx without Location is final", R"({"/r": {"status": 300, "body": "choose"}})", 300, "6",
       "choose"},
      {"large body", R"({"/r": {"fill": {"text": "x", "count": 1048583}}})", 200, "1048583", body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.SetRoutes(c.routes);
    RecordingListener listener;
    const HttpResult result = Get(server_.BaseUrl() + "/r", listener);
    // kComplete is expected even when the body is shorter than announced or the connection closes
    // mid-body; only the delivered bytes differ.
    EXPECT_EQ(result.kind, Kind::kComplete) << result.failure;
    EXPECT_EQ(listener.responses, 1);
    EXPECT_FALSE(listener.bodyBeforeResponse);
    EXPECT_EQ(listener.status, c.status);
    EXPECT_EQ(listener.contentLength, c.contentLength);
    EXPECT_EQ(listener.body, c.body);
    // Whatever the body size, no single OnBody piece may exceed kHttpPieceSize.
    EXPECT_LE(listener.largestPiece, kv::platform::kHttpPieceSize);
  }
}

// A machine's proxy settings would take the requests meant for the loopback
// servers; the fixtures of the loopback tests remove them.
TEST_F(HttpGetTest, LoopbackTestsAreKeptFromAMachinesProxy) {
  server_.SetRoutes(R"({"/r": {"body": "direct"}})");
  // UnusedPort gives a loopback port nobody listens on, so any request sent through this proxy
  // fails.
  const std::string deadProxy = "http://127.0.0.1:" + std::to_string(ScriptedServer::UnusedPort());
  kv::test::EnvOverride http("http_proxy", deadProxy.c_str());
  kv::test::EnvOverride all("ALL_PROXY", deadProxy.c_str());
  {
    RecordingListener listener;
    // A failure here shows that the proxy variables really redirect requests. Without it, the
    // direct success below would prove nothing.
    EXPECT_EQ(Get(server_.BaseUrl() + "/r", listener).kind, Kind::kFailed)
        << "the proxy variables were not honoured";
  }
  // It is created after the two EnvOverrides, so it clears the dead proxy, and it is destroyed
  // first at the end of the test.
  kv::test::NoProxies noProxies;
  RecordingListener listener;
  EXPECT_EQ(Get(server_.BaseUrl() + "/r", listener).kind, Kind::kComplete);
  EXPECT_EQ(listener.body, "direct");
}

TEST_F(HttpGetTest, SendsTheAgentAndTheTargetUnchanged) {
  server_.SetRoutes(R"({"/q.php": {"body": "0"}})");
  RecordingListener listener;
  // The query, with its & and dots, must reach the server exactly as written.
  Get(server_.BaseUrl() + "/q.php?p=a&g=b&v=1.0.0.0", listener);
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/q.php?p=a&g=b&v=1.0.0.0");
  EXPECT_EQ(requests[0].userAgent, "kv-agent");
}

TEST_F(HttpGetTest, ListenerStopsTheTransfer) {
  // 4,000,000 bytes cannot arrive in one piece, so a stop request really cuts the transfer short.
  server_.SetRoutes(R"({"/r": {"fill": {"text": "y", "count": 4000000}}})");
  RecordingListener atResponse;
  atResponse.stopAtResponse = true;
  EXPECT_EQ(Get(server_.BaseUrl() + "/r", atResponse).kind, Kind::kStopped);
  EXPECT_EQ(atResponse.responses, 1);
  EXPECT_EQ(atResponse.body, "");

  RecordingListener inBody;
  inBody.stopAfterBytes = 1;
  EXPECT_EQ(Get(server_.BaseUrl() + "/r", inBody).kind, Kind::kStopped);
  // With stopAfterBytes = 1, the first piece already stops it, so at most one piece is kept.
  EXPECT_LE(inBody.body.size(), kv::platform::kHttpPieceSize);
}

TEST_F(HttpGetTest, FailuresCarryTheLibraryText) {
  const int refusedPort = ScriptedServer::UnusedPort();
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort);
  // /reset sends 1000 bytes of a longer fill and then resets. /to-file redirects to a file: URL,
  // and /loop redirects to itself.
  server_.SetRoutes(R"({"/reset": {"fill": {"text": "z", "count": 300000}, "reset_after": 1000},
                       "/to-file": {"status": 302, "headers": {"Location": "file:///etc/passwd"}},
                       "/loop": {"status": 302, "headers": {"Location": "/loop"}}})");
  struct Case {
    const char* name;
    std::string url;
    bool responds;        // whether a response was seen before the failure
    std::string failure;  // libcurl's text, as a regular expression
  };
  // Only the reset case got a response before failing. Refused connections, rejected schemes and
  // redirect failures end before any response is reported.
  const Case cases[] = {
      {"connection refused", refused + "/r", false, kv::test::ConnectionRefusedText(refusedPort)},
      {"reset mid-body", server_.BaseUrl() + "/reset", true, kv::test::kConnectionResetText},
      {"redirection to a file", server_.BaseUrl() + "/to-file", false,
       R"(Protocol "file" not supported or disabled in libcurl)"},
      {"endless redirection", server_.BaseUrl() + "/loop", false,
       R"(Maximum \(10\) redirects followed)"},
      {"no scheme", "123456", false, kv::test::kBadSchemeText},
      {"leading blanks", "  " + server_.BaseUrl() + "/r", false, kv::test::kBadSchemeText},
      {"other scheme", "ftp://127.0.0.1/x", false,
       R"(Protocol "ftp" not supported or disabled in libcurl)"},
      {"empty", "", false, kv::test::kBadSchemeText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingListener listener;
    const HttpResult result = Get(c.url, listener);
    EXPECT_EQ(result.kind, Kind::kFailed);
    EXPECT_TRUE(std::regex_match(result.failure, std::regex(c.failure)))
        << "'" << result.failure << "' does not match '" << c.failure << "'";
    EXPECT_EQ(listener.responses, c.responds ? 1 : 0);
  }
  // Only the scripted routes were asked for: no guessed host, no file.
  for (const auto& request : server_.Requests()) {
    EXPECT_TRUE(request.target == "/reset" || request.target == "/to-file" ||
                request.target == "/loop")
        << request.target;
  }
}

// Through a proxy, an https address is reached by a tunnel: the proxy's reply
// to CONNECT belongs to the tunnel, not to the server, and is never reported.
TEST_F(HttpGetTest, TunnelReplyOfAProxyIsNoResponse) {
  // host:port with nobody listening there. Only the proxy (server_) ever answers.
  const std::string target = "127.0.0.1:" + std::to_string(ScriptedServer::UnusedPort());
  struct Case {
    const char* name;
    const char* reply;  // the proxy's reply to CONNECT; it closes the connection after it
  };
  const Case cases[] = {
      {"tunnel opened, then closed", R"({"status": 200, "headers": {"Proxy-Agent": "test"}})"},
      {"tunnel opened without Content-Length, then closed",
       R"({"status": 200, "content_length": null})"},
      {"tunnel refused", R"({"status": 403, "body": "not here"})"},
  };
  // Both no_proxy spellings are removed, so the loopback target is not exempted and must go
  // through https_proxy.
  kv::test::EnvOverride noProxyLower("no_proxy", nullptr);
  kv::test::EnvOverride noProxyUpper("NO_PROXY", nullptr);
  kv::test::EnvOverride proxy("https_proxy", server_.BaseUrl().c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.SetRoutes(R"({")" + target + R"(": )" + c.reply + "}");
    // The request count is taken first, so exactly one new request, the CONNECT, can be checked
    // per case.
    const std::size_t asked = server_.Requests().size();
    RecordingListener listener;
    const HttpResult result = Get("https://" + target + "/r", listener);
    EXPECT_EQ(result.kind, Kind::kFailed);
    EXPECT_FALSE(result.failure.empty());
    EXPECT_EQ(listener.responses, 0) << "status " << listener.status;
    EXPECT_EQ(listener.body, "");
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), asked + 1) << "the proxy was not asked";
    // A CONNECT request names host:port, not a path.
    EXPECT_EQ(requests.back().target, target);
  }
}

}  // namespace

namespace {

// A loopback port whose connections the kernel accepts but nobody answers.
class SilentListener {
 public:
  // The port is left zero, so bind lets the kernel choose one, and getsockname reads it back. The
  // socket never accepts, so a connection can complete but no reply ever comes. url_ stays empty
  // if any step fails, which the tests assert against.
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/r";
    }
  }
  // The descriptor is closed only if socket() succeeded.
  ~SilentListener() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  // Copying is deleted so the descriptor is closed by exactly one object.
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  const std::string& Url() const { return url_; }

 private:
  int fd_ = -1;
  std::string url_;
};

// Asks to stop after being asked a given number of times.
class StoppingListener final : public kv::platform::HttpListener {
 public:
  bool OnResponse(long, std::optional<std::string_view>) override { return true; }
  bool OnBody(std::string_view) override { return true; }
  // Each call counts up; the second and every later call ask to stop.
  bool StopRequested() override { return ++asked >= 2; }
  std::atomic<int> asked = 0;
};

// With 400 ms total and a 60 s stall limit, the total limit ends the transfer ("timed out"). With
// no total limit and a 1 s stall limit, the stall limit does ("too slow").
TEST(HttpGetLimitsTest, ASilentServerEndsByTheLimitThatComesFirst) {
  kv::test::NoProxies noProxies;
  SilentListener silent;
  ASSERT_FALSE(silent.Url().empty());
  struct Case {
    const char* name;
    std::optional<std::chrono::milliseconds> total;
    std::chrono::seconds stall;
    const char* failure;  // part of the library's text
  } const cases[] = {
      {"overall limit", std::chrono::milliseconds(400), std::chrono::seconds(60), "timed out"},
      {"stall limit", std::nullopt, std::chrono::seconds(1), "too slow"},
  };
  for (const Case& c : cases) {
    kv::platform::HttpGetOptions options;
    options.agent = "kv-agent";
    options.totalTimeout = c.total;
    options.stallLimit = c.stall;
    RecordingListener listener;
    const HttpResult result = HttpGet(silent.Url(), options, listener);
    EXPECT_EQ(result.kind, Kind::kFailed) << c.name;
    EXPECT_NE(result.failure.find(c.failure), std::string::npos)
        << c.name << ": " << result.failure;
    EXPECT_EQ(listener.responses, 0) << c.name;
  }
}

TEST(HttpGetLimitsTest, AStopRequestEndsATransferThatReceivesNothing) {
  kv::test::NoProxies noProxies;
  SilentListener silent;
  ASSERT_FALSE(silent.Url().empty());
  kv::platform::HttpGetOptions options;
  options.agent = "kv-agent";
  options.totalTimeout = std::chrono::seconds(30);  // only a backstop: the stop comes first
  StoppingListener listener;
  EXPECT_EQ(HttpGet(silent.Url(), options, listener).kind, Kind::kStopped);
  // Stop is granted on the second ask, so reaching kStopped needs at least two asks.
  EXPECT_GE(listener.asked.load(), 2);
}

}  // namespace
