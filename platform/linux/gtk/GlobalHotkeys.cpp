/*
 * Registers hotkeys per owning window and id, and routes their key presses back to the owner's
 * OnHotkey. On an X11 display each hotkey is an XGrabKey on the root window in the four
 * CapsLock/NumLock variants; with no X display it is matched by the windows' own key handler
 * instead. In a Wayland session a hotkey with a trigger and a name is also listed for the
 * desktop's global shortcuts portal, which is reached by an asynchronous session-bus lookup and
 * bound in one batch from an idle callback as portalState_ advances. Once the portal binds a
 * shortcut, its X11 grab is dropped so the key is not delivered twice. If the portal fails or
 * leaves the bus, the grabs come back and the listed hotkeys wait to be bound again; owners hear
 * of each reach change through ReportReach.
 */
#include "platform/linux/gtk/GlobalHotkeys.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <utility>

#include "platform/AppIdentity.h"
#include "platform/Keys.h"
#include "platform/linux/HotkeyRoutes.h"
#include "platform/linux/gtk/DisplayKind.h"
#include "platform/linux/gtk/GdkEventTranslation.h"
#include "platform/linux/gtk/GtkWindowImpl.h"
#include "platform/linux/gtk/KeyCodes.h"
#include "platform/linux/gtk/X11ErrorTrap.h"

namespace kv::platform {

namespace {

// A hotkey must work whatever the state of CapsLock (Lock) and NumLock (Mod2).
constexpr unsigned int kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

}  // namespace

// waylandSession_ alone decides whether a registration also goes to the portal, whatever display
// GDK uses.
GlobalHotkeys::GlobalHotkeys(const std::vector<GtkWindowImpl*>& windows, bool waylandSession)
    : windows_(windows), waylandSession_(waylandSession) {}

// Cancelling the bus request makes OnSessionBus return on the cancelled error before it reads
// `data`, and removing the idle keeps BindPortalHotkeys from running on a destroyed object.
GlobalHotkeys::~GlobalHotkeys() {
  if (busCancellable_) {
    g_cancellable_cancel(busCancellable_.get());
  }
  if (bindIdle_ != 0) {
    g_source_remove(bindIdle_);
  }
  portal_.reset();
}

bool GlobalHotkeys::DeliverGrabbedKey(unsigned int keycode, unsigned int state) {
  // Keeps only Shift, Control and Alt, so a press made with CapsLock or NumLock on, caught by one
  // of the extra grabbed variants, matches the entry stored with the bare mask.
  state &= ShiftMask | ControlMask | Mod1Mask;
  return Deliver(false, static_cast<int>(keycode), state);
}

// Matches the entries made with no X display, which hold the portable key and kMod* flags rather
// than an X keycode and mask.
bool GlobalHotkeys::DeliverWindowKey(int key, int modifiers) {
  return Deliver(true, key, static_cast<unsigned int>(modifiers));
}

// The first entry of the right kind with the same code and modifiers wins; the loop ends right
// after the handler, which may register or unregister hotkeys and so change hotkeys_.
bool GlobalHotkeys::Deliver(bool windowKey, int keycode, unsigned int modifiers) {
  for (const Hotkey& hotkey : hotkeys_) {
    if (hotkey.windowKey == windowKey && hotkey.keycode == keycode &&
        hotkey.modifiers == modifiers) {
      GtkWindowImpl* owner = hotkey.owner;
      int id = hotkey.id;
      owner->Events().OnHotkey(id);
      return true;
    }
  }
  return false;
}

void GlobalHotkeys::GrabVariants(const Hotkey& hotkey, bool grab) {
  Display* display = DefaultXDisplay();
  ::Window root = DefaultRootWindow(display);
  // Four requests per hotkey: Ctrl+Alt+K is grabbed with Control|Mod1 alone, then plus Lock, plus
  // Mod2, and plus both.
  for (unsigned int lock : kLockVariants) {
    if (grab) {
      XGrabKey(display, hotkey.keycode, hotkey.modifiers | lock, root, False, GrabModeAsync,
               GrabModeAsync);
    } else {
      XUngrabKey(display, hotkey.keycode, hotkey.modifiers | lock, root);
    }
  }
}

bool GlobalHotkeys::GrabFallback(GtkWindowImpl* owner, int id, int modifiers, int key) {
  // Replaces an earlier entry for the same owner and id instead of holding two.
  UngrabFallback(owner, id);
  Display* display = DefaultXDisplay();
  if (display == nullptr) {
    // Natively on Wayland no program may grab keys: the key works while one
    // of this program's windows has the keyboard focus, matched by its key
    // handler before anything else sees it, as a grab would be.
    if (key == 0) {
      return false;
    }
    // Kept in portable terms, as DeliverWindowKey receives them.
    hotkeys_.push_back({owner, id, key, static_cast<unsigned int>(modifiers), true});
    return true;
  }
  // Fails for a portable key without a keysym, or a keysym that no key of this keyboard produces.
  unsigned int keysym = KeysymFromPortableKey(key);
  if (keysym == 0) {
    return false;
  }
  int keycode = XKeysymToKeycode(display, keysym);
  if (keycode == 0) {
    return false;
  }
  Hotkey hotkey{owner, id, keycode, ModifierMaskOf(modifiers), false};
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  X11ErrorTrap trap(gdkDisplay);
  GrabVariants(hotkey, true);
  // Waits for the server's replies, so a BadAccess from any grab reaches the trap before Failed is
  // asked.
  XSync(display, False);
  if (trap.Failed()) {
    // Another client holds the key: release whatever variants were had.
    X11ErrorTrap release(gdkDisplay);
    // Releases every variant, including any taken before the failing one, under a trap of its own.
    GrabVariants(hotkey, false);
    return false;
  }
  hotkeys_.push_back(hotkey);
  return true;
}

void GlobalHotkeys::UngrabFallback(GtkWindowImpl* owner, int id) {
  auto it = std::find_if(hotkeys_.begin(), hotkeys_.end(), [&](const Hotkey& hotkey) {
    return hotkey.owner == owner && hotkey.id == id;
  });
  if (it == hotkeys_.end()) {
    return;
  }
  // Copied before erase, which invalidates `it`.
  Hotkey hotkey = *it;
  hotkeys_.erase(it);
  // Two entries may share one combination while the server holds a single grab for it, so the grab
  // is released only with the last of them.
  bool stillUsed = std::any_of(hotkeys_.begin(), hotkeys_.end(), [&](const Hotkey& other) {
    return other.windowKey == hotkey.windowKey && other.keycode == hotkey.keycode &&
           other.modifiers == hotkey.modifiers;
  });
  // Window-key entries hold nothing on the server, and with no X display there is nothing to
  // release.
  if (!hotkey.windowKey && !stillUsed && DefaultXDisplay() != nullptr) {
    X11ErrorTrap trap(gdk_display_get_default());
    GrabVariants(hotkey, false);
  }
}

bool GlobalHotkeys::HasFallback(const GtkWindowImpl* owner, int id) const {
  return std::any_of(hotkeys_.begin(), hotkeys_.end(), [&](const Hotkey& hotkey) {
    return hotkey.owner == owner && hotkey.id == id;
  });
}

HotkeyReach GlobalHotkeys::GrabHotkey(GtkWindowImpl* owner, int id, int modifiers, int key,
                                      const HotkeyLabel& label) {
  // Drops any earlier registration of this owner and id, both its grab and its place in the portal
  // list.
  UngrabHotkey(owner, id);
  const bool grabbed = GrabFallback(owner, id, modifiers, key);
  const HotkeyReach x11Reach = X11GrabReach(waylandSession_, grabbed);
  if (!waylandSession_) {
    return x11Reach;
  }
  // An empty trigger or name leaves the key to the X11 grab alone.
  std::string trigger = PortalTrigger(modifiers, key);
  if (trigger.empty() || label.name.empty()) {
    return x11Reach;
  }
  // Meanwhile the X11 grab delivers the key, while the launcher has the focus.
  HotkeyReach reach = HotkeyReach::kPending;
  // How far the portal has come decides whether this hotkey joins the batch it will bind.
  switch (portalState_) {
    case PortalState::kUnused:
      // The first portal hotkey starts the bus lookup; it and any registered before the portal is
      // ready are bound once OnPortalReady schedules the idle.
      StartPortal();
      break;
    case PortalState::kStarting:
      break;
    case PortalState::kReady:
      if (bindIdle_ == 0) {
        // Registered in a row (the main window's three): bound together.
        bindIdle_ = g_idle_add(&GlobalHotkeys::BindPortalHotkeys, this);
      }
      break;
    case PortalState::kBinding:
    case PortalState::kBound:
      // A session binds its shortcuts once; later ones keep the X11 grab.
      return x11Reach;
    case PortalState::kFailed:
      // The X11 grab delivers it; a portal that comes back binds it too.
      reach = x11Reach;
      break;
  }
  // Listed even while the portal is failed, so OnPortalBack binds it too; the reach returned
  // stands until ReportReach tells the owner otherwise.
  portalHotkeys_.push_back(
      {owner, id, modifiers, key, label.name, label.description, std::move(trigger), reach});
  return reach;
}

void GlobalHotkeys::UngrabHotkey(GtkWindowImpl* owner, int id) {
  UngrabFallback(owner, id);
  std::erase_if(portalHotkeys_, [&](const PortalHotkey& hotkey) {
    return hotkey.owner == owner && hotkey.id == id;
  });
}

void GlobalHotkeys::StartPortal() {
  portalState_ = PortalState::kStarting;
  // A fresh cancellable for each attempt, so the destructor cancels the current lookup; reset
  // drops the one from an earlier attempt.
  busCancellable_.reset(g_cancellable_new());
  g_bus_get(G_BUS_TYPE_SESSION, busCancellable_.get(), &GlobalHotkeys::OnSessionBus, this);
}

void GlobalHotkeys::OnSessionBus(GObject*, GAsyncResult* result, void* data) {
  GErrorPtr error;
  GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, error.out()));
  // Checked before `data` is touched: only the destructor cancels the lookup.
  if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return;
  }
  auto* self = static_cast<GlobalHotkeys*>(data);
  if (!bus) {
    self->PortalFailed(std::string("no session bus: ") + (error ? error->message : "?"));
    return;
  }
  // The portal answers through this object's event methods below; assigning portal_ replaces the
  // client of an earlier attempt after OnPortalBack.
  GlobalShortcutsPortalEvents& events = *self;
  self->portal_ = std::make_unique<GlobalShortcutsPortal>(bus.get(), kDesktopAppId, events);
}

void GlobalHotkeys::OnPortalReady(bool available, const std::string& why) {
  if (!available) {
    PortalFailed("no global shortcuts portal (" + why + ")");
    return;
  }
  portalState_ = PortalState::kReady;
  // Hotkeys registered while starting waited in portalHotkeys_ as kPending; one idle binds them
  // together.
  if (!portalHotkeys_.empty() && bindIdle_ == 0) {
    bindIdle_ = g_idle_add(&GlobalHotkeys::BindPortalHotkeys, this);
  }
}

int GlobalHotkeys::BindPortalHotkeys(void* data) {
  auto* self = static_cast<GlobalHotkeys*>(data);
  // Cleared first, so a later registration can schedule a new idle.
  self->bindIdle_ = 0;
  // The portal may have failed, or every listed hotkey been unregistered, between scheduling and
  // now.
  if (self->portalState_ != PortalState::kReady || self->portalHotkeys_.empty()) {
    return G_SOURCE_REMOVE;
  }
  std::vector<PortalShortcut> shortcuts;
  for (const PortalHotkey& hotkey : self->portalHotkeys_) {
    shortcuts.push_back({hotkey.name, hotkey.description, hotkey.trigger});
  }
  // Set before Bind, so hotkeys registered while the portal answers keep only their X11 grab (see
  // GrabHotkey).
  self->portalState_ = PortalState::kBinding;
  self->portal_->Bind(std::move(shortcuts));
  return G_SOURCE_REMOVE;
}

void GlobalHotkeys::OnShortcutsBound(const std::vector<BoundShortcut>& shortcuts) {
  portalState_ = PortalState::kBound;
  // The reaches before this answer, for ReportReach to compare.
  const std::vector<PortalHotkey> before = portalHotkeys_;
  for (PortalHotkey& hotkey : portalHotkeys_) {
    // The portal names each bound shortcut by the name it was given as its id.
    const auto bound = std::find_if(shortcuts.begin(), shortcuts.end(),
                                    [&](const BoundShortcut& s) { return s.id == hotkey.name; });
    if (bound == shortcuts.end()) {
      // Left out by the portal: the X11 grab stays.
      hotkey.reach = X11GrabReach(true, HasFallback(hotkey.owner, hotkey.id));
      g_log("korvane", G_LOG_LEVEL_MESSAGE, "Global shortcut \"%s\" not bound by the portal",
            hotkey.name.c_str());
      continue;
    }
    // The portal delivers it now; the grab would deliver it a second time.
    UngrabFallback(hotkey.owner, hotkey.id);
    hotkey.reach = HotkeyReach::kGlobal;
    g_log("korvane", G_LOG_LEVEL_MESSAGE, "Global shortcut \"%s\" bound through the portal (%s)",
          hotkey.name.c_str(),
          bound->triggerDescription.empty() ? "no key yet" : bound->triggerDescription.c_str());
  }
  ReportReach(before);
}

void GlobalHotkeys::OnBindRefused(const std::string& why) {
  PortalFailed(why);
}

void GlobalHotkeys::OnPortalGone(const std::string& why) {
  PortalFailed(why);
}

// Only a portal that left the bus comes back: its hotkeys are bound again in a
// new session, with a new client (this one's ended).
void GlobalHotkeys::OnPortalBack() {
  // A return matters only after a failure, which left the hotkeys listed and waiting to be bound
  // again.
  if (portalState_ != PortalState::kFailed) {
    return;
  }
  g_log("korvane", G_LOG_LEVEL_MESSAGE,
        "Global shortcuts portal back on the bus: binding the hotkeys again");
  StartPortal();
}

// The X11 grab takes every portal hotkey over again, until the portal comes
// back (OnPortalBack); the hotkeys stay listed for that.
void GlobalHotkeys::PortalFailed(const std::string& why) {
  portalState_ = PortalState::kFailed;
  g_log("korvane", G_LOG_LEVEL_MESSAGE,
        "Global shortcuts through the desktop portal unavailable: %s; hotkeys reach the launcher "
        "only while it has the focus",
        why.c_str());
  const std::vector<PortalHotkey> before = portalHotkeys_;
  for (PortalHotkey& hotkey : portalHotkeys_) {
    // HasFallback first leaves a grab still held alone; hotkeys whose grab was dropped after a
    // portal bind are grabbed again here.
    const bool grabbed = HasFallback(hotkey.owner, hotkey.id) ||
                         GrabFallback(hotkey.owner, hotkey.id, hotkey.modifiers, hotkey.key);
    hotkey.reach = X11GrabReach(true, grabbed);
  }
  ReportReach(before);
}

void GlobalHotkeys::ReportReach(const std::vector<PortalHotkey>& before) {
  struct Change {
    GtkWindowImpl* owner;
    int id;
    HotkeyReach reach;
  };
  // Changes are gathered before any handler runs, since a handler may alter portalHotkeys_.
  std::vector<Change> changes;
  for (std::size_t i = 0; i < portalHotkeys_.size(); ++i) {
    // Compares by index: the callers change only reach, never the size or order of portalHotkeys_,
    // between taking `before` and this call.
    if (portalHotkeys_[i].reach != before[i].reach) {
      changes.push_back({portalHotkeys_[i].owner, portalHotkeys_[i].id, portalHotkeys_[i].reach});
    }
  }
  // A handler may register, unregister or close windows: only owners still here hear of it.
  for (const Change& change : changes) {
    if (std::find(windows_.begin(), windows_.end(), change.owner) != windows_.end()) {
      change.owner->Events().OnHotkeyReach(change.id, change.reach);
    }
  }
}

void GlobalHotkeys::OnShortcutActivated(const std::string& name) {
  for (const PortalHotkey& hotkey : portalHotkeys_) {
    // Only kGlobal hotkeys fire here, those whose grab was dropped, so no key reaches its owner
    // both ways.
    if (hotkey.name == name && hotkey.reach == HotkeyReach::kGlobal) {
      GtkWindowImpl* owner = hotkey.owner;
      const int id = hotkey.id;
      owner->Events().OnHotkey(id);
      return;
    }
  }
}

// Only logged: activation goes by name, so a changed trigger needs no change to the lists.
void GlobalHotkeys::OnShortcutsChanged(const std::vector<BoundShortcut>& shortcuts) {
  for (const BoundShortcut& shortcut : shortcuts) {
    g_log("korvane", G_LOG_LEVEL_MESSAGE, "Global shortcut \"%s\" changed by the user: %s",
          shortcut.id.c_str(),
          shortcut.triggerDescription.empty() ? "no key" : shortcut.triggerDescription.c_str());
  }
}

void GlobalHotkeys::RemoveWindow(GtkWindowImpl* window) {
  // Ids are gathered first, because UngrabHotkey erases from hotkeys_ and would break a loop over
  // it.
  std::vector<int> ids;
  for (const Hotkey& hotkey : hotkeys_) {
    if (hotkey.owner == window) {
      ids.push_back(hotkey.id);
    }
  }
  for (int id : ids) {
    UngrabHotkey(window, id);
  }
  // Portal entries without a grab, such as those the portal bound or that never got one, go here
  // too.
  std::erase_if(portalHotkeys_, [&](const PortalHotkey& hotkey) { return hotkey.owner == window; });
}

}  // namespace kv::platform
