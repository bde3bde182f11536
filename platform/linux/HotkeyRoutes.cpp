/*
 * Turns portable key codes into XKB keysym names and builds the portal's trigger text from them.
 * It also judges from environment variables whether the session is a Wayland one, and how far an
 * X11 grab reaches. KeysymName handles letters, digits, keypad digits and F1–F24 by arithmetic
 * before it searches the table; PortalTrigger then puts the modifier prefixes in front of the
 * name.
 */
#include "platform/linux/HotkeyRoutes.h"

#include <cstdlib>
#include <string_view>

#include "platform/Keys.h"

namespace kv::platform {

namespace {

struct KeyName {
  int key;
  const char* name;
};

// Keysym names of the keys the hotkey text can name, beyond letters, digits,
// keypad digits and function keys (computed below).
constexpr KeyName kKeyNames[] = {
    {kKeyShift, "Shift_L"},
    {kKeyControl, "Control_L"},
    {kKeyMenu, "Alt_L"},
    {kKeySpace, "space"},
    {kKeyPrior, "Page_Up"},
    {kKeyNext, "Page_Down"},
    {kKeyEnd, "End"},
    {kKeyHome, "Home"},
    {kKeyLeft, "Left"},
    {kKeyUp, "Up"},
    {kKeyRight, "Right"},
    {kKeyDown, "Down"},
    {kKeyInsert, "Insert"},
    {kKeyDelete, "Delete"},
    {kKeyMultiply, "KP_Multiply"},
    {kKeyAdd, "KP_Add"},
    {kKeySubtract, "KP_Subtract"},
    {kKeyDecimal, "KP_Decimal"},
    {kKeyDivide, "KP_Divide"},
    {kKeyOem1, "semicolon"},
    {kKeyOemPlus, "equal"},
    {kKeyOemComma, "comma"},
    {kKeyOemMinus, "minus"},
    {kKeyOemPeriod, "period"},
    {kKeyOem2, "slash"},
    {kKeyOem3, "grave"},
    {kKeyOem4, "bracketleft"},
    {kKeyOem5, "backslash"},
    {kKeyOem6, "bracketright"},
    {kKeyOem7, "apostrophe"},
};

// Function keys are taken as 24 consecutive codes starting at kKeyF1.
constexpr int kKeyF24 = kKeyF1 + 23;

// Appended rather than `prefix + std::to_string(number)`: GCC 12 at -O3
// warns wrongly of overlapping copies there (-Wrestrict).
std::string Numbered(std::string_view prefix, int number) {
  std::string name(prefix);
  name += std::to_string(number);
  return name;
}

std::string KeysymName(int key) {
  // For example, 'B' gives "b".
  if (key >= 'A' && key <= 'Z') {
    // The keysym of the unshifted letter: the key, not the character it types.
    return std::string(1, static_cast<char>('a' + (key - 'A')));
  }
  if (key >= '0' && key <= '9') {
    return std::string(1, static_cast<char>(key));
  }
  // For example, kKeyNumpad0 + 3 gives "KP_3".
  if (key >= kKeyNumpad0 && key <= kKeyNumpad0 + 9) {
    return Numbered("KP_", key - kKeyNumpad0);
  }
  // For example, kKeyF1 + 9 gives "F10".
  if (key >= kKeyF1 && key <= kKeyF24) {
    return Numbered("F", key - kKeyF1 + 1);
  }
  for (const KeyName& entry : kKeyNames) {
    if (entry.key == key) {
      return entry.name;
    }
  }
  // The empty result means the key has no name, and PortalTrigger returns empty for it.
  return {};
}

}  // namespace

bool IsWaylandSession(const char* waylandDisplay, const char* sessionType) {
  // An empty WAYLAND_DISPLAY counts as unset, and the check falls through to the session type.
  if (waylandDisplay != nullptr && waylandDisplay[0] != '\0') {
    return true;
  }
  return sessionType != nullptr && std::string_view(sessionType) == "wayland";
}

bool IsWaylandSession() {
  return IsWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
}

// Example: kModCtrl | kModShift with key 'B' gives "CTRL+SHIFT+b". Any other modifier bits are
// ignored, and the prefixes always come in the order CTRL, ALT, SHIFT.
std::string PortalTrigger(int modifiers, int key) {
  std::string name = KeysymName(key);
  if (name.empty()) {
    return {};
  }
  std::string trigger;
  if ((modifiers & kModCtrl) != 0) {
    trigger += "CTRL+";
  }
  if ((modifiers & kModAlt) != 0) {
    trigger += "ALT+";
  }
  if ((modifiers & kModShift) != 0) {
    trigger += "SHIFT+";
  }
  return trigger + name;
}

HotkeyReach X11GrabReach(bool waylandSession, bool grabbed) {
  // Without a grab there is no reach in either kind of session.
  if (!grabbed) {
    return HotkeyReach::kNone;
  }
  return waylandSession ? HotkeyReach::kWhileFocused : HotkeyReach::kGlobal;
}

}  // namespace kv::platform
