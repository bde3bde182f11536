// The desktop portal's global shortcuts client against a stand-in portal
// (tests/support/fake_portal.py) on a private bus this test starts: binding,
// activations, the user changing a trigger, the portal refusing and the
// portal going away. Never the user's own session bus.

#include "platform/linux/GlobalShortcutsPortal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/GlibPtr.h"
#include "tests/support/TempFolder.h"

namespace {

using kv::platform::BoundShortcut;
using kv::platform::GErrorPtr;
using kv::platform::GlobalShortcutsPortal;
using kv::platform::GObjectPtr;
using kv::platform::PortalShortcut;

// Debian's python3-dbus and python3-gi belong to the system's interpreter.
constexpr char kSystemPython[] = "/usr/bin/python3";
constexpr char kAppId[] = "io.korvane.Launcher";

// A bus with no service folders: nothing is started on demand, so a name
// nobody owns stays unowned (no real portal can answer in the fake's place).
constexpr char kBusConfigTemplate[] = KORVANE_SOURCE_DIR "/tests/support/private-bus.conf";

// A child process whose standard output is read line by line; killed at the end.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    std::vector<const char*> args;
    for (const std::string& arg : argv) {
      args.push_back(arg.c_str());
    }
    args.push_back(nullptr);
    GErrorPtr error;
    process_.reset(g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, error.out()));
    if (process_) {
      output_.reset(g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_.get())));
    } else {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
    }
  }
  ~Child() {
    if (process_) {
      g_subprocess_force_exit(process_.get());
      g_subprocess_wait(process_.get(), nullptr, nullptr);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The next line of output; empty when the output ended (the process died).
  std::string ReadLine() {
    if (!output_) {
      return {};
    }
    kv::platform::GCharPtr line(
        g_data_input_stream_read_line(output_.get(), nullptr, nullptr, nullptr));
    return line ? line.get() : "";
  }

 private:
  GObjectPtr<GSubprocess> process_;
  GObjectPtr<GDataInputStream> output_;
};

// What the client reported, one line per event.
class Recorder final : public kv::platform::GlobalShortcutsPortalEvents {
 public:
  std::vector<std::string> events;
  std::function<void()> onReady;

  void OnPortalReady(bool available, const std::string& why) override {
    events.push_back(available ? "ready" : "unavailable: " + why);
    if (available && onReady) {
      onReady();
    }
  }
  void OnShortcutsBound(const std::vector<BoundShortcut>& shortcuts) override {
    events.push_back("bound" + Describe(shortcuts));
  }
  void OnBindRefused(const std::string& why) override { events.push_back("refused: " + why); }
  void OnShortcutActivated(const std::string& id) override { events.push_back("activated " + id); }
  void OnShortcutsChanged(const std::vector<BoundShortcut>& shortcuts) override {
    events.push_back("changed" + Describe(shortcuts));
  }
  void OnPortalGone(const std::string& why) override { events.push_back("gone: " + why); }
  void OnPortalBack() override { events.push_back("back"); }

 private:
  static std::string Describe(const std::vector<BoundShortcut>& shortcuts) {
    std::string text;
    for (const BoundShortcut& shortcut : shortcuts) {
      text += " " + shortcut.id + "=" + shortcut.triggerDescription;
    }
    return text;
  }
};

const std::vector<PortalShortcut> kLauncherShortcuts = {
    {"boss-key", "Boss key", "CTRL+SHIFT+b"},
    {"fullscreen", "Fullscreen", "F11"},
    {"refresh", "Refresh", "F5"},
};

class GlobalShortcutsPortalTest : public ::testing::Test {
 protected:
  // Starts the private bus and, unless `bindMode` is empty, the fake portal.
  void StartBus(const std::string& bindMode, const std::vector<std::string>& extra = {}) {
    std::ifstream source(kBusConfigTemplate);
    std::string config((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    ASSERT_NE(config.find("@DIR@"), std::string::npos) << kBusConfigTemplate;
    config.replace(config.find("@DIR@"), 5, folder_.path().string());
    kv::test::WriteTestFile(folder_ / "bus.conf", config);
    bus_ = std::make_unique<Child>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address",
                                 "--config-file=" + (folder_ / "bus.conf").string()});
    address_ = bus_->ReadLine();
    ASSERT_FALSE(address_.empty()) << "dbus-daemon did not start (tools/deps.sh test)";
    if (!bindMode.empty()) {
      StartPortal(bindMode, extra);
    }
    GErrorPtr error;
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    ASSERT_TRUE(connection_) << error->message;
  }

  // The fake portal on the bus, replacing the one started before.
  void StartPortal(const std::string& bindMode, const std::vector<std::string>& extra = {}) {
    portalProcess_.reset();
    std::vector<std::string> argv = {
        kSystemPython, KORVANE_SOURCE_DIR "/tests/support/fake_portal.py",
        "--address",   address_,
        "--bind",      bindMode};
    argv.insert(argv.end(), extra.begin(), extra.end());
    portalProcess_ = std::make_unique<Child>(argv);
    ASSERT_EQ(portalProcess_->ReadLine(), "ready")
        << "the fake portal did not start (python3-dbus, python3-gi: tools/deps.sh test)";
  }

  // A client that binds the launcher's shortcuts as soon as the portal is ready.
  void StartClient() {
    recorder_.onReady = [this] { client_->Bind(kLauncherShortcuts); };
    client_ = std::make_unique<GlobalShortcutsPortal>(connection_.get(), kAppId, recorder_);
  }

  // Runs the main context until `done`; a guard against a hang, not a pace.
  bool RunUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      if (!g_main_context_iteration(nullptr, FALSE)) {
        g_usleep(1000);
      }
    }
    return true;
  }
  bool RunUntilEvents(std::size_t count) {
    return RunUntil([&] { return recorder_.events.size() >= count; });
  }

  // A call to the fake's control interface (blocking; the fake answers at once).
  std::string Control(const char* method, GVariant* parameters = nullptr) {
    GErrorPtr error;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_.get(), "io.korvane.test.FakePortal", "/io/korvane/test/FakePortal",
        "io.korvane.test.FakePortal", method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, error.out());
    EXPECT_NE(reply, nullptr) << method << ": " << (error ? error->message : "");
    std::string text;
    if (reply != nullptr) {
      if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(s)"))) {
        const char* value = nullptr;
        g_variant_get(reply, "(&s)", &value);
        text = value;
      }
      g_variant_unref(reply);
    }
    return text;
  }
  std::string Calls() { return Control("Calls"); }
  // A round trip to the fake, then everything it brought is handled: an event
  // the fake or the bus caused before it would have been reported by now.
  void Drain() {
    Calls();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  kv::test::TempFolder folder_;
  std::unique_ptr<Child> bus_;
  std::unique_ptr<Child> portalProcess_;
  std::string address_;
  GObjectPtr<GDBusConnection> connection_;
  Recorder recorder_;
  std::unique_ptr<GlobalShortcutsPortal> client_;
};

TEST_F(GlobalShortcutsPortalTest, RegistersTheAppThenBindsTheShortcutsWithTheirTriggers) {
  StartBus("accept");
  StartClient();
  ASSERT_TRUE(RunUntilEvents(2)) << ::testing::PrintToString(recorder_.events);
  EXPECT_EQ(
      recorder_.events,
      (std::vector<std::string>{"ready", "bound boss-key=CTRL+SHIFT+b fullscreen=F11 refresh=F5"}));
  const std::string calls = Calls();
  // The registry hears of the app before any other portal call.
  const auto registered =
      calls.find(R"({"args": ["io.korvane.Launcher", {}], "call": "Register"})");
  ASSERT_NE(registered, std::string::npos) << calls;
  EXPECT_LT(registered, calls.find(R"("call": "Get")")) << calls;
  EXPECT_LT(registered, calls.find(R"("call": "CreateSession")")) << calls;
  for (const char* shortcut :
       {R"(["boss-key", {"description": "Boss key", "preferred_trigger": "CTRL+SHIFT+b"}])",
        R"(["fullscreen", {"description": "Fullscreen", "preferred_trigger": "F11"}])",
        R"(["refresh", {"description": "Refresh", "preferred_trigger": "F5"}])"}) {
    EXPECT_NE(calls.find(shortcut), std::string::npos) << shortcut << " in " << calls;
  }
  // No parent window: the launcher's are X11 windows the portal cannot name.
  EXPECT_NE(calls.find(R"(]], "", {"handle_token": )"), std::string::npos) << calls;
}

TEST_F(GlobalShortcutsPortalTest, ActivationsAndChangedTriggersReachTheClient) {
  StartBus("accept");
  StartClient();
  ASSERT_TRUE(RunUntilEvents(2)) << ::testing::PrintToString(recorder_.events);
  Control("Activate", g_variant_new("(s)", "boss-key"));
  ASSERT_TRUE(RunUntilEvents(3));
  EXPECT_EQ(recorder_.events[2], "activated boss-key");

  // The user gives the boss key another key; it keeps its id and keeps working.
  Control("ChangeTrigger", g_variant_new("(ss)", "boss-key", "Ctrl+Alt+H"));
  ASSERT_TRUE(RunUntilEvents(4));
  EXPECT_EQ(recorder_.events[3], "changed boss-key=Ctrl+Alt+H");
  Control("Activate", g_variant_new("(s)", "boss-key"));
  Control("Activate", g_variant_new("(s)", "refresh"));
  ASSERT_TRUE(RunUntilEvents(6));
  EXPECT_EQ(recorder_.events[4], "activated boss-key");
  EXPECT_EQ(recorder_.events[5], "activated refresh");
}

TEST_F(GlobalShortcutsPortalTest, RefusalsEndTheClientWithTheirReason) {
  struct Case {
    const char* mode;
    std::vector<std::string> extra;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"cancel", {}, {"ready", "refused: BindShortcuts cancelled by the user (response 1)"}},
      {"other", {}, {"ready", "refused: BindShortcuts refused (response 2)"}},
      {"error",
       {},
       {"ready",
        "refused: GDBus.Error:org.freedesktop.portal.Error.NotAllowed: Binding not "
        "allowed"}},
      {"accept",
       {"--no-shortcuts"},
       {"unavailable: GDBus.Error:org.freedesktop.DBus.Error.UnknownProperty: No such "
        "property"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.extra.empty() ? "" : " " + c.extra[0]));
    client_.reset();
    recorder_.events.clear();
    connection_.reset();
    portalProcess_.reset();
    bus_.reset();
    StartBus(c.mode, c.extra);
    StartClient();
    ASSERT_TRUE(RunUntilEvents(c.expected.size())) << ::testing::PrintToString(recorder_.events);
    // Nothing follows a refusal, not even a late activation.
    if (std::string(c.mode) != "accept") {
      Control("Activate", g_variant_new("(s)", "boss-key"));
    }
    Calls();  // a round trip after the activation: it would have arrived by now
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(recorder_.events, c.expected);
  }
}

TEST_F(GlobalShortcutsPortalTest, NoPortalOnTheBusIsUnavailable) {
  StartBus("");
  StartClient();
  ASSERT_TRUE(RunUntilEvents(1));
  EXPECT_EQ(recorder_.events[0].rfind("unavailable: ", 0), 0u) << recorder_.events[0];
}

TEST_F(GlobalShortcutsPortalTest, ThePortalLeavingTheBusIsReported) {
  StartBus("accept");
  StartClient();
  ASSERT_TRUE(RunUntilEvents(2)) << ::testing::PrintToString(recorder_.events);
  Control("Vanish");
  ASSERT_TRUE(RunUntilEvents(3)) << ::testing::PrintToString(recorder_.events);
  EXPECT_EQ(recorder_.events[2], "gone: the portal left the bus");
}

TEST_F(GlobalShortcutsPortalTest, APortalBackOnTheBusIsReportedOnceAndBindsANewClient) {
  struct Case {
    const char* name;
    std::function<void()> leave;
    std::function<void()> comeBack;
  };
  const Case cases[] = {
      {"the portal gives its name up and takes it again", [this] { Control("Vanish"); },
       [this] { Control("Return"); }},
      // Another process: another unique name on the bus, and none of the old sessions.
      {"the portal process ends and another one starts", [this] { portalProcess_.reset(); },
       [this] { StartPortal("accept"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client_.reset();
    recorder_.events.clear();
    connection_.reset();
    portalProcess_.reset();
    bus_.reset();
    StartBus("accept");
    StartClient();
    ASSERT_TRUE(RunUntilEvents(2)) << ::testing::PrintToString(recorder_.events);
    c.leave();
    ASSERT_TRUE(RunUntilEvents(3)) << ::testing::PrintToString(recorder_.events);
    EXPECT_EQ(recorder_.events[2], "gone: the portal left the bus");
    c.comeBack();
    ASSERT_TRUE(RunUntilEvents(4)) << ::testing::PrintToString(recorder_.events);
    EXPECT_EQ(recorder_.events[3], "back");

    // The ended client stays beside the new one: it reports nothing more.
    std::unique_ptr<GlobalShortcutsPortal> ended = std::move(client_);
    StartClient();
    ASSERT_TRUE(RunUntilEvents(6)) << ::testing::PrintToString(recorder_.events);
    EXPECT_EQ(std::vector<std::string>(recorder_.events.begin() + 4, recorder_.events.end()),
              (std::vector<std::string>{"ready",
                                        "bound boss-key=CTRL+SHIFT+b fullscreen=F11 refresh=F5"}));
    Control("Activate", g_variant_new("(s)", "boss-key"));
    ASSERT_TRUE(RunUntilEvents(7)) << ::testing::PrintToString(recorder_.events);
    Drain();
    EXPECT_EQ(std::vector<std::string>(recorder_.events.begin() + 6, recorder_.events.end()),
              std::vector<std::string>{"activated boss-key"});
  }
}

TEST_F(GlobalShortcutsPortalTest, ARefusalIsFinalEvenWhenThePortalComesBack) {
  StartBus("cancel");
  StartClient();
  ASSERT_TRUE(RunUntilEvents(2)) << ::testing::PrintToString(recorder_.events);
  Control("Vanish");
  Control("Return");
  Drain();
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{
                "ready", "refused: BindShortcuts cancelled by the user (response 1)"}));
}

TEST_F(GlobalShortcutsPortalTest, ThePortalLeavingWhileBindingIsARefusal) {
  StartBus("accept");
  // Ready, but the portal goes before the client binds.
  recorder_.onReady = [this] {
    Control("Vanish");
    client_->Bind(kLauncherShortcuts);
  };
  client_ = std::make_unique<GlobalShortcutsPortal>(connection_.get(), kAppId, recorder_);
  ASSERT_TRUE(RunUntilEvents(2)) << ::testing::PrintToString(recorder_.events);
  EXPECT_EQ(recorder_.events[0], "ready");
  EXPECT_EQ(recorder_.events[1].rfind("refused: ", 0), 0u) << recorder_.events[1];
}

TEST_F(GlobalShortcutsPortalTest, TheSessionIsClosedWhenTheClientGoes) {
  StartBus("accept");
  StartClient();
  ASSERT_TRUE(RunUntilEvents(2));
  client_.reset();
  ASSERT_TRUE(RunUntil([&] { return Calls().find("Session.Close") != std::string::npos; }));
}

}  // namespace
