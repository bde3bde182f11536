#pragma once
// A client of the desktop portal's global shortcuts
// (org.freedesktop.portal.GlobalShortcuts on org.freedesktop.portal.Desktop),
// the way a Wayland session lets a program have keys while another program
// has the focus. It names the program to the portal by its desktop-file id
// (org.freedesktop.host.portal.Registry, where the portal offers it), makes one
// session, binds the shortcuts once, and reports activations, the user's
// changes of a trigger, the portal going away and the portal coming back.
//
// Everything runs on the thread whose main context was the thread-default one
// when the client was made (the user-interface thread); events arrive there.

#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/linux/GlibPtr.h"

namespace kv::platform {

struct PortalShortcut {
  std::string id;                // stable text id
  std::string description;       // what the desktop shows the user
  std::string preferredTrigger;  // shortcuts-format text; empty: none proposed
};

// A shortcut as the portal reports it after binding or a change by the user.
struct BoundShortcut {
  std::string id;
  std::string triggerDescription;  // the desktop's own words for the keys; may be empty
};

class GlobalShortcutsPortalEvents {
 public:
  virtual ~GlobalShortcutsPortalEvents() = default;
  // The portal was asked whether it offers global shortcuts. When it does,
  // Bind may be called; when not, `why` says what failed and nothing follows.
  virtual void OnPortalReady(bool available, const std::string& why) = 0;
  // Bind's answer: the shortcuts the portal will deliver.
  virtual void OnShortcutsBound(const std::vector<BoundShortcut>& shortcuts) = 0;
  // Bind's answer: the portal (or the user in its dialog) refused.
  virtual void OnBindRefused(const std::string& why) = 0;
  virtual void OnShortcutActivated(const std::string& id) = 0;
  // The user gave shortcuts other keys; they keep their ids.
  virtual void OnShortcutsChanged(const std::vector<BoundShortcut>& shortcuts) = 0;
  // The portal is gone (its bus name lost its owner) or closed the session:
  // no shortcut is delivered any more. Only OnPortalBack may follow.
  virtual void OnPortalGone(const std::string& why) = 0;
  // The portal's bus name has an owner again after this client ended because
  // it lost its owner (OnPortalGone, or OnBindRefused while binding). This
  // client stays ended: a new one binds the shortcuts again. Once at most.
  virtual void OnPortalBack() = 0;
};

class GlobalShortcutsPortal {
 public:
  // Starts at once on `connection` (the session bus, or a test's private
  // bus); OnPortalReady follows. `appId` is the id of the program's desktop
  // file without ".desktop".
  GlobalShortcutsPortal(GDBusConnection* connection, std::string appId,
                        GlobalShortcutsPortalEvents& events);
  // Closes the session; no event arrives afterwards.
  ~GlobalShortcutsPortal();
  GlobalShortcutsPortal(const GlobalShortcutsPortal&) = delete;
  GlobalShortcutsPortal& operator=(const GlobalShortcutsPortal&) = delete;

  // Once, after OnPortalReady(true): makes the session and binds `shortcuts`.
  // OnShortcutsBound or OnBindRefused follows (or OnPortalGone).
  void Bind(std::vector<PortalShortcut> shortcuts);

  static constexpr char kBusName[] = "org.freedesktop.portal.Desktop";

 private:
  enum class Stage { kProbing, kReady, kCreating, kBinding, kBound, kOver };

  static void OnRegistered(GObject* source, GAsyncResult* result, void* self);
  static void OnVersion(GObject* source, GAsyncResult* result, void* self);
  static void OnCallAnswered(GObject* source, GAsyncResult* result, void* self);
  static void OnSignal(GDBusConnection* connection, const char* sender, const char* path,
                       const char* interface, const char* signal, GVariant* parameters, void* self);
  static void OnNameAppeared(GDBusConnection* connection, const char* name, const char* owner,
                             void* self);
  static void OnNameVanished(GDBusConnection* connection, const char* name, void* self);

  void AskVersion();
  // Subscribes Response of the request `token` names, then calls `method`.
  void CallWithRequest(const char* method, GVariant* parameters, const std::string& token);
  void OnResponse(unsigned code, GVariant* results);
  void SessionCreated(GVariant* results);
  void ShortcutsBound(GVariant* results);
  void Refuse(const std::string& why);
  void Gone(const std::string& why);
  void Subscribe(const char* interface, const char* signal, const char* path);
  void DropRequestSubscription();
  std::string NextToken(const char* prefix);

  GObjectPtr<GDBusConnection> connection_;
  const std::string appId_;
  GlobalShortcutsPortalEvents& events_;
  GObjectPtr<GCancellable> cancellable_;
  Stage stage_ = Stage::kProbing;
  std::vector<PortalShortcut> shortcuts_;
  std::string sessionHandle_;
  unsigned requestSubscription_ = 0;
  std::vector<unsigned> subscriptions_;
  unsigned nameWatch_ = 0;
  bool leftTheBus_ = false;  // ended because the portal's name lost its owner
  unsigned tokenCount_ = 0;
};

}  // namespace kv::platform
