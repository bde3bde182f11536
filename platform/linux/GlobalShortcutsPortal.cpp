/*
 * Drives the desktop portal's global shortcuts over D-Bus as a chain of asynchronous steps:
 * registering with the host registry, reading the interface's version property, then, on Bind, a
 * CreateSession request followed by a BindShortcuts request. Each request is answered through a
 * Response signal on its own Request object. stage_ records where the chain stands, and every
 * callback checks it, so answers that arrive out of turn are dropped. Every callback gets the
 * object as user data. The shared cancellable is cancelled only in the destructor, which also
 * removes every subscription and the name watch. Refuse and Gone each end the client once and
 * report one final event.
 */
#include "platform/linux/GlobalShortcutsPortal.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace kv::platform {

namespace {

constexpr char kObjectPath[] = "/org/freedesktop/portal/desktop";
constexpr char kShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char kRegistryInterface[] = "org.freedesktop.host.portal.Registry";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kSessionInterface[] = "org.freedesktop.portal.Session";

using GVariantPtr = GHolder<GVariant, g_variant_unref>;

// This error comes only from the shared cancellable, which the destructor cancels, so a callback
// that sees it must not touch the object.
bool Cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The shortcuts of an a(sa{sv}) value, as the portal reports them.
std::vector<BoundShortcut> ReadShortcuts(GVariant* list) {
  std::vector<BoundShortcut> shortcuts;
  GVariantIter iter;
  g_variant_iter_init(&iter, list);
  const char* id = nullptr;
  GVariant* properties = nullptr;
  // "&s" borrows the id from the list, while "@a{sv}" hands over a new reference, which `owned`
  // releases on each turn.
  while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &properties)) {
    GVariantPtr owned(properties);
    BoundShortcut shortcut{id, {}};
    const char* trigger = nullptr;
    // A shortcut without trigger_description keeps an empty triggerDescription.
    if (g_variant_lookup(properties, "trigger_description", "&s", &trigger)) {
      shortcut.triggerDescription = trigger;
    }
    shortcuts.push_back(std::move(shortcut));
  }
  return shortcuts;
}

// The returned vardict is a floating reference; the "@a{sv}" slot of the g_variant_new call that
// receives it takes it over.
GVariant* HandleTokenOptions(const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  return g_variant_builder_end(&options);
}

}  // namespace

// Takes its own reference on the connection. OnRegistered moves on to AskVersion whether Register
// succeeded or failed.
GlobalShortcutsPortal::GlobalShortcutsPortal(GDBusConnection* connection, std::string appId,
                                             GlobalShortcutsPortalEvents& events)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      appId_(std::move(appId)),
      events_(events),
      cancellable_(g_cancellable_new()) {
  // The host registry must hear of the program before any other portal call
  // on this connection; an older portal has none, a sandboxed program is
  // known already: both only leave the id to the portal's own guess.
  g_dbus_connection_call(connection_.get(), kBusName, kObjectPath, kRegistryInterface, "Register",
                         g_variant_new("(s@a{sv})", appId_.c_str(),
                                       g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         &GlobalShortcutsPortal::OnRegistered, this);
}

// Cancelling first makes the pending call callbacks return without touching this object.
GlobalShortcutsPortal::~GlobalShortcutsPortal() {
  g_cancellable_cancel(cancellable_.get());
  DropRequestSubscription();
  for (unsigned id : subscriptions_) {
    g_dbus_connection_signal_unsubscribe(connection_.get(), id);
  }
  // nameWatch_ stays 0 unless OnVersion succeeded.
  if (nameWatch_ != 0) {
    g_bus_unwatch_name(nameWatch_);
  }
  // kOver means Refuse already sent Close, or the session or the portal is gone; a Close is sent
  // only for a session still open.
  if (!sessionHandle_.empty() && stage_ != Stage::kOver) {
    // Nobody waits for the answer: the session ends with the call.
    g_dbus_connection_call(connection_.get(), kBusName, sessionHandle_.c_str(), kSessionInterface,
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
  }
}

// A failed registration is only logged; the reply itself is never read.
void GlobalShortcutsPortal::OnRegistered(GObject* source, GAsyncResult* result, void* self) {
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (Cancelled(error.get())) {
    return;
  }
  if (error) {
    g_log("korvane", G_LOG_LEVEL_DEBUG, "portal registry: %s", error->message);
  }
  static_cast<GlobalShortcutsPortal*>(self)->AskVersion();
}

// Only success matters, not the version value. The "(v)" reply type makes GDBus report a
// differently shaped reply as an error, and a portal without the interface also answers with an
// error.
void GlobalShortcutsPortal::AskVersion() {
  g_dbus_connection_call(
      connection_.get(), kBusName, kObjectPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kShortcutsInterface, "version"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &GlobalShortcutsPortal::OnVersion, this);
}

void GlobalShortcutsPortal::OnVersion(GObject* source, GAsyncResult* result, void* data) {
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (Cancelled(error.get())) {
    return;
  }
  auto* self = static_cast<GlobalShortcutsPortal*>(data);
  if (error) {
    // The stage is set before the event, so a Bind called from the handler is ignored.
    self->stage_ = Stage::kOver;
    self->events_.OnPortalReady(false, error->message);
    return;
  }
  // kReady is set before OnPortalReady, so the handler may call Bind at once.
  self->stage_ = Stage::kReady;
  // Only now: the portal owns its name, so a vanishing means it went.
  self->nameWatch_ = g_bus_watch_name_on_connection(
      self->connection_.get(), kBusName, G_BUS_NAME_WATCHER_FLAGS_NONE,
      &GlobalShortcutsPortal::OnNameAppeared, &GlobalShortcutsPortal::OnNameVanished, self,
      nullptr);
  self->events_.OnPortalReady(true, {});
}

void GlobalShortcutsPortal::Bind(std::vector<PortalShortcut> shortcuts) {
  // A second Bind, or a Bind before the portal is ready or after the client ended, is ignored
  // without any event.
  if (stage_ != Stage::kReady) {
    return;
  }
  shortcuts_ = std::move(shortcuts);
  stage_ = Stage::kCreating;
  // The same token goes into handle_token and into the Request path that CallWithRequest
  // subscribes to, so the two must match.
  const std::string token = NextToken("korvane_request");
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(NextToken("korvane_session").c_str()));
  CallWithRequest("CreateSession", g_variant_new("(@a{sv})", g_variant_builder_end(&options)),
                  token);
}

// For example, the third call with "korvane_request" gives "korvane_request_3_" followed by a
// random number.
std::string GlobalShortcutsPortal::NextToken(const char* prefix) {
  // Unique on the connection, even beside an earlier client on it.
  return std::string(prefix) + "_" + std::to_string(++tokenCount_) + "_" +
         std::to_string(g_random_int());
}

void GlobalShortcutsPortal::CallWithRequest(const char* method, GVariant* parameters,
                                            const std::string& token) {
  // The Response may come before the call's own answer: subscribed first, on
  // the path the portal makes from the caller's unique name and the token.
  std::string sender = g_dbus_connection_get_unique_name(connection_.get());
  // Worked example: unique name ":1.42" loses its colon to give "1.42", and the dots become
  // "1_42". The path is then /org/freedesktop/portal/desktop/request/1_42/<token>.
  sender.erase(0, 1);
  std::replace(sender.begin(), sender.end(), '.', '_');
  const std::string path = std::string(kObjectPath) + "/request/" + sender + "/" + token;
  // Only one request is outstanding at a time; any earlier Response subscription is dropped before
  // the new one is made.
  DropRequestSubscription();
  requestSubscription_ = g_dbus_connection_signal_subscribe(
      connection_.get(), kBusName, kRequestInterface, "Response", path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &GlobalShortcutsPortal::OnSignal, this, nullptr);
  // The "(o)" reply carries the request handle, which is not used; the answer arrives through the
  // Response signal.
  g_dbus_connection_call(connection_.get(), kBusName, kObjectPath, kShortcutsInterface, method,
                         parameters, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), &GlobalShortcutsPortal::OnCallAnswered, this);
}

// Zero marks "no subscription", so calling this again does nothing.
void GlobalShortcutsPortal::DropRequestSubscription() {
  if (requestSubscription_ != 0) {
    g_dbus_connection_signal_unsubscribe(connection_.get(), requestSubscription_);
    requestSubscription_ = 0;
  }
}

void GlobalShortcutsPortal::OnCallAnswered(GObject* source, GAsyncResult* result, void* data) {
  GErrorPtr error;
  GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
  if (Cancelled(error.get())) {
    return;
  }
  auto* self = static_cast<GlobalShortcutsPortal*>(data);
  // A failed method call ends the bind through Refuse; with no answer pending, Refuse does nothing
  // once the client is kOver.
  if (error) {
    self->Refuse(error->message);
  }
  // Otherwise the Response signal carries the answer.
}

// One handler serves every subscription; it tells signals apart by interface and member name.
void GlobalShortcutsPortal::OnSignal(GDBusConnection*, const char*, const char* path,
                                     const char* interface, const char* signal,
                                     GVariant* parameters, void* data) {
  auto* self = static_cast<GlobalShortcutsPortal*>(data);
  const std::string_view name(signal);
  if (std::string_view(interface) == kRequestInterface && name == "Response") {
    // A Response of another type is ignored, and the subscription stays.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) {
      return;
    }
    unsigned code = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    GVariantPtr owned(results);
    // The subscription is dropped before OnResponse, because OnResponse may start the next
    // request, and dropping afterwards would remove that new subscription.
    self->DropRequestSubscription();
    self->OnResponse(code, results);
    return;
  }
  if (std::string_view(interface) == kSessionInterface && name == "Closed") {
    // A Closed signal for any other session is ignored.
    if (path == self->sessionHandle_) {
      self->Gone("the portal closed the session");
    }
    return;
  }
  // Activated and ShortcutsChanged are subscribed on the shared portal path, so they are ignored
  // until the bind finishes and after the client ends.
  if (self->stage_ != Stage::kBound) {
    return;
  }
  if (name == "Activated" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) {
    const char* session = nullptr;
    const char* id = nullptr;
    // The timestamp and the options are skipped by passing null.
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    // This comparison filters out the portal's other sessions, including those of other clients on
    // this connection.
    if (session == self->sessionHandle_) {
      self->events_.OnShortcutActivated(id);
    }
  } else if (name == "ShortcutsChanged" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) {
    const char* session = nullptr;
    GVariant* list = nullptr;
    g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &list);
    GVariantPtr owned(list);
    if (session == self->sessionHandle_) {
      self->events_.OnShortcutsChanged(ReadShortcuts(list));
    }
  }
}

void GlobalShortcutsPortal::OnResponse(unsigned code, GVariant* results) {
  // Only a request this client is still waiting for is answered; a late Response after Refuse or
  // Gone is dropped.
  if (stage_ != Stage::kCreating && stage_ != Stage::kBinding) {
    return;
  }
  if (code != 0) {
    // 1: the user cancelled the portal's dialog; 2: the portal ended it otherwise.
    const char* what = stage_ == Stage::kCreating ? "CreateSession" : "BindShortcuts";
    Refuse(std::string(what) + (code == 1 ? " cancelled by the user (response 1)"
                                          : " refused (response " + std::to_string(code) + ")"));
    return;
  }
  // The stage alone tells which request this Response answers.
  if (stage_ == Stage::kCreating) {
    SessionCreated(results);
  } else {
    ShortcutsBound(results);
  }
}

void GlobalShortcutsPortal::SessionCreated(GVariant* results) {
  // The handle comes as a string ("s"), from portals of some versions as an object path.
  GVariantPtr handle(g_variant_lookup_value(results, "session_handle", nullptr));
  // The string must also be a valid object path, because it is used as the destination of Close
  // and as the path of the Closed subscription.
  if (!handle ||
      (!g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_STRING) &&
       !g_variant_is_of_type(handle.get(), G_VARIANT_TYPE_OBJECT_PATH)) ||
      !g_variant_is_object_path(g_variant_get_string(handle.get(), nullptr))) {
    Refuse("CreateSession gave no session handle");
    return;
  }
  sessionHandle_ = g_variant_get_string(handle.get(), nullptr);
  // These subscriptions last until the destructor; OnSignal's stage and session checks filter what
  // arrives before the bind finishes.
  Subscribe(kShortcutsInterface, "Activated", kObjectPath);
  Subscribe(kShortcutsInterface, "ShortcutsChanged", kObjectPath);
  Subscribe(kSessionInterface, "Closed", sessionHandle_.c_str());

  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa{sv})"));
  for (const PortalShortcut& shortcut : shortcuts_) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string(shortcut.description.c_str()));
    // preferred_trigger is left out when it is empty rather than sent as empty text.
    if (!shortcut.preferredTrigger.empty()) {
      g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                            g_variant_new_string(shortcut.preferredTrigger.c_str()));
    }
    g_variant_builder_add(&list, "(s@a{sv})", shortcut.id.c_str(),
                          g_variant_builder_end(&properties));
  }
  // kBinding is set before the call, so its Response is routed to ShortcutsBound.
  stage_ = Stage::kBinding;
  const std::string token = NextToken("korvane_request");
  // The empty string names no parent window for the portal's dialog.
  CallWithRequest("BindShortcuts",
                  g_variant_new("(o@a(sa{sv})s@a{sv})", sessionHandle_.c_str(),
                                g_variant_builder_end(&list), "", HandleTokenOptions(token)),
                  token);
}

void GlobalShortcutsPortal::ShortcutsBound(GVariant* results) {
  std::vector<BoundShortcut> bound;
  // The lookup is typed, so a "shortcuts" value of another type counts as absent and falls back to
  // the requested ids with empty triggers.
  GVariantPtr list(g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})")));
  if (list) {
    bound = ReadShortcuts(list.get());
  } else {
    // A portal that names none binds what it was given.
    for (const PortalShortcut& shortcut : shortcuts_) {
      bound.push_back({shortcut.id, {}});
    }
  }
  stage_ = Stage::kBound;
  events_.OnShortcutsBound(bound);
}

void GlobalShortcutsPortal::Subscribe(const char* interface, const char* signal, const char* path) {
  // The ids are kept only so the destructor can unsubscribe them.
  subscriptions_.push_back(g_dbus_connection_signal_subscribe(
      connection_.get(), kBusName, interface, signal, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      &GlobalShortcutsPortal::OnSignal, this, nullptr));
}

// The client ends once: the session is closed if one exists, and the event comes after the stage
// and the subscription are settled.
void GlobalShortcutsPortal::Refuse(const std::string& why) {
  if (stage_ == Stage::kOver) {
    return;
  }
  if (!sessionHandle_.empty()) {
    g_dbus_connection_call(connection_.get(), kBusName, sessionHandle_.c_str(), kSessionInterface,
                           "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr,
                           nullptr);
  }
  stage_ = Stage::kOver;
  DropRequestSubscription();
  events_.OnBindRefused(why);
}

// Example: a bound client whose portal vanishes gets leftTheBus_ true and OnPortalGone. A client
// that had already been refused keeps leftTheBus_ false, so it never receives OnPortalBack.
void GlobalShortcutsPortal::OnNameVanished(GDBusConnection*, const char*, void* data) {
  auto* self = static_cast<GlobalShortcutsPortal*>(data);
  // A client that ended otherwise (refused, session closed) stays ended for good.
  self->leftTheBus_ = self->stage_ != Stage::kOver;
  self->Gone("the portal left the bus");
}

void GlobalShortcutsPortal::OnNameAppeared(GDBusConnection*, const char*, const char*, void* data) {
  // Also called at once for the owner the portal had when the watch began.
  auto* self = static_cast<GlobalShortcutsPortal*>(data);
  // exchange clears the flag, so OnPortalBack fires at most once. The first appearance, which
  // comes right after the watch starts, finds the flag false.
  if (std::exchange(self->leftTheBus_, false)) {
    self->events_.OnPortalBack();  // last: the owner may end this client in its handler
  }
}

void GlobalShortcutsPortal::Gone(const std::string& why) {
  if (stage_ == Stage::kOver) {
    return;
  }
  // Whether a bind was still pending decides which final event is reported.
  const bool binding = stage_ == Stage::kCreating || stage_ == Stage::kBinding;
  stage_ = Stage::kOver;
  DropRequestSubscription();
  if (binding) {
    // Bind was waiting for an answer that cannot come any more.
    events_.OnBindRefused(why);
  } else {
    events_.OnPortalGone(why);
  }
}

}  // namespace kv::platform
