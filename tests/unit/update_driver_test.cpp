// Whole update attempts as the login runs them: log trimming, the request URL,
// the check, the download and the hand-over, with the run log checked line by line.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/FileUtil.h"
#include "app/RunLog.h"
#include "tests/support/HttpFailureTexts.h"
#include "tests/support/NoProxies.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/UpdateFixtures.h"
#include "tests/support/UpdateSandbox.h"
#include "update/UpdateDriver.h"

namespace {

namespace fs = std::filesystem;
using kv::test::FailureTextMatching;
using kv::test::ScriptedServer;

// The version query each attempt sends; expected log lines and request targets are built from it,
// so it must match the driver's request exactly.
const std::string kQuery = "/getClientVersion.php?p=vexagame&g=kovr&v=1.0.0.0";

// Each test gets a fresh sandbox, points the driver at the scripted server through
// KORVANE_UPDATE_URL, and has a new build file whose MD5 the download log line must show.
class UpdateDriverTest : public ::testing::Test {
 protected:
  // One call of the hand-over callback, with the two paths the driver passed.
  struct Launch {
    std::string tempExe;
    std::string installedExe;
  };

  void SetUp() override {
    // The sandbox is reset first because the payload is then written inside its data home.
    kv::test::ResetUpdateSandbox();
    ::setenv("KORVANE_UPDATE_URL", server_.BaseUrl().c_str(), 1);
    payloadFile_ = kv::test::UpdateSandboxDataHome() / "new-build";
    std::ofstream(payloadFile_, std::ios::binary) << kv::test::VersionedBuild(true, 70000);
    // The MD5 comes from the bytes actually written, so the expected "file md5" line follows
    // whatever VersionedBuild produced.
    ASSERT_TRUE(kv::app::GetFileMd5(payloadFile_.string(), payloadMd5_));
  }

  // Unsetting the variable keeps later tests from reaching this test's server.
  void TearDown() override {
    ::unsetenv("KORVANE_UPDATE_URL");
    fs::remove(payloadFile_);
  }

  // The callback records paths instead of launching anything, so launches_ counts attempts that
  // reached the hand-over.
  void Run() {
    kv::update::RunUpdateCheck([this](const std::string& tempExe, const std::string& installedExe) {
      launches_.push_back({tempExe, installedExe});
    });
  }

  // The version route answers `reply`; /file serves the new build.
  void SetVersionReply(const std::string& reply) {
    // A reply of "{base}/file" is logged as BaseUrl() + "/file" below, so the server expands
    // {base} to its own address.
    server_.SetRoutes(R"({"/getClientVersion.php": {"body": )" + ScriptedServer::JsonString(reply) +
                      R"(}, "/file": {"file": )" + ScriptedServer::JsonString(payloadFile_) + "}}");
  }

  // The log of an attempt whose reply names no download: query URL, status, reply, finish line and
  // separator.
  std::vector<std::string> NoUpdate(const std::string& reply) const {
    return {server_.BaseUrl() + kQuery, "Http QueryInfoStatusCode:200",
            "Server response check version msg:" + reply, "Finish Update.",
            "====================="};
  }

  kv::test::NoProxies noProxies_;
  ScriptedServer server_;
  fs::path payloadFile_;
  std::string payloadMd5_;
  std::vector<Launch> launches_;
};

TEST_F(UpdateDriverTest, SuccessfulAttemptThenAnAttemptWithoutUpdate) {
  // The download here is not signed, so a build with a key would reject it; the expected log ends
  // with kNoKeyLine.
  if (!kv::update::BuiltInUpdateTrust().publicKey.empty()) {
    GTEST_SKIP() << "built with an update key: the test's download is not signed with it";
  }
  const std::string download = server_.BaseUrl() + "/file";
  const std::string size = std::to_string(fs::file_size(payloadFile_));
  const fs::path dataHome = kv::test::UpdateSandboxDataHome();
  const fs::path tempExe = dataHome / "cache/q7kovrtmp.exe";
  SetVersionReply("{base}/file");
  Run();

  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0].tempExe, tempExe.string());
  EXPECT_EQ(launches_[0].installedExe, (dataHome / "rozovizo_7/kovr/korvane_unit_tests").string());
  const std::vector<std::string> success = {server_.BaseUrl() + kQuery,
                                            "Http QueryInfoStatusCode:200",
                                            "Server response check version msg:" + download,
                                            "ExcuUpdate,URL=" + download,
                                            "Http QueryInfoStatusCode:200",
                                            "Content length:" + size,
                                            "Finish download,file size=" + size,
                                            "Finish download,file md5=" + payloadMd5_,
                                            kv::test::kNoKeyLine};
  kv::test::ExpectRunLog(success, "successful attempt");
  // The hand-over only records paths, so the download stays in the cache.
  EXPECT_TRUE(fs::exists(tempExe));

  // The next attempt removes the earlier download before it asks the server.
  SetVersionReply("0");
  Run();
  // Still one launch: the reply "0" leads to no hand-over.
  EXPECT_EQ(launches_.size(), 1u);
  EXPECT_FALSE(fs::exists(tempExe));
  // The run log accumulates across attempts, so the second attempt's lines are expected after the
  // first's.
  std::vector<std::string> both = success;
  for (const std::string& line : NoUpdate("0")) {
    both.push_back(line);
  }
  kv::test::ExpectRunLog(both, "second attempt");
  const auto requests = server_.Requests();
  // Three requests: the second attempt asks for no file.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, kQuery);
  EXPECT_EQ(requests[1].target, "/file");
  EXPECT_EQ(requests[2].target, kQuery);
}

TEST_F(UpdateDriverTest, FailedDownloadReturnsToTheLogin) {
  struct Case {
    const char* name;
    std::string routes;
    std::vector<std::string> tail;  // after the request URL, status and reply lines
  };
  const std::string file = ScriptedServer::JsonString(payloadFile_);
  const std::string size = std::to_string(fs::file_size(payloadFile_));
  const std::string download = server_.BaseUrl() + "/file";
  const std::vector<std::string> downloadHead = {
      "ExcuUpdate,URL=" + download, "Http QueryInfoStatusCode:200", "Content length:" + size};
  // The short body makes the log stop right after "Content length", with no finish lines; a 404
  // stops it after the status.
  const Case cases[] = {
      {"body one byte short",
       R"({"file": )" + file + R"(, "close_after": )" +
           std::to_string(fs::file_size(payloadFile_) - 1) + "}",
       downloadHead},
      {"status 404",
       R"({"status": 404})",
       {"ExcuUpdate,URL=" + download, "Http QueryInfoStatusCode:404"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resetting per case empties the run log so each case's expected lines start at the top.
    kv::test::ResetUpdateSandbox();
    server_.SetRoutes(R"({"/getClientVersion.php": {"body": "{base}/file"}, "/file": )" + c.routes +
                      "}");
    Run();
    EXPECT_TRUE(launches_.empty());
    std::vector<std::string> expected = {server_.BaseUrl() + kQuery, "Http QueryInfoStatusCode:200",
                                         "Server response check version msg:" + download};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    kv::test::ExpectRunLog(expected, c.name);
  }
}

TEST_F(UpdateDriverTest, UnreachableServer) {
  const int port = ScriptedServer::UnusedPort();
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  ::setenv("KORVANE_UPDATE_URL", base.c_str(), 1);
  Run();
  EXPECT_TRUE(launches_.empty());
  // The failed query still logs an empty reply and finishes normally.
  kv::test::ExpectRunLog(
      {base + kQuery, "Try Download File Exception",
       FailureTextMatching(kv::test::ConnectionRefusedText(port)),
       "Server response check version msg:", "Finish Update.", "====================="},
      "unreachable server");
}

TEST_F(UpdateDriverTest, OversizedRunLogIsDeletedFirst) {
  SetVersionReply("-1");
  struct Case {
    const char* name;
    std::uintmax_t size;
    bool kept;
  };
  // The limit is 10485760 bytes; one byte more and the earlier log is deleted before the attempt
  // writes.
  const Case cases[] = {
      {"one byte over the limit", 10485761, false},
      {"exactly at the limit", 10485760, true},
      {"small", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kv::test::ResetUpdateSandbox();
    const std::string earlier(c.size, 'x');
    std::ofstream(kv::app::GetRunLogPath(), std::ios::binary) << earlier;
    Run();
    std::ifstream stream(kv::app::GetRunLogPath(), std::ios::binary);
    // Reads nothing when the log should have been deleted, so the comparison is then with "".
    std::string start(c.kept ? c.size : 0, '\0');
    stream.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_TRUE(start == (c.kept ? earlier : "")) << "the earlier log was not kept as it was";
    // The new lines are checked after the kept bytes, or from the start when the log was deleted.
    kv::test::ExpectRunLog(NoUpdate("-1"), c.name, c.kept ? c.size : 0);
  }
}

}  // namespace
