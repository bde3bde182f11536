// The portable decisions of the Linux hotkey delivery: which sessions are
// Wayland ones, the desktop portal's trigger text for every key the hotkey
// text can name, and how far an X11 grab reaches.

#include "platform/linux/HotkeyRoutes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hotkey/HotKey.h"
#include "platform/Keys.h"

namespace {

using kv::platform::HotkeyReach;
using kv::platform::IsWaylandSession;
using kv::platform::PortalTrigger;
using kv::platform::X11GrabReach;

TEST(HotkeyRoutes, WaylandSessions) {
  struct Case {
    const char* waylandDisplay;
    const char* sessionType;
    bool wayland;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},  {nullptr, "x11", false},      {"", "x11", false},
      {"", nullptr, false},       {"wayland-0", nullptr, true}, {"wayland-0", "x11", true},
      {nullptr, "wayland", true}, {"", "wayland", true},        {nullptr, "Wayland", false},
      {nullptr, "tty", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWaylandSession(c.waylandDisplay, c.sessionType), c.wayland)
        << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " / "
        << (c.sessionType ? c.sessionType : "(unset)");
  }
}

TEST(HotkeyRoutes, TriggersFromHotkeyText) {
  // Through the hotkey text parser, as the settings file gives them.
  const kv::hotkey::CHotKeyTable table;
  struct Case {
    const char* text;
    const char* trigger;
  };
  const Case cases[] = {
      {"F10", "F10"},
      {"F11", "F11"},
      {"F1", "F1"},
      {"Ctrl+Shift+B", "CTRL+SHIFT+b"},
      {"Shift+Ctrl+B", "CTRL+SHIFT+b"},
      {"Alt+Ctrl+Shift+Z", "CTRL+ALT+SHIFT+z"},
      {"Alt+A", "ALT+a"},
      {"0", "0"},
      {"Ctrl+9", "CTRL+9"},
      {"Num0", "KP_0"},
      {"Alt+Num5", "ALT+KP_5"},
      {"Num-", "KP_Subtract"},
      {"Num*", "KP_Multiply"},
      {"Num/", "KP_Divide"},
      {"NumDel", "KP_Decimal"},
      {"Space", "space"},
      {"PageUp", "Page_Up"},
      {"PageDown", "Page_Down"},
      {"Home", "Home"},
      {"End", "End"},
      {"Insert", "Insert"},
      {"Delete", "Delete"},
      {"Up", "Up"},
      {"Down", "Down"},
      {"Left", "Left"},
      {"Right", "Right"},
      {"Shift+,", "SHIFT+comma"},
      {".", "period"},
      {"-", "minus"},
      {";", "semicolon"},
      {"/", "slash"},
      {"`", "grave"},
      {"[", "bracketleft"},
      {"\\", "backslash"},
      {"]", "bracketright"},
      {"'", "apostrophe"},
      {"Ctrl", "Control_L"},
      {"Alt", "Alt_L"},
      {"Shift", "Shift_L"},
      // No key: nothing the portal could bind.
      {"F13", ""},
      {"ctrl+a", ""},
      {"Ctrl+", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::uint32_t modifiers = 0;
    std::uint32_t key = 0;
    kv::hotkey::ParseHotKey(table, c.text, modifiers, key);
    EXPECT_EQ(PortalTrigger(static_cast<int>(modifiers), static_cast<int>(key)), c.trigger)
        << c.text;
  }
}

TEST(HotkeyRoutes, TriggersOfKeysBeyondTheText) {
  // The table's "+" and "Num+" are never reached through text (the last "+"
  // always separates), but they are keys.
  EXPECT_EQ(PortalTrigger(0, kv::platform::kKeyOemPlus), "equal");
  EXPECT_EQ(PortalTrigger(kv::platform::kModAlt, kv::platform::kKeyAdd), "ALT+KP_Add");
  EXPECT_EQ(PortalTrigger(kv::platform::kModCtrl, kv::platform::kKeyF1 + 23), "CTRL+F24");
  EXPECT_EQ(PortalTrigger(kv::platform::kModCtrl, kv::platform::kKeyEscape), "");
}

TEST(HotkeyRoutes, X11GrabReach) {
  EXPECT_EQ(X11GrabReach(false, true), HotkeyReach::kGlobal);
  EXPECT_EQ(X11GrabReach(false, false), HotkeyReach::kNone);
  EXPECT_EQ(X11GrabReach(true, true), HotkeyReach::kWhileFocused);
  EXPECT_EQ(X11GrabReach(true, false), HotkeyReach::kNone);
}

}  // namespace
