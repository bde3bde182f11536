/*
 * Backs the platform interface with GTK 3: it chooses the display backend, makes windows and web
 * views, answers screen and focus queries, and reaches other programs' X11 windows. MakeWindow and
 * MakeWebView return null until Initialize succeeds. On X11, Initialize installs one X event
 * filter that routes _KORVANE_MESSAGE client messages to the matching window's OnMessage, and
 * root-window key presses to GlobalHotkeys. windows_ is the list of live windows kept by AddWindow
 * and RemoveWindow, which GlobalHotkeys reads by reference. One WebKit context is made lazily and
 * shared, and at most one retired web view is kept for a limited time.
 */
#include "platform/linux/gtk/GtkGui.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>

#include "platform/AppIdentity.h"
#include "platform/linux/HotkeyRoutes.h"
#include "platform/linux/gtk/CairoPainter.h"
#include "platform/linux/gtk/DisplayKind.h"
#include "platform/linux/gtk/GtkWebViewImpl.h"
#include "platform/linux/gtk/GtkWindowImpl.h"
#include "platform/linux/gtk/X11ErrorTrap.h"
#include "platform/linux/gtk/XcbWindowProbe.h"

namespace kv::platform {

namespace {

// The ClientMessage type that carries SendWindowMessage between processes.
constexpr char kMessageAtom[] = "_KORVANE_MESSAGE";

// Returns the primary monitor, else the first monitor GDK lists; the result is null without a
// default display.
GdkMonitor* PrimaryMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    return nullptr;
  }
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

}  // namespace

GtkGui::GtkGui(WebFolders webFolders) : webFolders_(std::move(webFolders)) {}

GtkGui::~GtkGui() {
  // The timer's callback uses this object, so the timer must not fire after destruction.
  if (retiredViewTimer_ != 0) {
    g_source_remove(retiredViewTimer_);
  }
  // The filter was added only when Initialize ran on an X11 display, and removing it keeps GDK
  // from calling into a destroyed object.
  if (initialized_ && IsX11Display()) {
    gdk_window_remove_filter(nullptr, reinterpret_cast<GdkFilterFunc>(&GtkGui::FilterXEvent), this);
  }
}

bool GtkGui::Initialize() {
  if (initialized_) {
    return true;
  }
  // X11 first (an X server, or XWayland in a Wayland session): every
  // behaviour of the launcher is there. Natively on Wayland when no X server
  // answers, or when the user chose a backend with GDK_BACKEND, which is kept.
  const char* chosen = g_getenv("GDK_BACKEND");
  // An empty GDK_BACKEND counts as unset.
  if (chosen == nullptr || *chosen == '\0') {
    gdk_set_allowed_backends("x11,wayland");
  }
  // Every window gets the same WM_CLASS, whatever the executable is called
  // (the installed copy, the update download, the uninstaller's temporary
  // copy), matching the StartupWMClass of the launcher's desktop entries.
  g_set_prgname(kWindowInstanceName);
  gdk_set_program_class(kWindowClassName);
  // A failure leaves initialized_ false, so a later call tries again.
  if (gtk_init_check(nullptr, nullptr) == FALSE || gdk_display_get_default() == nullptr) {
    return false;
  }
  if (IsX11Display()) {
    // A null window makes the filter see the events of every window, including the root-window key
    // presses that the hotkey grabs produce.
    gdk_window_add_filter(nullptr, reinterpret_cast<GdkFilterFunc>(&GtkGui::FilterXEvent), this);
  } else {
    g_log("korvane", G_LOG_LEVEL_MESSAGE,
          "Running natively on Wayland (%s): hotkeys reach beyond the launcher only through "
          "the desktop portal; no windows inside other programs' windows.",
          gdk_display_get_name(gdk_display_get_default()));
  }
  // hotkeys_ is made only here, so it stays null until Initialize succeeds.
  hotkeys_ = std::make_unique<GlobalHotkeys>(windows_, IsWaylandSession());
  initialized_ = true;
  return true;
}

std::unique_ptr<Window> GtkGui::MakeWindow(const WindowOptions& options, WindowEvents& events) {
  if (!initialized_) {
    return nullptr;
  }
  return GtkWindowImpl::Create(*this, options, events);
}

std::unique_ptr<WebView> GtkGui::MakeWebView(Window& host, WebViewEvents& events,
                                             const WebViewOptions& options) {
  // A host from another backend casts to null and gets no web view.
  auto* hostImpl = dynamic_cast<GtkWindowImpl*>(&host);
  if (!initialized_ || hostImpl == nullptr) {
    return nullptr;
  }
  return std::make_unique<GtkWebViewImpl>(*this, *hostImpl, events, options);
}

std::unique_ptr<Image> GtkGui::DecodePng(std::span<const std::uint8_t> bytes) {
  return DecodePngBytes(bytes);
}

std::unique_ptr<Image> GtkGui::DecodeScaledPng(std::span<const std::uint8_t> bytes,
                                               std::span<const std::uint8_t> doubleSize) {
  return DecodeScaledPngBytes(bytes, doubleSize);
}

std::unique_ptr<Image> GtkGui::CreateImage(int width, int height,
                                           std::span<const std::uint32_t> argb) {
  return ImageFromPixels(width, height, argb);
}

std::unique_ptr<Image> GtkGui::CreateScaledImage(int width, int height,
                                                 std::span<const std::uint32_t> argb,
                                                 std::span<const std::uint8_t> doubleSizePng) {
  return ScaledImageFromPixels(width, height, argb, doubleSizePng);
}

std::unique_ptr<Canvas> GtkGui::CreateCanvas(Size size) {
  // Windows of this display are drawn at the monitor's scale (GDK_SCALE); a
  // canvas that ends up on one is drawn at that scale too.
  GdkMonitor* monitor = initialized_ ? PrimaryMonitor() : nullptr;
  // The scale is 1 when the object is not initialized or no monitor is found.
  return std::make_unique<CairoCanvas>(
      size, monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1);
}

Size GtkGui::ScreenSize() {
  GdkMonitor* monitor = PrimaryMonitor();
  if (monitor == nullptr) {
    return {};
  }
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  return {geometry.width, geometry.height};
}

Rect GtkGui::WorkArea() {
  GdkMonitor* monitor = PrimaryMonitor();
  if (monitor == nullptr) {
    return {};
  }
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

// GTK's own notion is not enough: while a grabbed hotkey is down, the X server
// tells the focused window that the focus went to the grab (FocusOut with
// NotifyGrab), and GTK counts the window inactive until the key is released,
// just when a hotkey handler asks. The X input focus itself does not move.
bool GtkGui::IsActiveApplication() {
  // Any active toplevel answers at once; the X input focus is consulted only when none is active.
  GListPtr toplevels(gtk_window_list_toplevels());
  for (GList* item = toplevels.get(); item != nullptr; item = item->next) {
    if (gtk_window_is_active(GTK_WINDOW(item->data))) {
      return true;
    }
  }
  return HasInputFocus();
}

bool GtkGui::HasInputFocus() {
  Display* display = DefaultXDisplay();
  // Without an X display there is nothing to ask, and the answer is false.
  if (display == nullptr) {
    return false;
  }
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  // The focus may sit on a child of a toplevel (GDK's own focus window, for one).
  X11ErrorTrap trap(gdkDisplay);
  bool ours = false;
  // Walks up from the focus window until one of GDK's windows on this display is found or the top
  // is reached; None and PointerRoot mean the focus is not on a single window.
  while (focus != None && focus != PointerRoot && !ours) {
    ours = gdk_x11_window_lookup_for_display(gdkDisplay, focus) != nullptr;
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, focus, &root, &parent, &children, &count) == 0) {
      break;
    }
    if (children != nullptr) {
      XFree(children);
    }
    // The walk stops below the root, so the root window itself is never counted as ours.
    focus = parent == root ? None : parent;
  }
  return ours;
}

bool GtkGui::WindowExists(NativeWindowId target) {
  Display* display = DefaultXDisplay();
  if (display == nullptr) {
    ReportNoForeignWindows(target);
    return false;
  }
  if (target <= 0) {
    return false;
  }
  X11ErrorTrap trap(gdk_display_get_default());
  XWindowAttributes attributes;
  // Both the status and any trapped X error count as failure: a bad id may show up only as an
  // error.
  Status status = XGetWindowAttributes(display, static_cast<::Window>(target), &attributes);
  bool failed = trap.Failed();
  return status != 0 && !failed;
}

std::optional<Size> GtkGui::WindowClientSize(NativeWindowId target) {
  Display* display = DefaultXDisplay();
  if (display == nullptr || target <= 0) {
    return std::nullopt;
  }
  X11ErrorTrap trap(gdk_display_get_default());
  XWindowAttributes attributes;
  Status status = XGetWindowAttributes(display, static_cast<::Window>(target), &attributes);
  bool failed = trap.Failed();
  if (status == 0 || failed) {
    return std::nullopt;
  }
  return Size{attributes.width, attributes.height};
}

std::unique_ptr<WindowProbe> GtkGui::MakeWindowProbe() {
  GdkDisplay* display = gdk_display_get_default();
  // Without an X11 display the probe is made without a display name.
  if (!IsX11Display(display)) {
    return std::make_unique<XcbWindowProbe>();
  }
  return std::make_unique<XcbWindowProbe>(gdk_display_get_name(display));
}

// Windows of other processes are X11 windows; a Wayland client cannot reach
// them. Said once, so that a mode that needs them ends with a reason.
void GtkGui::ReportNoForeignWindows(NativeWindowId target) {
  // Only the first call logs; the flag stays set for the life of the object.
  if (!foreignWindowsReported_) {
    foreignWindowsReported_ = true;
    g_log("korvane", G_LOG_LEVEL_WARNING,
          "Window 0x%llx belongs to another program: on Wayland no program can reach or "
          "embed another program's window; run the launcher on X11 (XWayland) for that.",
          static_cast<unsigned long long>(target));
  }
}

bool GtkGui::SendWindowMessage(NativeWindowId target, int message, std::int64_t param) {
  Display* display = DefaultXDisplay();
  // The check rejects a window that is already gone; one that vanishes before the send is caught
  // by the trap.
  if (display == nullptr || !WindowExists(target)) {
    return false;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = static_cast<::Window>(target);
  event.xclient.message_type = XInternAtom(display, kMessageAtom, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = message;
  // The 64-bit param is split over two 32-bit slots: param 4294967298 (2^32 + 2) gives l[1] = 2
  // and l[2] = 1, and HandleXEvent joins them again.
  event.xclient.data.l[1] = static_cast<long>(static_cast<std::uint64_t>(param) & 0xFFFFFFFFu);
  event.xclient.data.l[2] = static_cast<long>(static_cast<std::uint64_t>(param) >> 32);
  X11ErrorTrap trap(gdk_display_get_default());
  // With an empty event mask, X delivers the event to the client that created the target window.
  Status sent = XSendEvent(display, static_cast<::Window>(target), False, NoEventMask, &event);
  XFlush(display);
  bool failed = trap.Failed();
  return sent != 0 && !failed;
}

int GtkGui::FilterXEvent(GdkXEvent* xevent, GdkEvent*, void* data) {
  // GDK_FILTER_REMOVE stops GDK from handling an event that HandleXEvent took; all other events go
  // on as usual.
  return static_cast<GtkGui*>(data)->HandleXEvent(xevent) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

bool GtkGui::HandleXEvent(void* raw) {
  auto* event = static_cast<XEvent*>(raw);
  Display* display = DefaultXDisplay();
  if (display == nullptr) {
    return false;
  }
  if (event->type == ClientMessage &&
      event->xclient.message_type == XInternAtom(display, kMessageAtom, True)) {
    for (GtkWindowImpl* window : windows_) {
      if (window->ExistingXid() == event->xclient.window) {
        // Xlib sign-extends 32-bit data into long on 64-bit systems, so each half is masked back
        // to its low 32 bits before the halves are joined.
        auto low = static_cast<std::uint64_t>(event->xclient.data.l[1]) & 0xFFFFFFFFu;
        auto high = static_cast<std::uint64_t>(event->xclient.data.l[2]) & 0xFFFFFFFFu;
        window->Events().OnMessage(static_cast<int>(event->xclient.data.l[0]),
                                   static_cast<std::int64_t>((high << 32) | low));
        break;
      }
    }
    // A message of this type is consumed even when none of this program's windows has its id.
    return true;
  }
  // Only presses on the root window come from the hotkey grabs; presses in the program's own
  // windows pass on to GTK.
  if (event->type == KeyPress && event->xkey.window == DefaultRootWindow(display)) {
    return hotkeys_->DeliverGrabbedKey(event->xkey.keycode, event->xkey.state);
  }
  return false;
}

HotkeyReach GtkGui::GrabHotkey(GtkWindowImpl* owner, int id, int modifiers, int key,
                               const HotkeyLabel& label) {
  return hotkeys_->GrabHotkey(owner, id, modifiers, key, label);
}

void GtkGui::UngrabHotkey(GtkWindowImpl* owner, int id) {
  hotkeys_->UngrabHotkey(owner, id);
}

bool GtkGui::DeliverWindowKey(int key, int modifiers) {
  // Returns false before Initialize, while hotkeys_ is still null.
  return hotkeys_ && hotkeys_->DeliverWindowKey(key, modifiers);
}

void GtkGui::AddWindow(GtkWindowImpl* window) {
  windows_.push_back(window);
}

void GtkGui::RemoveWindow(GtkWindowImpl* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  // The window leaves the list first, so the hotkey code no longer reports reach changes to it
  // while removing its hotkeys.
  hotkeys_->RemoveWindow(window);
}

void GtkGui::RunMainLoop() {
  gtk_main();
}

void GtkGui::QuitMainLoop() {
  // Calls gtk_main_quit only while a gtk_main is running.
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

void GtkGui::RunOnUiThread(std::function<void()> task) {
  // The task is moved onto the heap and freed by the destroy notify, which runs after its one call
  // or when the source is removed before running.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

WebKitWebContext* GtkGui::WebContext() {
  // Made on first use and shared by every later caller.
  if (!webContext_) {
    std::string data = webFolders_.data.string();
    std::string cache = webFolders_.cache.string();
    GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    std::string cookies = (webFolders_.data / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    webContext_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
  }
  return webContext_.get();
}

void GtkGui::KeepRetiredView(OwnedWidgetPtr view) {
  // A newer view replaces any kept one and restarts the countdown; assigning it releases the
  // previous view.
  if (retiredViewTimer_ != 0) {
    g_source_remove(retiredViewTimer_);
  }
  retiredView_ = std::move(view);
  retiredViewTimer_ = g_timeout_add(
      kRetiredViewMs,
      [](gpointer data) -> gboolean {
        auto* gui = static_cast<GtkGui*>(data);
        // Zeroed first, so later calls do not try to remove a source that has already finished.
        gui->retiredViewTimer_ = 0;
        gui->retiredView_.reset();
        return G_SOURCE_REMOVE;
      },
      this);
}

OwnedWidgetPtr GtkGui::TakeRetiredView() {
  // Taking the view stops its countdown; an empty pointer comes back if the timer already released
  // the view or none was kept.
  if (retiredViewTimer_ != 0) {
    g_source_remove(retiredViewTimer_);
    retiredViewTimer_ = 0;
  }
  return std::move(retiredView_);
}

void GtkGui::ClearWebData(std::function<void(bool)> done) {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(WebContext());
  auto types =
      static_cast<WebKitWebsiteDataTypes>(WEBKIT_WEBSITE_DATA_ALL & ~WEBKIT_WEBSITE_DATA_COOKIES);
  webkit_website_data_manager_clear(
      manager, types, 0, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Owning the callback here frees it once the clear completes, whether or not it succeeded.
        std::unique_ptr<std::function<void(bool)>> callback(
            static_cast<std::function<void(bool)>*>(data));
        bool ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source),
                                                           result, nullptr) != FALSE;
        (*callback)(ok);
      },
      new std::function<void(bool)>(std::move(done)));
}

}  // namespace kv::platform
