/*
 * Checks that every window mode of the application entry, chosen by its command line, gives up
 * with a non-zero code and a message on standard error when the window system cannot start.
 * NoDisplay stands in for the window system: its Initialize fails and is counted, and every other
 * member returns an empty value.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/entry/App.h"
#include "platform/Gui.h"

namespace {

// A window system that is never there.
class NoDisplay final : public kv::platform::Gui {
 public:
  // Fails every time and counts the calls, so a test can see how often the application tried to
  // open the display.
  bool Initialize() override {
    ++calls;
    return false;
  }
  int calls = 0;

  // Nothing below is reached without a display.
  std::unique_ptr<kv::platform::Window> MakeWindow(const kv::platform::WindowOptions&,
                                                   kv::platform::WindowEvents&) override {
    return nullptr;
  }
  std::unique_ptr<kv::platform::WebView> MakeWebView(kv::platform::Window&,
                                                     kv::platform::WebViewEvents&,
                                                     const kv::platform::WebViewOptions&) override {
    return nullptr;
  }
  std::unique_ptr<kv::platform::Image> DecodePng(std::span<const std::uint8_t>) override {
    return nullptr;
  }
  std::unique_ptr<kv::platform::Image> CreateImage(int, int,
                                                   std::span<const std::uint32_t>) override {
    return nullptr;
  }
  std::unique_ptr<kv::platform::Canvas> CreateCanvas(kv::platform::Size) override {
    return nullptr;
  }
  kv::platform::Size ScreenSize() override { return {}; }
  kv::platform::Rect WorkArea() override { return {}; }
  bool IsActiveApplication() override { return false; }
  bool SendWindowMessage(kv::platform::NativeWindowId, int, std::int64_t) override { return false; }
  bool WindowExists(kv::platform::NativeWindowId) override { return false; }
  std::optional<kv::platform::Size> WindowClientSize(kv::platform::NativeWindowId) override {
    return std::nullopt;
  }
  std::unique_ptr<kv::platform::WindowProbe> MakeWindowProbe() override { return nullptr; }
  void RunMainLoop() override {}
  void QuitMainLoop() override {}
  void RunOnUiThread(std::function<void()>) override {}
  // Calls done at once with false, so anything waiting on the callback still finishes.
  void ClearWebData(std::function<void(bool)> done) override { done(false); }
  std::filesystem::path WebCacheFolder() override { return {}; }
};

TEST(AppModes, WindowModesEndWithAMessageWhenThereIsNoDisplay) {
  struct Case {
    const char* name;
    const char* commandLine;
  } const cases[] = {
      {"ordinary, empty", ""},
      {"ordinary, shortcut argument", "1"},
      {"ordinary, -d alone", "-d"},
      {"ordinary, handle 0", "-frameWnd=0 -gameurl=http://h/"},
      {"game window", "-frameWnd=4242 -gameurl=http://h/"},
      {"uninstall confirmation", "/opt/korvane -u"},
  };
  for (const Case& c : cases) {
    // A new double for each case keeps the call count per mode.
    NoDisplay gui;
    testing::internal::CaptureStderr();
    const int code = kv::app::CLorvik_Q7App(gui).InitInstance(c.commandLine);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(code, 0) << c.name;
    // Exactly one call: each mode asks for the display once and stops at the failure.
    EXPECT_EQ(gui.calls, 1) << c.name;
    // The text is read from captured standard error, so the message must go there and not to
    // standard output.
    EXPECT_NE(errors.find("cannot open the display"), std::string::npos)
        << c.name << ": " << errors;
  }
}

}  // namespace
