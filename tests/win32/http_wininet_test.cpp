// HttpGet through WinINet against a scripted server on 127.0.0.1 that this
// test starts and stops itself.

#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h:
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Http.h"
#include "tests/win32/WinTestSupport.h"

namespace kv::test {
namespace {

// Answers each connection with the reply scripted for the request's path (the
// whole text, status line included), then closes it. Unknown paths get 404.
// Each kPause character in a reply is not sent: the server waits kPauseTime there.
constexpr char kPause = '\x01';
constexpr auto kPauseTime = std::chrono::milliseconds(250);
// Serves one connection at a time on its own thread. The replies_ map is fixed before the thread
// starts. requests_ is the only data the thread and the test share, so it sits behind mutex_.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::map<std::string, std::string> replies)
      : replies_(std::move(replies)) {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
    // Binding port 0 lets the system choose a free loopback port. getsockname then reads that port
    // back, in network byte order, into address.
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 8);
    // Started last, after listener_ and port_ are set, because Serve reads listener_ at once.
    thread_ = std::thread([this] { Serve(); });
  }
  // Closing the listener makes a blocked accept return INVALID_SOCKET, which ends Serve. stopping_
  // also cuts short a reply being sent. The join comes before WSACleanup so the thread never
  // touches sockets after Winsock is shut down.
  ~LoopbackServer() {
    stopping_ = true;
    ::closesocket(listener_);
    thread_.join();
    ::WSACleanup();
  }
  // Not copyable, since the running thread holds this object's address.
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy taken under the lock, so the test can read it while Serve appends.
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    while (!stopping_) {
      SOCKET client = ::accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) {
        return;
      }
      std::string request;
      char buffer[4096];
      // Reads only up to the blank line that ends the headers. The GET requests sent here carry no
      // body. If the peer closes first, the partial text is recorded anyway.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
          break;
        }
        request.append(buffer, static_cast<std::size_t>(got));
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      // For "GET /version HTTP/1.1", the first blank is at 3, pathStart is 4 and the next blank is
      // at 12, so the path is "/version". An empty request gives pathStart 0 and an empty path,
      // which gets the 404.
      const std::size_t pathStart = request.find(' ') + 1;
      const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
      const auto found = replies_.find(path);
      const std::string reply = found != replies_.end()
                                    ? found->second
                                    : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      for (std::size_t at = 0; at < reply.size() && !stopping_;) {
        if (reply[at] == kPause) {
          std::this_thread::sleep_for(kPauseTime);
          ++at;
          continue;
        }
        // The end of the next run without a pause. A missing pause yields npos, which min turns
        // into reply.size().
        const std::size_t end = std::min(reply.find(kPause, at), reply.size());
        const int n = ::send(client, reply.data() + at, static_cast<int>(end - at), 0);
        if (n <= 0) {
          break;
        }
        // send may take fewer bytes than offered. The loop then goes on from the first unsent
        // byte.
        at += static_cast<std::size_t>(n);
      }
      // The request was read whole, so closing sends the reply and an orderly end.
      ::shutdown(client, SD_SEND);
      ::closesocket(client);
    }
  }

  std::map<std::string, std::string> replies_;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  // Atomic because the destructor writes it on the test thread while Serve reads it.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Keeps what HttpGet reports. With acceptResponse false, OnResponse refuses the response, and the
// tests expect kStopped with no body.
class Recorder final : public platform::HttpListener {
 public:
  explicit Recorder(bool acceptResponse = true) : accept_(acceptResponse) {}
  // Counted so tests can check that a followed redirection is never reported and only the final
  // response is.
  bool OnResponse(long code, std::optional<std::string_view> length) override {
    ++responses;
    status = code;
    if (length) {
      contentLength = std::string(*length);
    }
    return accept_;
  }
  bool OnBody(std::string_view piece) override {
    largestPiece = std::max(largestPiece, piece.size());
    body += piece;
    return true;
  }
  int responses = 0;
  // Stays -1 when no response was reported.
  long status = -1;
  std::optional<std::string> contentLength;
  std::string body;
  std::size_t largestPiece = 0;

 private:
  bool accept_;
};

std::string Ok(const std::string& body, bool withLength = true) {
  return "HTTP/1.1 200 OK\r\n" +
         (withLength ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : "") +
         "Connection: close\r\n\r\n" + body;
}

TEST(WinHttpGet, ReportsTheFinalResponseAndStreamsItsBody) {
  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) {
    // A repeating a–z pattern, so a lost or reordered piece changes the text.
    big[i] = static_cast<char>('a' + i % 26);
  }
  LoopbackServer server({
      {"/version", Ok("1.0.0.9")},
      {"/big", Ok(big)},
      {"/unframed", Ok("until the end", false)},
      {"/moved", "HTTP/1.1 302 Found\r\nLocation: /version\r\nContent-Length: 0\r\n\r\n"},
      {"/gone", "HTTP/1.1 410 Gone\r\nContent-Length: 4\r\n\r\ngone"},
  });
  struct Case {
    const char* path;
    long status;
    std::optional<std::string> contentLength;
    std::string body;
  };
  // "/moved" is expected to end at "/version"'s 200 response. "/missing" is not scripted and gets
  // the server's 404 with length "0".
  const Case cases[] = {
      {"/version", 200, "7", "1.0.0.9"},
      {"/big", 200, "100000", big},
      {"/unframed", 200, std::nullopt, "until the end"},
      {"/moved", 200, "7", "1.0.0.9"},
      {"/gone", 410, "4", "gone"},
      {"/missing", 404, "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Recorder recorder;
    platform::HttpGetOptions options;
    options.agent = "korvane-win-test";
    options.connectTimeout = std::chrono::milliseconds(5000);
    const platform::HttpResult result = platform::HttpGet(server.Url(c.path), options, recorder);
    EXPECT_EQ(result.kind, platform::HttpResult::Kind::kComplete) << result.failure;
    EXPECT_EQ(recorder.responses, 1);
    EXPECT_EQ(recorder.status, c.status);
    EXPECT_EQ(recorder.contentLength, c.contentLength);
    // A failure here prints only the body size, not up to 100000 bytes of text.
    EXPECT_TRUE(recorder.body == c.body) << recorder.body.size() << " bytes";
    EXPECT_LE(recorder.largestPiece, platform::kHttpPieceSize);
  }
  // The cases run in order against a server that serves one connection at a time, so the first
  // request recorded is the one for "/version".
  const auto requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_NE(requests.front().find("User-Agent: korvane-win-test\r\n"), std::string::npos)
      << requests.front();
  // rfind with position 0 only matches at the start, so this checks the request line.
  EXPECT_EQ(requests.front().rfind("GET /version HTTP/1.1\r\n", 0), 0u) << requests.front();
}

TEST(WinHttpGet, StopsAndFailsAsTheListenerAndTheNetworkDecide) {
  LoopbackServer server({{"/version", Ok("1.0.0.9")}});
  platform::HttpGetOptions options;
  options.agent = "korvane-win-test";
  options.connectTimeout = std::chrono::milliseconds(5000);

  // Refusing the response ends the transfer as stopped, before any body is delivered.
  Recorder refusing(false);
  EXPECT_EQ(platform::HttpGet(server.Url("/version"), options, refusing).kind,
            platform::HttpResult::Kind::kStopped);
  EXPECT_TRUE(refusing.body.empty());

  // A port nothing listens on: bound, never listening, so connections are refused.
  SOCKET unused = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // The socket stays bound until closesocket below, so no other program can take the port during
  // the loop.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(unused, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int size = sizeof address;
  ::getsockname(unused, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  // A refused connection, a scheme other than http, and text that is no address. Each must fail
  // with a reason and without a response.
  const std::string addresses[] = {refused, "ftp://127.0.0.1/file", "no address at all"};
  for (const std::string& url : addresses) {
    SCOPED_TRACE(url);
    Recorder recorder;
    const platform::HttpResult result = platform::HttpGet(url, options, recorder);
    EXPECT_EQ(result.kind, platform::HttpResult::Kind::kFailed);
    EXPECT_FALSE(result.failure.empty());
    EXPECT_EQ(recorder.responses, 0);
  }
  ::closesocket(unused);
}

TEST(WinHttpGet, RedirectionsAndAddressesOutsideTheRulesFail) {
  LoopbackServer server({
      {"/version", Ok("1.0.0.9")},
      {"/to-ftp", "HTTP/1.1 301 Moved\r\nLocation: ftp://127.0.0.1/file\r\n\r\n"},
      {"/loop", "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n"},
      {"/no-location", "HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\nstays"},
  });
  platform::HttpGetOptions options;
  options.agent = "korvane-win-test";
  options.connectTimeout = std::chrono::milliseconds(5000);

  // A redirection without a Location is the final response.
  Recorder final;
  // With no Location header, the 302 itself is reported, and its body is "stays".
  EXPECT_EQ(platform::HttpGet(server.Url("/no-location"), options, final).kind,
            platform::HttpResult::Kind::kComplete);
  EXPECT_EQ(final.status, 302);
  EXPECT_EQ(final.body, "stays");

  // One redirection leaves for ftp, and "/loop" keeps pointing at itself. Both are expected to
  // fail before any response reaches the listener.
  for (const char* path : {"/to-ftp", "/loop"}) {
    SCOPED_TRACE(path);
    Recorder recorder;
    const platform::HttpResult result = platform::HttpGet(server.Url(path), options, recorder);
    EXPECT_EQ(result.kind, platform::HttpResult::Kind::kFailed);
    EXPECT_FALSE(result.failure.empty());
    EXPECT_EQ(recorder.responses, 0);
  }
  // The first request and ten redirections, no more.
  const auto requests = server.Requests();
  // 11 means the first request plus ten redirections followed before giving up.
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) { return r.rfind("GET /loop ", 0) == 0; }),
            11);

  // Under httpsOnly an http address is not even asked for.
  const std::size_t asked = server.Requests().size();
  // Checked against server.Requests() before and after: the count must not grow, so no connection
  // was made.
  options.httpsOnly = true;
  Recorder refused;
  const platform::HttpResult result = platform::HttpGet(server.Url("/version"), options, refused);
  EXPECT_EQ(result.kind, platform::HttpResult::Kind::kFailed);
  EXPECT_EQ(result.failure, platform::kHttpsOnlyText);
  EXPECT_EQ(refused.responses, 0);
  EXPECT_EQ(server.Requests().size(), asked);
}

// Stops the transfer once `pieces` body pieces came.
class StoppingRecorder final : public platform::HttpListener {
 public:
  explicit StoppingRecorder(int pieces) : pieces_(pieces) {}
  bool OnResponse(long, std::optional<std::string_view>) override { return true; }
  bool OnBody(std::string_view piece) override {
    body += piece;
    ++seen_;
    return true;
  }
  // With pieces 1, this is true once "a" has arrived. The test expects the transfer to end there
  // as kStopped.
  bool StopRequested() override { return seen_ >= pieces_; }
  std::string body;

 private:
  int pieces_;
  int seen_ = 0;
};

TEST(WinHttpGet, TimeLimitsAndStopRequestsEndATransferThatStillRuns) {
  // Ten pieces, a quarter second apart; then one that comes after a long silence.
  std::string trickle = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  // Appends 'a' through 'j', each followed by a pause, so there are ten one-byte pieces 250 ms
  // apart.
  for (char c = 'a'; c < 'k'; ++c) {
    trickle += std::string(1, c) + kPause;
  }
  const std::string silence =
      "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nfirst" + std::string(12, kPause) + "late";
  LoopbackServer server({{"/trickle", trickle}, {"/silence", silence}});
  platform::HttpGetOptions options;
  options.agent = "korvane-win-test";
  options.connectTimeout = std::chrono::milliseconds(5000);

  StoppingRecorder stopping(1);
  EXPECT_EQ(platform::HttpGet(server.Url("/trickle"), options, stopping).kind,
            platform::HttpResult::Kind::kStopped);
  EXPECT_EQ(stopping.body, "a");

  // Nothing for three seconds against a one-second stall limit. Wine's WinINet
  // applies no receive time-out to its reads, so there the read just waits.
  options.stallLimit = std::chrono::seconds(1);
  // Elsewhere, three silent seconds pass the one-second limit after "first", so "late" never
  // arrives.
  if (!RunningUnderWine()) {
    Recorder stalled;
    const platform::HttpResult result = platform::HttpGet(server.Url("/silence"), options, stalled);
    EXPECT_EQ(result.kind, platform::HttpResult::Kind::kFailed);
    EXPECT_FALSE(result.failure.empty());
    EXPECT_EQ(stalled.body, "first");
  }

  // Never silent for a second, but longer than the whole transfer may take.
  options.stallLimit = std::chrono::seconds(60);
  options.totalTimeout = std::chrono::milliseconds(1000);
  Recorder slow;
  const platform::HttpResult result = platform::HttpGet(server.Url("/trickle"), options, slow);
  EXPECT_EQ(result.kind, platform::HttpResult::Kind::kFailed);
  EXPECT_FALSE(result.failure.empty());
  EXPECT_FALSE(slow.body.empty());
  EXPECT_LT(slow.body.size(), 10u);
}

}  // namespace
}  // namespace kv::test
