#pragma once
// The embedded web engine view (WebKitGTK on Linux), placed inside a window.

#include <string>

#include "platform/Geometry.h"
#include "platform/Window.h"

namespace kv::platform {

// Why the top-level page could not be loaded.
enum class LoadFailureKind {
  kNoConnection,     // the network is down or the host cannot be reached
  kRefused,          // nothing answers at the address's port
  kNameNotResolved,  // the host name is unknown
  kTls,              // the secure connection failed (handshake, certificate)
  kHttpStatus,       // the server answered the page itself with an HTTP 5xx status
};

struct LoadFailure {
  std::string url;  // the address that failed
  LoadFailureKind kind = LoadFailureKind::kNoConnection;
  int httpStatus = 0;  // kHttpStatus: the status
  std::string detail;  // the web engine's own description, for the log
};

// Why the web engine's process that drew the page ended.
enum class WebProcessEnd {
  kCrashed,
  kMemoryLimit,  // ended by the engine for using too much memory
  kTerminated,   // ended on purpose by the engine's owner
};

// The address a link on a page shown with WebView::ShowErrorPage uses to ask
// for another attempt (WebViewEvents::OnErrorPageRetry).
inline constexpr char kErrorPageRetryAddress[] = "korvane-retry:now";

// What the page does, reported to the portable owner. All calls arrive on the
// user-interface thread.
class WebViewEvents {
 public:
  virtual ~WebViewEvents() = default;

  // A navigation is about to start: the top-level page, a frame inside it, or a
  // link that opens a new window. Setting `cancel` stops it.
  virtual void OnBeforeNavigate(const std::string& /*url*/, bool& /*cancel*/) {}
  // The top-level page committed to a new document.
  virtual void OnNavigateComplete(const std::string& /*url*/) {}
  // A document finished loading: the top-level page (`mainFrame` true) or a
  // frame inside it (`mainFrame` false, reported by an injected script).
  virtual void OnDocumentComplete(const std::string& /*url*/, bool /*mainFrame*/) {}
  // A mouse button is pressed in the page (doubleClick: the second press of a
  // double click). Return true to drop it: the page never sees it.
  virtual bool OnMouseDown(MouseButton, bool /*doubleClick*/) { return false; }
  // The page asks for a context menu. Return true to show none.
  virtual bool OnContextMenu() { return false; }
  // A click in a document of the page (only with WebViewOptions::reportClicks):
  // `href` is the href attribute of the innermost element whose tag name is
  // exactly "a" or "A" around the clicked element ("" when it has none);
  // `insideLink` is false when no such element encloses it. `mainFrame` tells
  // whether the click was in the top-level document.
  virtual void OnDocumentClick(const std::string& /*href*/, bool /*insideLink*/,
                               bool /*mainFrame*/) {}

  // The top-level page could not be loaded; the view shows nothing new yet
  // (neither the old page nor an error page of the engine). The end of the
  // failed load follows as OnDocumentComplete(failure.url, true).
  virtual void OnLoadFailed(const LoadFailure& /*failure*/) {}
  // The process that drew the page ended; the view is blank until it loads again.
  virtual void OnWebProcessEnded(WebProcessEnd /*reason*/) {}
  // The machine's network came (back) up.
  virtual void OnNetworkAvailable() {}
  // The page shown by ShowErrorPage followed its kErrorPageRetryAddress link.
  virtual void OnErrorPageRetry() {}
  // The timer of SetRecoveryTimer ran out.
  virtual void OnRecoveryTimer() {}
};

struct WebViewOptions {
  // Inject the click reporting script into every document (OnDocumentClick).
  bool reportClicks = false;
  // Hide the page's scroll bars.
  bool noScrollBars = false;
};

class WebView {
 public:
  virtual ~WebView() = default;
  WebView() = default;
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Loads `url`, an address the engine can load (never empty).
  virtual void Navigate(const std::string& url) = 0;
  virtual void Reload() = 0;
  virtual std::string Url() const = 0;
  // Places the view in its host window's client coordinates; an empty
  // rectangle collapses it (nothing shown, no input).
  virtual void Place(const Rect& rect) = 0;
  virtual Rect Placement() const = 0;
  // Gives the page the keyboard focus.
  virtual void Focus() = 0;

  // Shows `html` in place of the page at `url` that could not be shown; the
  // view's address stays `url`. Nothing of this page is reported as a
  // navigation, a commit, a completed document or a click.
  virtual void ShowErrorPage(const std::string& html, const std::string& url) = 0;
  // OnRecoveryTimer once, `ms` from now; a timer that runs is replaced. A
  // value below 0 stops it.
  virtual void SetRecoveryTimer(int ms) = 0;
};

}  // namespace kv::platform
