#pragma once
// The global hotkeys of the program's windows, in one place: X11 key grabs on
// the root window (with their CapsLock and NumLock variants), and in a Wayland
// session the desktop portal's global shortcuts, with the X11 grab standing in
// while the portal is asked and whenever it does not deliver. Owned by GtkGui,
// which forwards the windows' registrations and the root window's key presses.

#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/linux/GlibPtr.h"
#include "platform/linux/GlobalShortcutsPortal.h"

namespace kv::platform {

class GtkWindowImpl;

class GlobalHotkeys final : private GlobalShortcutsPortalEvents {
 public:
  // `windows` is the backend's list of open windows: only owners still in it
  // hear of a change of reach.
  GlobalHotkeys(const std::vector<GtkWindowImpl*>& windows, bool waylandSession);
  ~GlobalHotkeys() override;
  GlobalHotkeys(const GlobalHotkeys&) = delete;
  GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

  // In an X11 session an X11 key grab on the root window. In a Wayland
  // session the desktop portal's global shortcuts when it offers them (the X11
  // grab stands in until the portal has answered, and again when it refuses
  // or goes away), else the X11 grab, which then sees the key only while one
  // of this program's windows has the focus.
  HotkeyReach GrabHotkey(GtkWindowImpl* owner, int id, int modifiers, int key,
                         const HotkeyLabel& label);
  void UngrabHotkey(GtkWindowImpl* owner, int id);
  // Every hotkey of a window that goes.
  void RemoveWindow(GtkWindowImpl* window);
  // A key press the X server reported on the root window (`keycode`, `state`
  // its X modifier mask): delivered to the owner of a grab of that key, if any.
  bool DeliverGrabbedKey(unsigned int keycode, unsigned int state);
  // A key press in one of the program's windows (`key` a portable key code,
  // `modifiers` kMod* flags): natively on Wayland, where no grab exists, it
  // is delivered to the owner of a hotkey of that key, if any.
  bool DeliverWindowKey(int key, int modifiers);

 private:
  // The fallback to the portal: an X11 key grab, or natively on Wayland a key
  // matched in the program's own windows (windowKey).
  struct Hotkey {
    GtkWindowImpl* owner;
    int id;
    int keycode;             // X key code; a portable key code for a window key
    unsigned int modifiers;  // X modifier mask; kMod* flags for a window key
    bool windowKey;
  };
  // A hotkey offered to (or bound through) the desktop portal.
  struct PortalHotkey {
    GtkWindowImpl* owner;
    int id;
    int modifiers;
    int key;
    std::string name;
    std::string description;
    std::string trigger;
    HotkeyReach reach;
  };
  enum class PortalState { kUnused, kStarting, kReady, kBinding, kBound, kFailed };

  bool GrabFallback(GtkWindowImpl* owner, int id, int modifiers, int key);
  void UngrabFallback(GtkWindowImpl* owner, int id);
  bool HasFallback(const GtkWindowImpl* owner, int id) const;
  bool Deliver(bool windowKey, int keycode, unsigned int modifiers);
  void GrabVariants(const Hotkey& hotkey, bool grab);
  void StartPortal();
  static void OnSessionBus(GObject* source, GAsyncResult* result, void* self);
  static int BindPortalHotkeys(void* self);
  void PortalFailed(const std::string& why);
  // Tells the owners of the portal hotkeys whose reach differs from `before`.
  void ReportReach(const std::vector<PortalHotkey>& before);
  // --- GlobalShortcutsPortalEvents
  void OnPortalReady(bool available, const std::string& why) override;
  void OnShortcutsBound(const std::vector<BoundShortcut>& shortcuts) override;
  void OnBindRefused(const std::string& why) override;
  void OnShortcutActivated(const std::string& id) override;
  void OnShortcutsChanged(const std::vector<BoundShortcut>& shortcuts) override;
  void OnPortalGone(const std::string& why) override;
  void OnPortalBack() override;

  const std::vector<GtkWindowImpl*>& windows_;
  const bool waylandSession_;
  std::vector<Hotkey> hotkeys_;
  PortalState portalState_ = PortalState::kUnused;
  std::vector<PortalHotkey> portalHotkeys_;
  GObjectPtr<GCancellable> busCancellable_;
  std::unique_ptr<GlobalShortcutsPortal> portal_;
  unsigned bindIdle_ = 0;
};

}  // namespace kv::platform
