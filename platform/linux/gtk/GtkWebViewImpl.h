#pragma once
// A WebView on WebKitGTK 4.1: a WebKitWebView inside its host window's layout.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/WebView.h"
#include "platform/linux/GlibPtr.h"
#include "platform/linux/gtk/GtkPtr.h"

namespace kv::platform {

class GtkGui;
class GtkWindowImpl;

class GtkWebViewImpl final : public WebView {
 public:
  GtkWebViewImpl(GtkGui& gui, GtkWindowImpl& host, WebViewEvents& events,
                 const WebViewOptions& options);
  ~GtkWebViewImpl() override;

  void Navigate(const std::string& url) override;
  void Reload() override;
  std::string Url() const override;
  void Place(const Rect& rect) override;
  Rect Placement() const override { return placement_; }
  void Focus() override;
  void ShowErrorPage(const std::string& html, const std::string& url) override;
  void SetRecoveryTimer(int ms) override;

 private:
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                WebKitHitTestResult* hit, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static void OnScriptMessage(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                              gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri,
                               GError* error, gpointer self);
  static gboolean OnLoadFailedWithTlsErrors(WebKitWebView* view, gchar* uri,
                                            GTlsCertificate* certificate,
                                            GTlsCertificateFlags errors, gpointer self);
  static void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     gpointer self);
  static void OnNetworkChanged(GNetworkMonitor* monitor, gboolean available, gpointer self);
  static gboolean OnRecoveryTimerElapsed(gpointer self);
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);

  bool DecideResponse(WebKitResponsePolicyDecision* decision);
  void ReportLoadFailure(const LoadFailure& failure);
  // The engine draws the view from now on (its first load committed or ended).
  void EndFirstLoad();
  // Runs `task` from the main loop, unless the view is gone by then: lets an
  // owner load again without doing so inside the engine's own signal.
  void Later(std::function<void()> task);

  GtkGui& gui_;
  WebViewEvents& events_;
  GObjectPtr<WebKitUserContentManager> contentManager_;
  OwnedWidgetPtr view_;  // declared after the content manager: goes first
  Rect placement_;
  // The engine, asked to draw a view whose first load is under way, waits up
  // to half a second for a picture the page cannot give before it commits; so
  // until then the view is painted blank here and the engine is not asked.
  bool firstLoadOver_ = false;
  // The error page: shown until a page of the site commits; its own load
  // events are kept from the owner.
  bool errorPageShown_ = false;
  bool errorPageLoading_ = false;
  // A failed load was reported: its end follows as a completed document.
  bool failedLoadEnding_ = false;
  std::string failedUrl_;
  // The HTTP status of a top-level document the view refused to show (5xx).
  int refusedStatus_ = 0;
  bool networkAvailable_ = true;
  guint recoveryTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kv::platform
