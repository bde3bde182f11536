#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/Gui.h"
#include "platform/linux/GlibPtr.h"
#include "platform/linux/gtk/GlobalHotkeys.h"
#include "platform/linux/gtk/GtkPtr.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef union _GdkEvent GdkEvent;
typedef void GdkXEvent;

namespace kv::platform {

class GtkWindowImpl;

// Where the web engine keeps its data (cookies included) and its disk cache.
struct WebFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

// The GTK 3 / WebKitGTK 4.1 implementation of the window system: on X11
// (XWayland included), or natively on Wayland with what Wayland allows.
class GtkGui final : public Gui {
 public:
  explicit GtkGui(WebFolders webFolders);
  ~GtkGui() override;
  GtkGui(const GtkGui&) = delete;
  GtkGui& operator=(const GtkGui&) = delete;

  bool Initialize() override;
  std::unique_ptr<Window> MakeWindow(const WindowOptions& options, WindowEvents& events) override;
  std::unique_ptr<WebView> MakeWebView(Window& host, WebViewEvents& events,
                                       const WebViewOptions& options) override;
  std::unique_ptr<Image> DecodePng(std::span<const std::uint8_t> bytes) override;
  std::unique_ptr<Image> DecodeScaledPng(std::span<const std::uint8_t> bytes,
                                         std::span<const std::uint8_t> doubleSize) override;
  std::unique_ptr<Image> CreateImage(int width, int height,
                                     std::span<const std::uint32_t> argb) override;
  std::unique_ptr<Image> CreateScaledImage(int width, int height,
                                           std::span<const std::uint32_t> argb,
                                           std::span<const std::uint8_t> doubleSizePng) override;
  std::unique_ptr<Canvas> CreateCanvas(Size size) override;
  Size ScreenSize() override;
  Rect WorkArea() override;
  bool IsActiveApplication() override;
  bool SendWindowMessage(NativeWindowId target, int message, std::int64_t param) override;
  bool WindowExists(NativeWindowId target) override;
  std::optional<Size> WindowClientSize(NativeWindowId target) override;
  std::unique_ptr<WindowProbe> MakeWindowProbe() override;
  void RunMainLoop() override;
  void QuitMainLoop() override;
  void RunOnUiThread(std::function<void()> task) override;
  void ClearWebData(std::function<void(bool)> done) override;
  std::filesystem::path WebCacheFolder() override { return webFolders_.cache; }

  // --- for the backend's windows
  void AddWindow(GtkWindowImpl* window);
  void RemoveWindow(GtkWindowImpl* window);
  // Global hotkeys, see GlobalHotkeys.
  HotkeyReach GrabHotkey(GtkWindowImpl* owner, int id, int modifiers, int key,
                         const HotkeyLabel& label);
  void UngrabHotkey(GtkWindowImpl* owner, int id);
  bool DeliverWindowKey(int key, int modifiers);
  // The one web engine context of the process (persistent data, cookies kept).
  WebKitWebContext* WebContext();
  // A web view whose owner is gone, taken out of its window. It is kept for a
  // moment so that the next view made (the main window's after the login)
  // takes over its web process instead of starting another one; unused, it
  // goes after kRetiredViewMs.
  void KeepRetiredView(OwnedWidgetPtr view);
  OwnedWidgetPtr TakeRetiredView();
  static constexpr unsigned kRetiredViewMs = 5000;

 private:
  static int FilterXEvent(GdkXEvent* xevent, GdkEvent* event, void* data);
  bool HandleXEvent(void* xevent);
  // The X input focus is on one of this program's windows.
  bool HasInputFocus();
  void ReportNoForeignWindows(NativeWindowId target);

  const WebFolders webFolders_;
  bool initialized_ = false;
  bool foreignWindowsReported_ = false;
  std::vector<GtkWindowImpl*> windows_;
  std::unique_ptr<GlobalHotkeys> hotkeys_;  // made by Initialize
  GObjectPtr<WebKitWebContext> webContext_;
  OwnedWidgetPtr retiredView_;  // after the context: goes first
  unsigned retiredViewTimer_ = 0;
};

}  // namespace kv::platform
