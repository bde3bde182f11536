/*
 * Places a WebKit view in a host window's client layout and turns the engine's signals into
 * WebViewEvents calls. The constructor builds a content manager with scripts in an isolated world,
 * then makes the view. The view reuses a retired view's web process when the gui holds one. The
 * destructor disconnects everything and hands a still-parented view back to the gui. Several flags
 * carry state between signal handlers. DecideResponse stores a refused 5xx status, and
 * OnLoadFailed classifies it and sets failedLoadEnding_. The following LOAD_FINISHED is then
 * reported as completion under the failed URL. Work that must not run inside a signal goes through
 * Later, which checks alive_.
 */
#include "platform/linux/gtk/GtkWebViewImpl.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/linux/GlibPtr.h"
#include "platform/linux/gtk/GtkGui.h"
#include "platform/linux/gtk/GtkWindowImpl.h"

namespace kv::platform {

namespace {

// Must equal the name the scripts post to and the detail of the "script-message-received" signal
// connected in the constructor.
constexpr char kHandlerName[] = "korvane";
// The scripts and their message channel live in a script world of their own:
// the page's scripts can neither see nor imitate them.
constexpr char kScriptWorld[] = "korvane";

// WebKit reports load events of the top-level page only; frames report theirs
// through this script.
constexpr char kFrameLoadScript[] = R"JS((function () {
  if (window === window.top) return;
  window.addEventListener('load', function () {
    try {
      window.webkit.messageHandlers.korvane.postMessage({kind: 'frame', url: String(location.href)});
    } catch (e) {}
  });
})();)JS";

// Every click in a document, seen first (capture phase): the innermost element
// whose tag name is exactly "a" or "A" around the target, and its href.
constexpr char kClickScript[] = R"JS((function () {
  document.addEventListener('click', function (event) {
    var element = event.target;
    while (element && element.nodeType !== 1) element = element.parentNode;
    var link = null;
    for (; element; element = element.parentElement) {
      if (element.tagName === 'a' || element.tagName === 'A') { link = element; break; }
    }
    var href = link ? link.getAttribute('href') : null;
    try {
      window.webkit.messageHandlers.korvane.postMessage({
        kind: 'click', href: href === null ? '' : String(href), link: link !== null,
        top: window === window.top});
    } catch (e) {}
  }, true);
})();)JS";

// Added in every frame at user level when the view asks for no scroll bars.
constexpr char kNoScrollBarsStyle[] = "html, body { overflow: hidden !important; }";

using UserScriptPtr = GHolder<WebKitUserScript, webkit_user_script_unref>;
using UserStyleSheetPtr = GHolder<WebKitUserStyleSheet, webkit_user_style_sheet_unref>;

// Runs in every frame at document start, inside kScriptWorld.
void AddScript(WebKitUserContentManager* manager, const char* source) {
  UserScriptPtr script(webkit_user_script_new_for_world(
      source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kScriptWorld, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

// Empty when the property is missing or not a string; numbers are not converted.
std::string StringProperty(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) {
    return {};
  }
  GCharPtr text(jsc_value_to_string(value.get()));
  return text ? std::string(text.get()) : std::string();
}

// JavaScript truthiness; a missing property gives false.
bool BoolProperty(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  return value && jsc_value_to_boolean(value.get());
}

// Which failures of the top-level page get the owner's error page; the others
// (a load cancelled by the next one, a download, an unknown scheme) keep the
// engine's own handling. `refusedStatus`: the 5xx status of a document the
// view refused, which ends its load with a policy error.
std::optional<LoadFailureKind> ClassifyLoadError(const GError* error, int refusedStatus) {
  if (error == nullptr) {
    return std::nullopt;
  }
  if (error->domain == G_RESOLVER_ERROR) {
    return LoadFailureKind::kNameNotResolved;
  }
  if (error->domain == G_TLS_ERROR) {
    return LoadFailureKind::kTls;
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      // A load cancelled because another replaced it is not a failure.
      case G_IO_ERROR_CANCELLED:
        return std::nullopt;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return LoadFailureKind::kRefused;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return LoadFailureKind::kNameNotResolved;
      default:
        // Any other I/O error counts as no connection.
        return LoadFailureKind::kNoConnection;
    }
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    if (error->code == WEBKIT_NETWORK_ERROR_FAILED ||
        error->code == WEBKIT_NETWORK_ERROR_TRANSPORT) {
      return LoadFailureKind::kNoConnection;
    }
    return std::nullopt;
  }
  // A policy interruption counts only after DecideResponse recorded a 5xx. Otherwise, a download
  // for instance, the engine's handling stays.
  if (error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE &&
      refusedStatus != 0) {
    return LoadFailureKind::kHttpStatus;
  }
  return std::nullopt;
}

}  // namespace

GtkWebViewImpl::GtkWebViewImpl(GtkGui& gui, GtkWindowImpl& host, WebViewEvents& events,
                               const WebViewOptions& options)
    : gui_(gui), events_(events) {
  contentManager_.reset(webkit_user_content_manager_new());
  // Connected before the handler is registered, so no message can arrive unheard.
  g_signal_connect(contentManager_.get(), "script-message-received::korvane",
                   G_CALLBACK(OnScriptMessage), this);
  webkit_user_content_manager_register_script_message_handler_in_world(contentManager_.get(),
                                                                       kHandlerName, kScriptWorld);
  // The frame-load script is always added; clicks are reported only on request.
  AddScript(contentManager_.get(), kFrameLoadScript);
  if (options.reportClicks) {
    AddScript(contentManager_.get(), kClickScript);
  }
  if (options.noScrollBars) {
    UserStyleSheetPtr sheet(
        webkit_user_style_sheet_new(kNoScrollBarsStyle, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
    webkit_user_content_manager_add_style_sheet(contentManager_.get(), sheet.get());
  }

  // A view whose owner has just gone hands its web process on to this one:
  // the page of the next window (the game after the login) loads without
  // waiting for a new process, and only one process remains.
  OwnedWidgetPtr retired = gui.TakeRetiredView();
  // "related-view" puts the new view in the retired view's web process and context; otherwise the
  // gui's single context is used.
  if (retired) {
    view_.reset(GTK_WIDGET(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", retired.get(),
                                       "user-content-manager", contentManager_.get(), nullptr))));
  } else {
    view_.reset(GTK_WIDGET(
        g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", gui.WebContext(),
                                       "user-content-manager", contentManager_.get(), nullptr))));
  }
  // Dropped once the new view exists.
  retired.reset();
  g_signal_connect(view_.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  g_signal_connect(view_.get(), "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(view_.get(), "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(view_.get(), "button-press-event", G_CALLBACK(OnButtonPress), this);
  g_signal_connect(view_.get(), "context-menu", G_CALLBACK(OnContextMenu), this);
  g_signal_connect(view_.get(), "create", G_CALLBACK(OnCreate), this);
  g_signal_connect(view_.get(), "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(view_.get(), "load-failed-with-tls-errors",
                   G_CALLBACK(OnLoadFailedWithTlsErrors), this);
  g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  // The current state is stored so OnNetworkChanged reports only a change from offline to online.
  networkAvailable_ = g_network_monitor_get_network_available(monitor) != FALSE;
  g_signal_connect(monitor, "network-changed", G_CALLBACK(OnNetworkChanged), this);
  // Stays hidden until Place gives it a non-empty rectangle.
  gtk_widget_set_size_request(view_.get(), 1, 1);
  gtk_layout_put(GTK_LAYOUT(host.ClientWidget()), view_.get(), 0, 0);
  gtk_widget_hide(view_.get());
}

// The members then destroy the view and drop the content manager.
GtkWebViewImpl::~GtkWebViewImpl() {
  *alive_ = false;
  // -1 cancels a pending recovery timer without starting another, so it cannot fire on a destroyed
  // object.
  SetRecoveryTimer(-1);
  // The monitor is process-wide and outlives this view, so its handler must go.
  g_signal_handlers_disconnect_by_data(g_network_monitor_get_default(), this);
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  g_signal_handlers_disconnect_by_data(contentManager_.get(), this);
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      contentManager_.get(), kHandlerName, kScriptWorld);
  // Still in its window (not destroyed with it): kept for the next view.
  if (GtkWidget* parent = gtk_widget_get_parent(view_.get())) {
    // Loading stops before the view is handed over, so a retired view does no work.
    webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view_.get()));
    gtk_container_remove(GTK_CONTAINER(parent), view_.get());
    // Moved out, so the member's destructor no longer destroys it.
    gui_.KeepRetiredView(std::move(view_));
  }
}

void GtkWebViewImpl::Navigate(const std::string& url) {
  // A new load clears errorPageLoading_, so its events reach the owner even if the error page
  // never finished.
  errorPageLoading_ = false;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_.get()), url.c_str());
}

void GtkWebViewImpl::Reload() {
  errorPageLoading_ = false;
  webkit_web_view_reload(WEBKIT_WEB_VIEW(view_.get()));
}

std::string GtkWebViewImpl::Url() const {
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_.get()));
  // Empty before anything was loaded.
  return uri != nullptr ? uri : "";
}

void GtkWebViewImpl::Place(const Rect& rect) {
  placement_ = rect;
  // An empty rectangle only hides the view; placement_ still records it.
  if (rect.IsEmpty()) {
    gtk_widget_hide(view_.get());
    return;
  }
  // The host window may be gone already (its owner deletes the view later).
  GtkWidget* parent = gtk_widget_get_parent(view_.get());
  if (parent == nullptr || !GTK_IS_LAYOUT(parent)) {
    return;
  }
  gtk_widget_set_size_request(view_.get(), rect.width, rect.height);
  gtk_layout_move(GTK_LAYOUT(parent), view_.get(), rect.x, rect.y);
  gtk_widget_show(view_.get());
}

void GtkWebViewImpl::EndFirstLoad() {
  // Runs once; later commits, finishes and failures change nothing.
  if (firstLoadOver_) {
    return;
  }
  firstLoadOver_ = true;
  // Redraws, so the engine's picture replaces the white fill.
  gtk_widget_queue_draw(view_.get());
}

gboolean GtkWebViewImpl::OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
  // Until the first commit, finish, failure or process end, TRUE stops the engine's own drawing.
  if (static_cast<GtkWebViewImpl*>(data)->firstLoadOver_) {
    return FALSE;  // the engine draws
  }
  cairo_set_source_rgb(cr, 1, 1, 1);  // the blank page the engine would show
  cairo_paint(cr);
  return TRUE;
}

void GtkWebViewImpl::Focus() {
  gtk_widget_grab_focus(view_.get());
}

void GtkWebViewImpl::ShowErrorPage(const std::string& html, const std::string& url) {
  // errorPageShown_ silences script messages and allows Retry; errorPageLoading_ hides this page's
  // own load events from the owner.
  errorPageShown_ = true;
  errorPageLoading_ = true;
  webkit_web_view_load_alternate_html(WEBKIT_WEB_VIEW(view_.get()), html.c_str(), url.c_str(),
                                      nullptr);
}

void GtkWebViewImpl::SetRecoveryTimer(int ms) {
  // Any earlier timer is cancelled first. Calling with 3000 twice leaves one timer, 3 s after the
  // second call; a negative value only cancels.
  if (recoveryTimer_ != 0) {
    g_source_remove(recoveryTimer_);
    recoveryTimer_ = 0;
  }
  if (ms >= 0) {
    recoveryTimer_ =
        g_timeout_add(static_cast<guint>(ms), &GtkWebViewImpl::OnRecoveryTimerElapsed, this);
  }
}

gboolean GtkWebViewImpl::OnRecoveryTimerElapsed(gpointer data) {
  auto* self = static_cast<GtkWebViewImpl*>(data);
  // Cleared before the handler runs, so the handler may start a new timer; returning
  // G_SOURCE_REMOVE makes each timer fire once.
  self->recoveryTimer_ = 0;
  self->events_.OnRecoveryTimer();
  return G_SOURCE_REMOVE;
}

void GtkWebViewImpl::Later(std::function<void()> task) {
  // The weak pointer also covers alive_ itself being gone: the task runs only while this view
  // still exists.
  gui_.RunOnUiThread([alive = std::weak_ptr<bool>(alive_), task = std::move(task)] {
    if (auto still = alive.lock(); still && *still) {
      task();
    }
  });
}

// A top-level document of 500 or more is not shown: the owner's error page
// takes its place, as for a site that does not answer.
bool GtkWebViewImpl::DecideResponse(WebKitResponsePolicyDecision* decision) {
  // Frames and sub-resources keep the default decision (false).
  if (webkit_response_policy_decision_is_main_frame_main_resource(decision) == FALSE) {
    return false;
  }
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const guint status = response != nullptr ? webkit_uri_response_get_status_code(response) : 0;
  // Example: 503 sets refusedStatus_ to 503 and is ignored, so the load fails with a policy error.
  // A 404 is shown and resets refusedStatus_ to 0.
  if (status < 500 || status > 599) {
    refusedStatus_ = 0;
    return false;
  }
  refusedStatus_ = static_cast<int>(status);
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return true;
}

gboolean GtkWebViewImpl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<GtkWebViewImpl*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    return self->DecideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision)) ? TRUE : FALSE;
  }
  // Other decision types keep the engine's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  // The error page's Retry link is the launcher's, never a navigation.
  if (uri != nullptr && std::string(uri) == kErrorPageRetryAddress) {
    // Always refused. The owner hears of it only while an error page is shown, and after the
    // signal handler has returned.
    webkit_policy_decision_ignore(decision);
    if (self->errorPageShown_) {
      self->Later([self] { self->events_.OnErrorPageRetry(); });
    }
    return TRUE;
  }
  bool cancel = false;
  // The owner may set `cancel`, and the navigation is then refused.
  self->events_.OnBeforeNavigate(uri != nullptr ? uri : "", cancel);
  if (cancel) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void GtkWebViewImpl::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkWebViewImpl*>(data);
  if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
    self->EndFirstLoad();
  }
  const char* uri = webkit_web_view_get_uri(view);
  std::string url = uri != nullptr ? uri : "";
  // The end of a failed load (it has no document) is reported as today's
  // completed document, under the address that failed.
  if (event == WEBKIT_LOAD_FINISHED && self->failedLoadEnding_) {
    // Reported under failedUrl_, the address that failed, since the view's own URI may differ.
    self->failedLoadEnding_ = false;
    self->events_.OnDocumentComplete(self->failedUrl_, true);
    return;
  }
  // The error page's commit is swallowed, and its finish clears the flag.
  if (self->errorPageLoading_) {
    if (event == WEBKIT_LOAD_FINISHED) {
      self->errorPageLoading_ = false;
    }
    return;
  }
  if (event == WEBKIT_LOAD_COMMITTED) {
    // A real page has arrived: script messages count again, and Retry is ignored.
    self->errorPageShown_ = false;
    self->events_.OnNavigateComplete(url);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    self->events_.OnDocumentComplete(url, true);
  }
}

void GtkWebViewImpl::ReportLoadFailure(const LoadFailure& failure) {
  refusedStatus_ = 0;
  // Makes the next LOAD_FINISHED report completion of the failed address.
  failedLoadEnding_ = true;
  failedUrl_ = failure.url;
  events_.OnLoadFailed(failure);
}

gboolean GtkWebViewImpl::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                      gpointer data) {
  auto* self = static_cast<GtkWebViewImpl*>(data);
  self->EndFirstLoad();  // a failure before any commit ends the first load too
  // Read before clearing, so a later unrelated failure is not taken for an HTTP status.
  const int refusedStatus = self->refusedStatus_;
  std::optional<LoadFailureKind> kind = ClassifyLoadError(error, refusedStatus);
  self->refusedStatus_ = 0;
  if (!kind) {
    // FALSE leaves the failure to the engine's own handling.
    return FALSE;
  }
  LoadFailure failure;
  failure.url = uri != nullptr ? uri : "";
  failure.kind = *kind;
  failure.httpStatus = *kind == LoadFailureKind::kHttpStatus ? refusedStatus : 0;
  // Example: "HTTP 503" for a refused status, otherwise the error's domain, code and message.
  // `error` is non-null here, because a kind is only found for a non-null error.
  failure.detail = *kind == LoadFailureKind::kHttpStatus
                       ? "HTTP " + std::to_string(refusedStatus)
                       : std::string(g_quark_to_string(error->domain)) + " " +
                             std::to_string(error->code) + ": " + error->message;
  self->ReportLoadFailure(failure);
  // TRUE stops the engine's own error page.
  return TRUE;
}

// A certificate the engine does not trust: the page is not shown, and no
// exception is made for it.
gboolean GtkWebViewImpl::OnLoadFailedWithTlsErrors(WebKitWebView*, gchar* uri, GTlsCertificate*,
                                                   GTlsCertificateFlags errors, gpointer data) {
  LoadFailure failure;
  failure.url = uri != nullptr ? uri : "";
  failure.kind = LoadFailureKind::kTls;
  // The detail is the raw GTlsCertificateFlags bits as a decimal number.
  failure.detail = "certificate errors " + std::to_string(static_cast<int>(errors));
  auto* self = static_cast<GtkWebViewImpl*>(data);
  self->EndFirstLoad();
  self->ReportLoadFailure(failure);
  return TRUE;
}

void GtkWebViewImpl::OnWebProcessTerminated(WebKitWebView*,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer data) {
  auto* self = static_cast<GtkWebViewImpl*>(data);
  self->EndFirstLoad();
  // A dead process sends no pending LOAD_FINISHED, so both flags are cleared here.
  self->errorPageLoading_ = false;
  self->failedLoadEnding_ = false;
  // Memory limit and termination through the API are told apart; any other reason counts as a
  // crash.
  const WebProcessEnd end =
      reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? WebProcessEnd::kMemoryLimit
      : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? WebProcessEnd::kTerminated
                                                         : WebProcessEnd::kCrashed;
  self->Later([self, end] { self->events_.OnWebProcessEnded(end); });
}

void GtkWebViewImpl::OnNetworkChanged(GNetworkMonitor*, gboolean available, gpointer data) {
  auto* self = static_cast<GtkWebViewImpl*>(data);
  // Only offline to online reports; repeated "available" signals do not.
  const bool cameBack = available != FALSE && !self->networkAvailable_;
  self->networkAvailable_ = available != FALSE;
  if (cameBack) {
    self->events_.OnNetworkAvailable();
  }
}

gboolean GtkWebViewImpl::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  // Releases and triple clicks are ignored; a double click is a press with its flag set.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_2BUTTON_PRESS) {
    return FALSE;
  }
  auto* self = static_cast<GtkWebViewImpl*>(data);
  // Button 3 is right and 2 is middle; every other number, extra buttons included, counts as left.
  MouseButton button = event->button == 3   ? MouseButton::kRight
                       : event->button == 2 ? MouseButton::kMiddle
                                            : MouseButton::kLeft;
  return self->events_.OnMouseDown(button, event->type == GDK_2BUTTON_PRESS) ? TRUE : FALSE;
}

gboolean GtkWebViewImpl::OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                       WebKitHitTestResult*, gpointer data) {
  // TRUE suppresses the engine's menu when the owner handles it.
  return static_cast<GtkWebViewImpl*>(data)->events_.OnContextMenu() ? TRUE : FALSE;
}

// A page opening a new window gets one: a plain top-level window of its own
// sharing this view's session, closed when the page closes it or the user does.
GtkWidget* GtkWebViewImpl::OnCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer) {
  // The related view shares this view's process and session. Its window is shown on
  // "ready-to-show", follows the page title, and is destroyed on "close".
  GtkWidget* related = webkit_web_view_new_with_related_view(view);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  gtk_container_add(GTK_CONTAINER(window), related);
  g_signal_connect(related, "ready-to-show", G_CALLBACK(+[](WebKitWebView* newView, gpointer) {
                     gtk_widget_show_all(gtk_widget_get_toplevel(GTK_WIDGET(newView)));
                   }),
                   nullptr);
  g_signal_connect(related, "notify::title",
                   G_CALLBACK(+[](WebKitWebView* newView, GParamSpec*, gpointer) {
                     const char* title = webkit_web_view_get_title(newView);
                     gtk_window_set_title(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(newView))),
                                          title != nullptr ? title : "");
                   }),
                   nullptr);
  g_signal_connect(related, "close", G_CALLBACK(+[](WebKitWebView* newView, gpointer) {
                     gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(newView)));
                   }),
                   nullptr);
  // WebKit takes the returned view as the page's new window.
  return related;
}

void GtkWebViewImpl::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                     gpointer data) {
  auto* self = static_cast<GtkWebViewImpl*>(data);
  // Nothing on the error page is the site's.
  if (self->errorPageShown_) {
    return;
  }
  // Messages that are not objects are dropped.
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (message == nullptr || !jsc_value_is_object(message)) {
    return;
  }
  std::string kind = StringProperty(message, "kind");
  if (kind == "frame") {
    // `false`: the report is of a frame, not the top-level page.
    self->events_.OnDocumentComplete(StringProperty(message, "url"), false);
  } else if (kind == "click") {
    // Passes the href (empty when there was none), whether a link was found, and whether the click
    // happened in the top document.
    self->events_.OnDocumentClick(StringProperty(message, "href"), BoolProperty(message, "link"),
                                  BoolProperty(message, "top"));
  }
}

}  // namespace kv::platform
