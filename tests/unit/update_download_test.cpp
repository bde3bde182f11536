// The download of a newer executable: every ending of a transfer, what it
// leaves on disk, what it logs, and whether the hand-over is started.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/FileUtil.h"
#include "platform/Http.h"
#include "tests/support/EnvOverride.h"
#include "tests/support/HttpFailureTexts.h"
#include "tests/support/NoProxies.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UpdateFixtures.h"
#include "tests/support/UpdateSandbox.h"
#include "update/Minisign.h"
#include "update/UpdateModule.h"

namespace {

namespace fs = std::filesystem;
using kv::test::FailureTextMatching;
using kv::test::kAnyFailureText;
using kv::test::ScriptedServer;
using kv::update::CUpdateModule;

// Limits the size of files this process writes while it lives; a write past
// the limit fails with EFBIG rather than ending the process.
class FileSizeLimit {
 public:
  // Saves the current limit, then ignores SIGXFSZ so that a write past the limit fails with EFBIG
  // instead of ending the test process. The handler is changed before the limit is lowered so
  // there is no window where the default action could fire. Only the soft limit rlim_cur is
  // lowered; the hard limit stays, so the destructor can raise it back.
  explicit FileSizeLimit(std::size_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the saved limit first and the earlier signal handler second, the reverse of the
  // constructor's order.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  // Copies are deleted because each copy would restore the saved limit and handler again in its
  // own destructor.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string, which the
// absent-target checks rely on after testing existence separately.
std::string ReadFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the bytes are on disk
// when the next line runs.
void WriteFile(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class UpdateDownloadTest : public ::testing::Test {
 protected:
  // The two arguments of one hand-over callback.
  struct Launch {
    std::string tempExe;
    std::string installedExe;
  };

  void SetUp() override {
    // Resets the sandbox before the payload file is written into its data home.
    kv::test::ResetUpdateSandbox();
    // A newer build, made several body pieces long by bytes that are not one
    // repeated byte.
    payload_ = kv::test::VersionedBuild(true, 280001);
    payloadFile_ = kv::test::UpdateSandboxDataHome() / "new-build";
    WriteFile(payloadFile_, payload_);
    // The payload's MD5 is taken once here for the "file md5=" log lines the tests expect.
    ASSERT_TRUE(kv::app::GetFileMd5(payloadFile_.string(), payloadMd5_));
  }

  void TearDown() override { fs::remove(payloadFile_); }

  // A launcher built without an update key unless `trust` says otherwise; its
  // digest is the launcher's own (taken while the file is written) unless
  // `digest` is given.
  CUpdateModule MakeUpdate(kv::update::UpdateTrust trust = {}, CUpdateModule::Digest digest = {}) {
    // The two path arguments are passed as they stand. The hand-over callback only records its
    // arguments, so a complete download never starts a process.
    return CUpdateModule(
        "/q7kovrtmp.exe", "/rozovizo_7/kovr/",
        [this](const std::string& tempExe, const std::string& installedExe) {
          launches_.push_back({tempExe, installedExe});
        },
        std::move(digest), std::move(trust));
  }

  // The routes of the download server, with the payload served from /file.
  void SetRoutes(const std::string& reply) {
    // /file always serves the payload file, and /get gets the case's reply. The reply is pasted in
    // as raw JSON, so it must be a complete JSON value.
    server_.SetRoutes(R"({"/file": {"file": )" + ScriptedServer::JsonString(payloadFile_) +
                      "}, \"/get\": " + reply + "}");
  }

  // The first three log lines of a transfer answered with 200 and the payload's length. The tests
  // use it as the prefix of the expected log.
  std::vector<std::string> Head(const std::string& url) const {
    return {"ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200",
            "Content length:" + std::to_string(payload_.size())};
  }

  kv::test::NoProxies noProxies_;
  ScriptedServer server_;
  std::string payload_;
  fs::path payloadFile_;
  std::string payloadMd5_;
  // Cleared before each case of a loop, so each count below is for one run only.
  std::vector<Launch> launches_;
};

// The same routes serve both cases. Only the URL differs: /file directly, or /get, whose reply is
// a 307 to /file. The expected mode 0755 is owner_all (0700) plus read and execute for group (050)
// and others (005). Without a key the log ends with kNoKeyLine.
TEST_F(UpdateDownloadTest, CompleteTransferIsStartedInHandOverMode) {
  const std::string size = std::to_string(payload_.size());
  for (const char* name : {"served directly", "after a redirection"}) {
    SCOPED_TRACE(name);
    kv::test::ResetUpdateSandbox();
    launches_.clear();
    const bool redirected = std::string(name) != "served directly";
    SetRoutes(R"({"status": 307, "headers": {"Location": "{base}/file"}})");
    const std::string url = server_.BaseUrl() + (redirected ? "/get" : "/file");

    CUpdateModule update = MakeUpdate();
    update.DownloadAndRun(url);

    ASSERT_EQ(launches_.size(), 1u);
    EXPECT_EQ(launches_[0].tempExe, update.TempExe());
    EXPECT_EQ(launches_[0].installedExe, update.InstalledExe());
    // Comparing with == inside EXPECT_TRUE keeps gtest from printing both large strings when they
    // differ.
    EXPECT_TRUE(ReadFile(update.TempExe()) == payload_) << "downloaded bytes differ";
    EXPECT_EQ(fs::status(update.TempExe()).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    kv::test::ExpectRunLog({"ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200",
                            "Content length:" + size, "Finish download,file size=" + size,
                            "Finish download,file md5=" + payloadMd5_, kv::test::kNoKeyLine},
                           name);
  }
}

// Covers each way a transfer can end short of a hand-over. The Target tells what the temporary
// file must hold afterwards; in every case nothing is launched.
TEST_F(UpdateDownloadTest, IncompleteTransferLeavesTheLauncherRunning) {
  const std::size_t size = payload_.size();
  const std::string base = server_.BaseUrl();
  const std::string file = ScriptedServer::JsonString(payloadFile_);
  // kAbsent means no file, kEmpty an existing empty file, kPartial a proper prefix of the payload,
  // and kWhole the entire payload.
  enum class Target { kAbsent, kEmpty, kPartial, kWhole };
  struct Case {
    const char* name;
    std::string reply;  // JSON reply of /get
    std::string url;
    std::vector<std::string> log;
    Target target;
  };
  auto withTail = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::string get = base + "/get";
  // A port with no listener, so the connection is refused.
  const int refusedPort = ScriptedServer::UnusedPort();
  const std::string refused = "http://127.0.0.1:" + std::to_string(refusedPort) + "/file";
  // The two log lines after a thrown transfer failure; the second is matched by pattern because
  // the wording comes from the platform.
  auto failed = [](const std::string& failurePattern) {
    return std::vector<std::string>{"Try Download File Exception",
                                    FailureTextMatching(failurePattern)};
  };
  // Points to note: a missing Content-Length logs as length 0 and stops before downloading like an
  // announced 0, leaving an empty file. A body longer than announced is refused and removed. A
  // body shorter than announced, or closed early, logs nothing past the head and keeps the partial
  // file. Leading blanks in the address are not trimmed.
  const Case cases[] = {
      {"status 404",
       R"({"status": 404, "body": "missing"})",
       get,
       {"ExcuUpdate,URL=" + get, "Http QueryInfoStatusCode:404"},
       Target::kAbsent},
      {"no Content-Length",
       R"({"file": )" + file + R"(, "content_length": null})",
       get,
       {"ExcuUpdate,URL=" + get, "Http QueryInfoStatusCode:200", "Content length:0",
        "ERROR!Before download dwFileSize == dwToatlSize,exit"},
       Target::kEmpty},
      {"announced length 0",
       R"({"body": "", "content_length": 0})",
       get,
       {"ExcuUpdate,URL=" + get, "Http QueryInfoStatusCode:200", "Content length:0",
        "ERROR!Before download dwFileSize == dwToatlSize,exit"},
       Target::kEmpty},
      {"body one byte short",
       R"({"file": )" + file + R"(, "close_after": )" + std::to_string(size - 1) + "}", get,
       Head(get), Target::kPartial},
      {"connection closed mid-body",
       R"({"file": )" + file + R"(, "close_after": )" + std::to_string(size / 2) + "}", get,
       Head(get), Target::kPartial},
      {"body longer than announced",
       R"({"file": )" + file + R"(, "content_length": )" + std::to_string(size - 10) + "}",
       get,
       {"ExcuUpdate,URL=" + get, "Http QueryInfoStatusCode:200",
        "Content length:" + std::to_string(size - 10),
        "Update refused: the download is longer than Content-Length:" + std::to_string(size - 10)},
       Target::kAbsent},
      {"announced more than the file",
       R"({"file": )" + file + R"(, "content_length": )" + std::to_string(size + 1) + "}",
       get,
       {"ExcuUpdate,URL=" + get, "Http QueryInfoStatusCode:200",
        "Content length:" + std::to_string(size + 1)},
       Target::kWhole},
      {"connection reset mid-body",
       R"({"file": )" + file + R"(, "reset_after": )" + std::to_string(size / 2) + "}", get,
       withTail(Head(get), failed(kv::test::kConnectionResetText)), Target::kPartial},
      {"connection refused", "{}", refused,
       withTail({"ExcuUpdate,URL=" + refused},
                failed(kv::test::ConnectionRefusedText(refusedPort))),
       Target::kAbsent},
      {"reply that is no address", "{}", "123456",
       withTail({"ExcuUpdate,URL=123456"}, failed(kv::test::kBadSchemeText)), Target::kAbsent},
      {"address after blanks", "{}", "  " + base + "/file",
       withTail({"ExcuUpdate,URL=  " + base + "/file"}, failed(kv::test::kBadSchemeText)),
       Target::kAbsent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kv::test::ResetUpdateSandbox();
    launches_.clear();
    SetRoutes(c.reply);
    CUpdateModule update = MakeUpdate();
    update.DownloadAndRun(c.url);

    EXPECT_TRUE(launches_.empty());
    kv::test::ExpectRunLog(c.log, c.name);
    // Read before the switch; ReadFile yields "" when the file is absent, and only the kAbsent
    // branch ignores it.
    const std::string target = ReadFile(update.TempExe());
    switch (c.target) {
      case Target::kAbsent:
        EXPECT_FALSE(fs::exists(update.TempExe()));
        break;
      case Target::kEmpty:
        EXPECT_TRUE(fs::exists(update.TempExe()));
        EXPECT_EQ(target.size(), 0u);
        break;
      case Target::kPartial:
        EXPECT_LT(target.size(), size);
        // A partial target must be the body's first bytes, so the download writes from the start
        // and in order.
        EXPECT_TRUE(payload_.starts_with(target)) << "the partial target is not the body's start";
        break;
      case Target::kWhole:
        EXPECT_TRUE(target == payload_) << "target holds " << target.size() << " bytes";
        break;
    }
  }
}

// Shows that bytes already at the target count as received. A file already as long as the
// announced length is left as it was, and nothing is fetched or launched.
TEST_F(UpdateDownloadTest, TargetLeftFromAnEarlierAttempt) {
  const std::string url = server_.BaseUrl() + "/file";
  SetRoutes("{}");
  {
    SCOPED_TRACE("already as long as announced");
    CUpdateModule update = MakeUpdate();
    const std::string earlier(payload_.size(), 'e');
    // Fills the target with payload_.size() bytes of 'e', exactly the announced length.
    WriteFile(update.TempExe(), earlier);
    update.DownloadAndRun(url);
    EXPECT_TRUE(launches_.empty());
    EXPECT_TRUE(ReadFile(update.TempExe()) == earlier) << "the target was changed";
    std::vector<std::string> expected = Head(url);
    expected.push_back("ERROR!Before download dwFileSize == dwToatlSize,exit");
    kv::test::ExpectRunLog(expected, "already as long as announced");
  }
  {
    // The whole body would go after what is there, past the announced
    // length: it is cut there, refused, and the target is removed.
    SCOPED_TRACE("shorter than announced");
    // 5 stale bytes plus a whole body is 5 + size bytes, more than the announced size. So the body
    // is cut at the announced length, refused, and the target removed.
    kv::test::ResetUpdateSandbox();
    CUpdateModule update = MakeUpdate();
    WriteFile(update.TempExe(), "stale");
    update.DownloadAndRun(url);
    EXPECT_TRUE(launches_.empty());
    EXPECT_FALSE(fs::exists(update.TempExe()));
    std::vector<std::string> expected = Head(url);
    expected.push_back("Update refused: the download is longer than Content-Length:" +
                       std::to_string(payload_.size()));
    kv::test::ExpectRunLog(expected, "shorter than announced");
  }
}

// Whatever stands at the target's place is never written through: the bytes
// of an outside file stay as they were, and nothing is started.
TEST_F(UpdateDownloadTest, TargetThatCannotBeWritten) {
  const std::string url = server_.BaseUrl() + "/file";
  SetRoutes("{}");
  const fs::path outside = kv::test::UpdateSandboxDataHome() / "outside-file";
  const std::string outsideBytes = "the player's own file\n";
  const std::string linkText = "a symbolic link stands at its place";
  const std::string otherText =
      "something other than a plain file of this user stands at its place";
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    std::string failure;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "Is a directory"},
      {"a link to an outside file", [&](const fs::path& at) { fs::create_symlink(outside, at); },
       linkText},
      {"a dangling link to an outside name",
       [&](const fs::path& at) { fs::create_symlink(outside.string() + "-new", at); }, linkText},
      {"a link to a device", [](const fs::path& at) { fs::create_symlink("/dev/full", at); },
       linkText},
      {"a hard link of an outside file",
       [&](const fs::path& at) { fs::create_hard_link(outside, at); }, otherText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kv::test::ResetUpdateSandbox();
    // The outside file is rewritten each case with owner read and write only, so every case starts
    // from the same bytes.
    WriteFile(outside, outsideBytes);
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write);
    CUpdateModule update = MakeUpdate();
    c.plant(update.TempExe());
    update.DownloadAndRun(url);
    EXPECT_TRUE(launches_.empty());
    EXPECT_EQ(ReadFile(outside), outsideBytes) << "the outside file was changed";
    // The dangling link's target name must still not exist, so opening did not create a file
    // through the link.
    EXPECT_FALSE(fs::exists(outside.string() + "-new"));
    std::vector<std::string> expected = Head(url);
    expected.push_back("Update download target cannot be opened: " + update.TempExe() + ": " +
                       c.failure);
    kv::test::ExpectRunLog(expected, c.name);
    fs::remove(outside);
  }
}

// The cache folder is this user's alone; one that cannot be made (or is a
// link) fails the update before anything is fetched.
TEST_F(UpdateDownloadTest, CacheFolderIsPrivate) {
  // Constructing CUpdateModule alone sets the cache folder to mode 0700. This holds both for a new
  // folder and for an existing one that was open to all (0777).
  const fs::path cache = kv::test::UpdateSandboxDataHome() / "cache";
  const std::string url = server_.BaseUrl() + "/file";
  SetRoutes("{}");
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "existing open folder" : "new folder");
    kv::test::ResetUpdateSandbox();
    if (existed) {
      fs::create_directory(cache);
      fs::permissions(cache, fs::perms::all);
    }
    CUpdateModule update = MakeUpdate();
    // symlink_status is used so a link at the cache's place would be seen as a link, not as the
    // folder it leads to.
    EXPECT_EQ(fs::symlink_status(cache).permissions() & fs::perms::all, fs::perms::owner_all);
  }

  const fs::path elsewhere = kv::test::UpdateSandboxDataHome() / "elsewhere";
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::string failure;
  };
  // A file or a link at the cache's place fails the update with "Not a directory" before any
  // request is sent. Nothing is written into the folder the link leads to.
  const Case cases[] = {
      {"a file at its place", [&] { WriteFile(cache, "x"); }, "Not a directory"},
      {"a link to another folder",
       [&] {
         fs::create_directory(elsewhere);
         fs::create_directory_symlink(elsewhere, cache);
       },
       "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kv::test::ResetUpdateSandbox();
    c.plant();
    CUpdateModule update = MakeUpdate();
    update.DownloadAndRun(url);
    EXPECT_TRUE(launches_.empty());
    kv::test::ExpectRunLog({"ExcuUpdate,URL=" + url, "Update cache folder cannot be made: " +
                                                         cache.string() + ": " + c.failure},
                           c.name);
    EXPECT_TRUE(server_.Requests().empty()) << "the download was fetched";
    EXPECT_FALSE(fs::exists(elsewhere / "q7kovrtmp.exe"));
    // Cleans up the planted file or link, and the folder it led to, so the next case starts from
    // the reset sandbox.
    fs::remove(cache);
    fs::remove_all(elsewhere);
  }
}

// A write that fails (here: the file size limit of the process) fails the
// update, and the partial file is removed.
TEST_F(UpdateDownloadTest, WriteFailureRemovesThePartialFile) {
  const std::string url = server_.BaseUrl() + "/file";
  SetRoutes("{}");
  CUpdateModule update = MakeUpdate();
  {
    FileSizeLimit limit(payload_.size() / 2);
    update.DownloadAndRun(url);
  }
  EXPECT_TRUE(launches_.empty());
  EXPECT_FALSE(fs::exists(update.TempExe()));
  std::vector<std::string> expected = Head(url);
  expected.insert(expected.end(),
                  {"Try Download File Exception", FailureTextMatching("File too large")});
  kv::test::ExpectRunLog(expected, "write fails");
}

// The body is cut at Content-Length: with the process's file size limit set
// to exactly the announced length, an over-long body is refused as such and
// never fails as a write beyond the limit.
TEST_F(UpdateDownloadTest, OverlongBodyNeverGrowsTheFilePastContentLength) {
  // The announced length is 20000 bytes under the real body, and the size limit equals it exactly.
  // Writing even one byte past it would fail as "File too large". The refusal message shows the
  // body is cut at the announced length instead.
  const std::size_t announced = payload_.size() - 20000;
  SetRoutes(R"({"file": )" + ScriptedServer::JsonString(payloadFile_) + R"(, "content_length": )" +
            std::to_string(announced) + "}");
  const std::string url = server_.BaseUrl() + "/get";
  CUpdateModule update = MakeUpdate();
  {
    FileSizeLimit limit(announced);
    update.DownloadAndRun(url);
  }
  EXPECT_TRUE(launches_.empty());
  EXPECT_FALSE(fs::exists(update.TempExe()));
  kv::test::ExpectRunLog(
      {"ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200",
       "Content length:" + std::to_string(announced),
       "Update refused: the download is longer than Content-Length:" + std::to_string(announced)},
      "over-long body");
}

// The digest is only written to the log: when it fails, the line has an empty
// digest and the hand-over goes ahead all the same.
TEST_F(UpdateDownloadTest, FailedDigestIsLoggedEmptyAndTheHandOverGoesAhead) {
  // The digest callback records its path, leaves a partial "0123" in the out parameter and reports
  // failure. The md5 log line stays empty, and the launch still goes ahead.
  const std::string url = server_.BaseUrl() + "/file";
  const std::string size = std::to_string(payload_.size());
  SetRoutes("{}");
  std::vector<std::string> digested;
  CUpdateModule update = MakeUpdate({}, [&digested](const std::string& path, std::string& digest) {
    digested.push_back(path);
    digest += "0123";  // a partial result that must not reach the log
    return false;
  });
  update.DownloadAndRun(url);

  // The digest is taken exactly once, on the downloaded temporary file.
  EXPECT_EQ(digested, std::vector<std::string>{update.TempExe()});
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].tempExe, update.TempExe());
  EXPECT_EQ(launches_[0].installedExe, update.InstalledExe());
  EXPECT_TRUE(ReadFile(update.TempExe()) == payload_) << "downloaded bytes differ";
  kv::test::ExpectRunLog(
      {"ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200", "Content length:" + size,
       "Finish download,file size=" + size, "Finish download,file md5=", kv::test::kNoKeyLine},
      "digest failed");
}

// The proxy's reply to CONNECT is no response of the update server: a tunnel
// that closes is logged as a failed transfer, with no status line.
TEST_F(UpdateDownloadTest, HttpsThroughAProxyWhoseTunnelCloses) {
  // The target is an unused port, and the scripted server acts as the https proxy through
  // https_proxy, with both no_proxy spellings cleared. Its route keyed by the target answers the
  // CONNECT, and then the tunnel closes. The log has no status line, and the server saw exactly
  // one request, whose target is the host:port form.
  const std::string target = "127.0.0.1:" + std::to_string(ScriptedServer::UnusedPort());
  const std::string url = "https://" + target + "/file";
  server_.SetRoutes(R"({")" + target + R"(": {"status": 200}})");
  kv::test::EnvOverride noProxyLower("no_proxy", nullptr);
  kv::test::EnvOverride noProxyUpper("NO_PROXY", nullptr);
  kv::test::EnvOverride proxy("https_proxy", server_.BaseUrl().c_str());
  CUpdateModule update = MakeUpdate();
  update.DownloadAndRun(url);
  EXPECT_TRUE(launches_.empty());
  EXPECT_FALSE(fs::exists(update.TempExe()));
  kv::test::ExpectRunLog({"ExcuUpdate,URL=" + url, "Try Download File Exception", kAnyFailureText},
                         "tunnel closed");
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, target);
}

// A launcher built with an update key hands over only a download whose
// signature (the download's address + ".minisig") verifies with that key.
TEST_F(UpdateDownloadTest, SignatureDecidesTheHandOver) {
  // Two different test keys: one the launcher trusts, and one that signs the "another key" case so
  // its key id appears in the refusal.
  const kv::test::MinisignTestKey key;
  const kv::test::MinisignTestKey otherKey;
  const std::string keyId =
      kv::update::MinisignKeyIdText(kv::update::ParseMinisignPublicKey(key.PublicKeyLine())->keyId);
  const std::string otherId = kv::update::MinisignKeyIdText(
      kv::update::ParseMinisignPublicKey(otherKey.PublicKeyLine())->keyId);
  using Kind = kv::test::MinisignTestKey::Kind;
  std::string commentChanged = key.Sign(payload_);
  // Changing one letter of "timestamp" (9 characters) alters the signature's trusted comment while
  // the file signature stays as it was.
  commentChanged.replace(commentChanged.find("timestamp"), 9, "timestamq");
  const std::string url = server_.BaseUrl() + "/file";
  const std::string sigUrl = url + ".minisig";
  const std::string refused = "Update refused: signature " + sigUrl;
  auto served = [](const std::string& text) {
    return R"({"body": )" + ScriptedServer::JsonString(text) + "}";
  };
  const struct {
    const char* name;
    std::string signatureReply;
    std::string outcome;  // the log line after the digest
    bool handedOver;
  } cases[] = {
      {"prehashed signature", served(key.Sign(payload_)),
       "Update signature verified, key id " + keyId, true},
      {"plain signature", served(key.Sign(payload_, Kind::kPlain)),
       "Update signature verified, key id " + keyId, true},
      {"signature of other bytes", served(key.Sign(payload_.substr(1))),
       refused + " does not match the file", false},
      {"signature by another key", served(otherKey.Sign(payload_)),
       refused + " is made with another key: key id " + otherId + ", expected " + keyId, false},
      {"trusted comment changed", served(commentChanged),
       refused + " does not match its trusted comment", false},
      {"no signature (404)", R"({"status": 404})", refused + " cannot be fetched, status 404",
       false},
      {"malformed signature", served("untrusted comment: x\nnot a signature\n"),
       refused + " is malformed", false},
      {"empty signature", served(""), refused + " is malformed", false},
      {"over-long signature", R"({"fill": {"text": "A", "count": 5000}})", refused + " is too long",
       false},
      {"signature transfer reset",
       R"({"body": )" + ScriptedServer::JsonString(key.Sign(payload_)) + R"(, "reset_after": 10})",
       kAnyFailureText, false},
  };
  const std::string size = std::to_string(payload_.size());
  // The log runs head, size, md5, then one outcome line. When the signature transfer is reset, the
  // failure text varies, so only the line count and the refusal prefix are checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kv::test::ResetUpdateSandbox();
    launches_.clear();
    server_.SetRoutes(R"({"/file": {"file": )" + ScriptedServer::JsonString(payloadFile_) +
                      R"(}, "/file.minisig": )" + c.signatureReply + "}");
    // The second field of UpdateTrust is false here; the https-only test sets it true.
    CUpdateModule update = MakeUpdate({key.PublicKeyLine(), false});
    update.DownloadAndRun(url);

    EXPECT_EQ(launches_.size(), c.handedOver ? 1u : 0u);
    // A refused download is removed, so only a handed-over file remains at the temporary path.
    EXPECT_EQ(fs::exists(update.TempExe()), c.handedOver) << "a refused download was kept";
    std::vector<std::string> expected = Head(url);
    expected.insert(expected.end(), {"Finish download,file size=" + size,
                                     "Finish download,file md5=" + payloadMd5_, c.outcome});
    if (c.outcome == kAnyFailureText) {
      // The failure text follows the line that names the signature's address.
      const auto log = kv::test::ReadRunLogMessages();
      ASSERT_EQ(log.size(), expected.size());
      EXPECT_TRUE(log.back().starts_with(refused + " cannot be fetched: ")) << log.back();
    } else {
      kv::test::ExpectRunLog(expected, c.name);
    }
    // Requests accumulate across cases, so the last two are this case's: the download first, then
    // its signature. The signature is fetched even when it is then refused.
    const auto requests = server_.Requests();  // of every case so far
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2].target, "/file");
    EXPECT_EQ(requests.back().target, "/file.minisig");
  }
}

// After the size (and signature) check, only a build newer than the running
// one (the unit tests are 1.0.0.0) is handed over: no downgrade, no loop.
TEST_F(UpdateDownloadTest, OnlyANewerVersionIsHandedOver) {
  const kv::test::MinisignTestKey key;
  const std::string url = server_.BaseUrl() + "/file";
  // The running test binary serves as a build with exactly the running version.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  std::ifstream selfStream(self, std::ios::binary);
  const std::string sameVersion{std::istreambuf_iterator<char>(selfStream),
                                std::istreambuf_iterator<char>()};
  const struct {
    const char* name;
    std::string build;
    bool signedWithKey;
    std::string refusal;  // empty: handed over
  } cases[] = {
      {"newer", kv::test::VersionedBuild(true, 100), false, ""},
      {"newer, signed", kv::test::VersionedBuild(true, 100), true, ""},
      {"older", kv::test::VersionedBuild(false, 100), false,
       "Update refused: version 0.9.9.9 of the download is not newer than 1.0.0.0"},
      {"older, signed", kv::test::VersionedBuild(false, 100), true,
       "Update refused: version 0.9.9.9 of the download is not newer than 1.0.0.0"},
      {"the same version", sameVersion, false,
       "Update refused: version 1.0.0.0 of the download is not newer than 1.0.0.0"},
      {"no version record", std::string(5000, 'x'), false,
       "Update refused: the download has no version record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kv::test::ResetUpdateSandbox();
    launches_.clear();
    // The payload file is replaced per case; TearDown removes it after the test.
    WriteFile(payloadFile_, c.build);
    std::string md5;
    ASSERT_TRUE(kv::app::GetFileMd5(payloadFile_.string(), md5));
    server_.SetRoutes(R"({"/file": {"file": )" + ScriptedServer::JsonString(payloadFile_) +
                      R"(}, "/file.minisig": {"body": )" +
                      ScriptedServer::JsonString(key.Sign(c.build)) + "}}");
    // An empty key line builds a launcher without a key, so the log shows kNoKeyLine instead of a
    // verification.
    CUpdateModule update = MakeUpdate({c.signedWithKey ? key.PublicKeyLine() : "", false});
    update.DownloadAndRun(url);

    const std::string size = std::to_string(c.build.size());
    std::vector<std::string> expected = {
        "ExcuUpdate,URL=" + url, "Http QueryInfoStatusCode:200", "Content length:" + size,
        "Finish download,file size=" + size, "Finish download,file md5=" + md5};
    expected.push_back(c.signedWithKey
                           ? "Update signature verified, key id " +
                                 kv::update::MinisignKeyIdText(
                                     kv::update::ParseMinisignPublicKey(key.PublicKeyLine())->keyId)
                           : kv::test::kNoKeyLine);
    if (!c.refusal.empty()) {
      expected.push_back(c.refusal);
    }
    kv::test::ExpectRunLog(expected, c.name);
    EXPECT_EQ(launches_.size(), c.refusal.empty() ? 1u : 0u);
    EXPECT_EQ(fs::exists(update.TempExe()), c.refusal.empty());
  }
}

// A launcher built https-only fetches no http address. (Redirections from
// https are covered end to end, against a TLS server: tests/e2e/test_update_trust.py.)
TEST_F(UpdateDownloadTest, HttpsOnlyRefusesHttp) {
  // The http address is refused before any request is sent, and this is logged as a transfer
  // exception with kHttpsOnlyText.
  SetRoutes("{}");
  const std::string url = server_.BaseUrl() + "/file";
  CUpdateModule update = MakeUpdate({"", true});
  update.DownloadAndRun(url);
  EXPECT_TRUE(launches_.empty());
  kv::test::ExpectRunLog({"ExcuUpdate,URL=" + url, "Try Download File Exception",
                          std::string(kv::platform::kHttpsOnlyText)},
                         "https only");
  EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace

namespace {

// What an observer of the download heard, and a stop it may request itself.
struct ProgressRecord {
  // Each report as (received, total), in call order.
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  std::stop_source stop;
  // Requests the stop once this many bytes were reported (never when negative).
  std::int64_t stopAfter = -1;

  // The callback captures this, so the record must outlive the module that holds the returned
  // observer.
  kv::update::UpdateObserver Observer() {
    kv::update::UpdateObserver observer;
    observer.stop = stop.get_token();
    observer.downloadProgress = [this](std::int64_t received, std::int64_t total) {
      reports.emplace_back(received, total);
      // The stop is requested from inside the progress callback, so it takes effect during the
      // transfer.
      if (stopAfter >= 0 && received >= stopAfter) {
        stop.request_stop();
      }
    };
    return observer;
  }
};

// The /get reply is set but never used here; /file serves the payload. Reports run (0, -1) before
// the reply with the total unknown, (0, size) once the headers arrive, then strictly rising
// received counts with total size, ending at (size, size).
TEST_F(UpdateDownloadTest, ProgressIsReportedFromTheRequestToTheLastByte) {
  SetRoutes(R"({"body": ""})");
  const std::int64_t size = static_cast<std::int64_t>(payload_.size());
  ProgressRecord record;
  CUpdateModule update = MakeUpdate();
  update.SetObserver(record.Observer());
  update.DownloadAndRun(server_.BaseUrl() + "/file");

  ASSERT_EQ(launches_.size(), 1u);
  ASSERT_GE(record.reports.size(), 3u);
  EXPECT_EQ(record.reports[0], (std::pair<std::int64_t, std::int64_t>{0, -1}))
      << "before the reply";
  EXPECT_EQ(record.reports[1], (std::pair<std::int64_t, std::int64_t>{0, size})) << "its headers";
  EXPECT_EQ(record.reports.back(), (std::pair<std::int64_t, std::int64_t>{size, size}));
  for (std::size_t i = 2; i < record.reports.size(); ++i) {
    EXPECT_GT(record.reports[i].first, record.reports[i - 1].first) << i;
    EXPECT_EQ(record.reports[i].second, size) << i;
  }
}

// Stops once at least one body byte has been reported. The partial file stays, and file_size would
// throw if it were gone. Nothing is launched, and the log ends after the head.
TEST_F(UpdateDownloadTest, AStopRequestedDuringTheTransferHandsNothingOver) {
  SetRoutes(R"({"body": ""})");
  const std::string url = server_.BaseUrl() + "/file";
  ProgressRecord record;
  record.stopAfter = 1;  // once the first body bytes are in
  CUpdateModule update = MakeUpdate();
  update.SetObserver(record.Observer());
  update.DownloadAndRun(url);
  EXPECT_TRUE(launches_.empty());
  EXPECT_LT(fs::file_size(update.TempExe()), payload_.size());
  kv::test::ExpectRunLog(Head(url), "nothing logged after the announced length");
}

// The signature fetch heeds a stop as the download does: here the stop comes
// while the complete download is digested, and nothing after that is logged
// or handed over.
TEST_F(UpdateDownloadTest, AStopRequestedBeforeTheSignatureFetchHandsNothingOver) {
  // The digest callback requests the stop and then computes a normal MD5. So the md5 line is
  // logged with the real digest, and then neither a signature line nor a hand-over follows.
  const kv::test::MinisignTestKey key;
  server_.SetRoutes(R"({"/file": {"file": )" + ScriptedServer::JsonString(payloadFile_) +
                    R"(}, "/file.minisig": {"body": )" +
                    ScriptedServer::JsonString(key.Sign(payload_)) + "}}");
  const std::string url = server_.BaseUrl() + "/file";
  std::stop_source stop;
  CUpdateModule update = MakeUpdate({key.PublicKeyLine(), false},
                                    [&stop](const std::string& path, std::string& digest) {
                                      stop.request_stop();
                                      return kv::app::GetFileMd5(path, digest);
                                    });
  kv::update::UpdateObserver observer;
  observer.stop = stop.get_token();
  update.SetObserver(observer);
  update.DownloadAndRun(url);

  EXPECT_TRUE(launches_.empty());
  std::vector<std::string> expected = Head(url);
  expected.insert(expected.end(), {"Finish download,file size=" + std::to_string(payload_.size()),
                                   "Finish download,file md5=" + payloadMd5_});
  kv::test::ExpectRunLog(expected, "stopped before the signature");
}

}  // namespace
