// Every state of the main window (maximised to the work area, restored,
// minimised, hidden, fullscreen) and every way between them, as one table:
// start state, action, then the flags, the window's place and window-manager
// state, the buttons shown, the page's place, what an attached game window was
// told, the refit timer and drags.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/MainWindowHarness.h"

namespace {

using kv::platform::Rect;
using kv::platform::WindowState;
using kv::test::MainWindowHarness;
namespace mw = kv::mainwnd;

// The default work area, which the start sequence fills; the work-area test shows it as 1600 x 960
// with the panel at the bottom.
constexpr Rect kWork = MainWindowHarness::kWorkArea;
// The whole screen, 1600 x 1000, which fullscreen covers and which the window manager's own
// maximised placement uses in TaskbarRestoreMaximized.
constexpr Rect kScreen = MainWindowHarness::kScreen;
// Centring 1000 x 700 in the 1600 x 960 work area gives x = (1600 - 1000) / 2 = 300 and y = (960 -
// 700) / 2 = 130.
constexpr Rect kCentred{300, 130, 1000, 700};  // 1000 x 700 centred in the work area
// A place a user drag could leave the restored window at; its size stays 1000 x 700, so
// RestoredPlaceFollowsDragsOnly expects it to become the place that restore returns to.
constexpr Rect kDragged{50, 60, 1000, 700};

// The buttons, from the right edge of the client area: id, offset, width, height.
struct ButtonPlace {
  // Button id as passed to ClickButton and ButtonShown.
  int id;
  // Distance of the button's left edge from the client area's right edge, so x = client width -
  // fromRight; for example 1000 - 192 = 808 for 1004 in a restored window.
  int fromRight;
  int width;
  int height;
};
// 1008 and 1002 share offset 57 because only one of them is shown at a time, as the two strips
// below show.
constexpr ButtonPlace kButtonPlaces[] = {
    {1001, 28, 28, 26},  {1008, 57, 28, 26},  {1002, 57, 28, 26},
    {1003, 86, 28, 26},  {1004, 192, 85, 24}, {1005, 294, 97, 24},
    {1030, 384, 85, 24}, {1021, 467, 78, 24}, {1007, 531, 59, 24},
};
// Every id checked by the test loop; a button outside this set is never checked for being shown.
const std::set<int> kAllButtons = {1001, 1008, 1002, 1003, 1004, 1005, 1030, 1021, 1007};
// The maximised strip shows 1002 and hides 1008; the restored strip does the reverse, and the case
// names call these the restore and maximise buttons.
const std::set<int> kMaximizedStrip = {1001, 1002, 1003, 1004, 1005, 1030, 1021, 1007};
const std::set<int> kRestoredStrip = {1001, 1008, 1003, 1004, 1005, 1030, 1021, 1007};
// Fullscreen shows no buttons at all, so none of the button places is checked for it.
const std::set<int> kNoButtons = {};

// Each value is reached by Reach from the maximised state that Start leaves, after the game window
// is attached.
enum class Start {
  kMaximized,               // as the start sequence leaves it
  kRestored,                // restore button
  kRestoredDragged,         // restored, then moved by the user
  kMaximizedAfterDrag,      // restored, moved, maximised again
  kMinimizedFromMaximized,  // minimise button while maximised
  kMinimizedFromRestored,
  kFullscreenFromMaximized,
  kFullscreenFromRestored,
};

// Every field is compared after the action; none of them is optional, so each case must spell out
// the whole end state.
struct Expect {
  bool maximized;
  bool fullScreen;
  bool minimizedByButton;
  Rect geometry;
  // The window manager's view of the window, which can differ from the maximized and fullScreen
  // flags; for example a minimised window keeps maximized true.
  WindowState wmState;
  bool visible;
  std::set<int> shownButtons;
  Rect view;
  // In the table the parameter is 1 whenever the action ends in fullscreen and 0 otherwise; an
  // empty list means the game window was not told anything.
  std::vector<int> relayouts;  // 3027 parameters sent to the game window by the action
  // Whether the refit timer is still pending after the action; only the taskbar restore over the
  // panel leaves it running.
  bool refitTimer;
  // Counted as the difference in MoveDrags from before the action, so drags made by Reach never
  // count.
  int drags;  // move drags started by the action
};

struct Case {
  const char* name;
  Start start;
  // A std::function, so a case can hold either a plain function, a Click lambda or an inline
  // lambda with several steps.
  std::function<void(MainWindowHarness&)> action;
  Expect expect;
};

// Only buttons and window-manager events are used, the same ways a user would reach each state, so
// the start state carries whatever flags those paths set, such as minimizedByButton.
void Reach(MainWindowHarness& h, Start start) {
  switch (start) {
    case Start::kMaximized:
      break;
    case Start::kRestored:
      h.ClickButton(mw::IDC_BTN_RESTORE);
      break;
    case Start::kRestoredDragged:
      h.ClickButton(mw::IDC_BTN_RESTORE);
      // The window manager reports the new place the way it would after a drag; as it is the same
      // size as the restored window, it becomes the restored place.
      h.Main().WindowManagerPlace(kDragged);
      break;
    case Start::kMaximizedAfterDrag:
      h.ClickButton(mw::IDC_BTN_RESTORE);
      h.Main().WindowManagerPlace(kDragged);
      // Maximising again after the drag is what lets two cases check that restore returns to
      // kDragged and not to kCentred.
      h.ClickButton(mw::IDC_BTN_MAXIMIZE);
      break;
    case Start::kMinimizedFromMaximized:
      h.ClickButton(mw::IDC_BTN_MINIMIZE);
      break;
    case Start::kMinimizedFromRestored:
      h.ClickButton(mw::IDC_BTN_RESTORE);
      h.ClickButton(mw::IDC_BTN_MINIMIZE);
      break;
    case Start::kFullscreenFromMaximized:
      h.ClickButton(mw::IDC_BTN_FULLSCREEN);
      break;
    case Start::kFullscreenFromRestored:
      h.ClickButton(mw::IDC_BTN_RESTORE);
      h.ClickButton(mw::IDC_BTN_FULLSCREEN);
      break;
  }
}

// Captures the id by value, so the lambda stays valid when stored in the static case table.
auto Click(int id) {
  return [id](MainWindowHarness& h) { h.ClickButton(id); };
}
void DoubleClickStrip(MainWindowHarness& h) {
  // A double-click on the strip toggles between maximised and restored, the same as the restore
  // and maximise buttons, as the table's double-click cases show.
  h.Main().DoubleClick(h.StripPoint());
}
// Press on the strip, move the pointer 30 pixels, release.
void DragStrip(MainWindowHarness& h) {
  // The point is read once, so the move and the release are both 30 by 10 pixels from the press.
  const kv::platform::Point from = h.StripPoint();
  h.Main().MouseDown(from);
  // A move this far starts a drag when the window is restored; the click case below moves only 2
  // by 1 pixels and expects no drag.
  h.Main().MouseMove({from.x + 30, from.y + 10});
  h.Main().MouseUp({from.x + 30, from.y + 10});
}
// The taskbar brings a minimised window back: the window manager shows it in
// its own maximised placement, over the panel.
void TaskbarRestoreMaximized(MainWindowHarness& h) {
  // The state is set before the place, so the window is already maximised when the 1600 x 1000
  // geometry arrives; the window then sits over the panel and the refit timer starts.
  h.Main().WindowManagerSetState(WindowState::kMaximized);
  h.Main().WindowManagerPlace(kScreen);
}
void TaskbarRestoreNormal(MainWindowHarness& h) {
  // Only the state changes; no placement follows, so the restored geometry and view stay as they
  // were and no refit starts.
  h.Main().WindowManagerSetState(WindowState::kNormal);
}
void CloseRequestDeclined(MainWindowHarness& h) {
  // The answer is queued before the close request, as the prompt shows and is answered during
  // RequestClose.
  h.AnswerNextPrompt(kv::platform::kKeyEscape);
  h.Main().RequestClose();
}

// Views of the page: below the strip of a maximised or restored window, or everything.
constexpr Rect kViewMaximized{0, 30, 1600, 930};
// The strip takes the top 30 pixels: 700 - 30 = 670 for a restored window, and 960 - 30 = 930 for
// the maximised view above.
constexpr Rect kViewRestored{0, 30, 1000, 670};
// Fullscreen has no strip, so the page covers all of 1600 x 1000 from the top-left corner.
constexpr Rect kViewFull{0, 0, 1600, 1000};

// Each case runs on a new harness with a game window attached, so no case depends on another.
const Case kCases[] = {
    // Maximised and restored, by the buttons and by double-clicks on the strip.
    {"maximised, restore button",
     Start::kMaximized,
     Click(1002),
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kCentred,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"restored, maximise button",
     Start::kRestored,
     Click(1008),
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"maximised, double-click on the strip",
     Start::kMaximized,
     DoubleClickStrip,
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kCentred,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"restored, double-click on the strip",
     Start::kRestored,
     DoubleClickStrip,
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"maximised after a drag, restore button: back where it was dragged",
     Start::kMaximizedAfterDrag,
     Click(1002),
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kDragged,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"maximised after a drag, double-click: back where it was dragged",
     Start::kMaximizedAfterDrag,
     DoubleClickStrip,
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kDragged,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},

    // Dragging by the strip only while not zoomed.
    {"restored, dragging the strip moves the window",
     Start::kRestored,
     DragStrip,
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kCentred,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {},
      .refitTimer = false,
      .drags = 1}},
    {"restored, a click on the strip does not drag",
     Start::kRestored,
     [](MainWindowHarness& h) {
       // The press, the small move and the release all stay within 2 by 1 pixels of the strip
       // point, too little for a drag, so drags stays 0 and the window stays at kCentred.
       h.Main().MouseDown(h.StripPoint());
       h.Main().MouseMove({h.StripPoint().x + 2, h.StripPoint().y + 1});
       h.Main().MouseUp(h.StripPoint());
     },
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kCentred,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},
    {"maximised, dragging the strip does not move it",
     Start::kMaximized,
     DragStrip,
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},
    {"fullscreen, dragging does not move it",
     Start::kFullscreenFromRestored,
     DragStrip,
     {.maximized = false,
      .fullScreen = true,
      .minimizedByButton = false,
      .geometry = kScreen,
      .wmState = WindowState::kFullscreen,
      .visible = true,
      .shownButtons = kNoButtons,
      .view = kViewFull,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},

    // Minimised, by the button and back from the taskbar.
    {"maximised, minimise button",
     Start::kMaximized,
     Click(1003),
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = true,
      .geometry = kWork,
      .wmState = WindowState::kMinimized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},
    {"restored, minimise button",
     Start::kRestored,
     Click(1003),
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = true,
      .geometry = kCentred,
      .wmState = WindowState::kMinimized,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},
    {"minimised from maximised, taskbar restore: over the panel, refit pending",
     Start::kMinimizedFromMaximized,
     TaskbarRestoreMaximized,
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = true,
      .geometry = kScreen,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = {0, 30, 1600, 970},
      .relayouts = {0},
      .refitTimer = true,
      .drags = 0}},
    {"minimised from maximised, taskbar restore and 10 ms later: fitted to the work area",
     Start::kMinimizedFromMaximized,
     [](MainWindowHarness& h) {
       // Right after the taskbar restore the window covers the screen, so the view is 1600 x 970
       // and one relayout with 0 is sent.
       TaskbarRestoreMaximized(h);
       // The refit is a one-shot 10 ms timer, not a repeating one, so firing it once is enough to
       // end it.
       EXPECT_EQ(h.Main().Timers().at(mw::TIMER_REFIT).ms, 10);
       EXPECT_FALSE(h.Main().Timers().at(mw::TIMER_REFIT).repeat);
       // Firing fits the window to the 1600 x 960 work area, which sends a second 0 and gives the
       // relayouts {0, 0} expected below.
       EXPECT_TRUE(h.Main().FireTimer(mw::TIMER_REFIT));
     },
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = true,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {0, 0},
      .refitTimer = false,
      .drags = 0}},
    {"minimised from restored, taskbar restore: no refit",
     Start::kMinimizedFromRestored,
     TaskbarRestoreNormal,
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = true,
      .geometry = kCentred,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},
    {"minimised by button, maximise (the boss key's way back)",
     Start::kMinimizedFromMaximized,
     [](MainWindowHarness& h) { h.Command(mw::IDC_BTN_MAXIMIZE); },
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"minimised by button, restore (the boss key's way back)",
     Start::kMinimizedFromRestored,
     [](MainWindowHarness& h) { h.Command(mw::IDC_BTN_RESTORE); },
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kCentred,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},

    // Fullscreen: in by the button (or the hotkey's form), out always to maximised.
    {"maximised, fullscreen button",
     Start::kMaximized,
     Click(1004),
     {.maximized = true,
      .fullScreen = true,
      .minimizedByButton = false,
      .geometry = kScreen,
      .wmState = WindowState::kFullscreen,
      .visible = true,
      .shownButtons = kNoButtons,
      .view = kViewFull,
      .relayouts = {1},
      .refitTimer = false,
      .drags = 0}},
    {"restored, fullscreen button",
     Start::kRestored,
     Click(1004),
     {.maximized = false,
      .fullScreen = true,
      .minimizedByButton = false,
      .geometry = kScreen,
      .wmState = WindowState::kFullscreen,
      .visible = true,
      .shownButtons = kNoButtons,
      .view = kViewFull,
      .relayouts = {1},
      .refitTimer = false,
      .drags = 0}},
    {"minimised by button, fullscreen button clears the minimise mark",
     Start::kMinimizedFromRestored,
     [](MainWindowHarness& h) { h.Command(mw::IDC_BTN_FULLSCREEN); },
     {.maximized = false,
      .fullScreen = true,
      .minimizedByButton = false,
      .geometry = kScreen,
      .wmState = WindowState::kFullscreen,
      .visible = true,
      .shownButtons = kNoButtons,
      .view = kViewFull,
      .relayouts = {1},
      .refitTimer = false,
      .drags = 0}},
    {"minimised by button, fullscreen by hotkey keeps the minimise mark",
     Start::kMinimizedFromRestored,
     [](MainWindowHarness& h) { h.Main().PressHotkey(mw::HOTKEY_FULLSCREEN); },
     {.maximized = false,
      .fullScreen = true,
      .minimizedByButton = true,
      .geometry = kScreen,
      .wmState = WindowState::kFullscreen,
      .visible = true,
      .shownButtons = kNoButtons,
      .view = kViewFull,
      .relayouts = {1},
      .refitTimer = false,
      .drags = 0}},
    {"fullscreen from maximised, leave",
     Start::kFullscreenFromMaximized,
     [](MainWindowHarness& h) { h.Command(mw::IDCANCEL); },
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"fullscreen from restored, leave: maximised, not restored",
     Start::kFullscreenFromRestored,
     [](MainWindowHarness& h) { h.Command(mw::IDCANCEL); },
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"fullscreen, close request declined: leaves fullscreen",
     Start::kFullscreenFromRestored,
     CloseRequestDeclined,
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"restored, close request declined: nothing changes",
     Start::kRestored,
     CloseRequestDeclined,
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kCentred,
      .wmState = WindowState::kNormal,
      .visible = true,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},
    {"maximised, leave fullscreen does nothing",
     Start::kMaximized,
     [](MainWindowHarness& h) { h.Command(mw::IDCANCEL); },
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},

    // Hidden: from any state, nothing else changes.
    {"maximised, boss key button hides",
     Start::kMaximized,
     Click(1005),
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kWork,
      .wmState = WindowState::kMaximized,
      .visible = false,
      .shownButtons = kMaximizedStrip,
      .view = kViewMaximized,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},
    {"restored, boss key button hides",
     Start::kRestored,
     Click(1005),
     {.maximized = false,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = kCentred,
      .wmState = WindowState::kNormal,
      .visible = false,
      .shownButtons = kRestoredStrip,
      .view = kViewRestored,
      .relayouts = {},
      .refitTimer = false,
      .drags = 0}},

    // The window manager resizes the window: page, buttons and game window follow.
    {"maximised, resized by the window manager",
     Start::kMaximized,
     [](MainWindowHarness& h) {
       // Only the size changes, 1600 x 960 to 1200 x 800; the view follows with 800 - 30 = 770
       // rows and the buttons move with the new right edge.
       h.Main().WindowManagerPlace({0, 0, 1200, 800});
     },
     {.maximized = true,
      .fullScreen = false,
      .minimizedByButton = false,
      .geometry = {0, 0, 1200, 800},
      .wmState = WindowState::kMaximized,
      .visible = true,
      .shownButtons = kMaximizedStrip,
      .view = {0, 30, 1200, 770},
      .relayouts = {0},
      .refitTimer = false,
      .drags = 0}},
    {"fullscreen, resized by the window manager",
     Start::kFullscreenFromMaximized,
     [](MainWindowHarness& h) {
       // In fullscreen the view takes the whole new size with no strip, and the game window is
       // told 1.
       h.Main().WindowManagerPlace({0, 0, 1280, 1024});
     },
     {.maximized = true,
      .fullScreen = true,
      .minimizedByButton = false,
      .geometry = {0, 0, 1280, 1024},
      .wmState = WindowState::kFullscreen,
      .visible = true,
      .shownButtons = kNoButtons,
      .view = {0, 0, 1280, 1024},
      .relayouts = {1},
      .refitTimer = false,
      .drags = 0}},
};

// Runs every case in the table and checks the whole Expect against the harness after the action.
TEST(MainWindowStates, EveryTransition) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness h;
    // ASSERT stops the case at once if the start sequence fails, as nothing after it would have
    // meaning.
    ASSERT_TRUE(h.Start());
    // The game window is attached before Reach, so relayouts sent while reaching the start state
    // are in sentMessages too; messagesBefore below leaves them out.
    h.AttachGameWindow();
    Reach(h, c.start);
    // Taken after Reach, so RelayoutsSince reports only what the action itself sent.
    const std::size_t messagesBefore = h.gui.sentMessages.size();
    const int dragsBefore = h.Main().MoveDrags();

    c.action(h);

    const Expect& e = c.expect;
    EXPECT_EQ(h.dialog->State().maximized, e.maximized);
    EXPECT_EQ(h.dialog->State().fullScreen, e.fullScreen);
    EXPECT_EQ(h.dialog->State().minimizedByButton, e.minimizedByButton);
    EXPECT_EQ(h.Main().Geometry(), e.geometry);
    EXPECT_EQ(h.Main().State(), e.wmState);
    EXPECT_EQ(h.Main().IsVisible(), e.visible);
    std::set<int> shown;
    // Builds the set of shown ids from kAllButtons, so a button that should be hidden but is shown
    // makes the sets differ.
    for (int id : kAllButtons) {
      if (h.ButtonShown(id)) {
        shown.insert(id);
      }
    }
    EXPECT_EQ(shown, e.shownButtons);
    // Shown buttons sit at their places from the right edge, 3 pixels down.
    for (const ButtonPlace& place : kButtonPlaces) {
      // Only shown buttons are checked for position; a hidden button's geometry is not asserted.
      if (shown.count(place.id) != 0) {
        // For example, 1001 in the 1600-wide maximised window is expected at x = 1600 - 28 = 1572,
        // y = 3, 28 x 26.
        EXPECT_EQ(h.ButtonWindow(place.id).Geometry(),
                  (Rect{e.geometry.width - place.fromRight, 3, place.width, place.height}))
            << "button " << place.id;
      }
    }
    EXPECT_EQ(h.View().Placement(), e.view);
    EXPECT_EQ(h.RelayoutsSince(messagesBefore), e.relayouts);
    // A refit left running would fit the window to the work area later, so each case states
    // whether it should still be pending.
    EXPECT_EQ(h.Main().TimerRunning(mw::TIMER_REFIT), e.refitTimer);
    EXPECT_EQ(h.Main().MoveDrags() - dragsBefore, e.drags);
    // No transition in the table may end the dialog; only the prompts in the other test end it.
    EXPECT_FALSE(h.dialog->Ended());
  }
}

// Where the start sequence leaves the window: the launcher's maximised state.
TEST(MainWindowStates, StartsMaximisedToTheWorkArea) {
  struct WorkAreaCase {
    const char* name;
    Rect workArea;
    Rect expected;
    // Restore centres 1000 x 700 in the given area, so the result follows the area's origin as
    // well as its size.
    Rect restored;  // where the restore button puts it: centred in that area
  };
  // For the left panel, x = 64 + (1536 - 1000) / 2 = 332 and y = (1000 - 700) / 2 = 150; for the
  // top panel, y = 32 + (968 - 700) / 2 = 166.
  const WorkAreaCase cases[] = {
      {"panel at the bottom", {0, 0, 1600, 960}, {0, 0, 1600, 960}, {300, 130, 1000, 700}},
      {"no panel", {0, 0, 1600, 1000}, {0, 0, 1600, 1000}, {300, 150, 1000, 700}},
      {"panel at the top: the work area's own corner",
       {0, 32, 1600, 968},
       {0, 32, 1600, 968},
       {300, 166, 1000, 700}},
      {"panel on the left", {64, 0, 1536, 1000}, {64, 0, 1536, 1000}, {332, 150, 1000, 700}},
      {"work area unknown: the screen", {0, 0, 0, 0}, {0, 0, 1600, 1000}, {300, 150, 1000, 700}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness h;
    // Set before Start, as the maximised geometry is checked straight after the start sequence.
    h.gui.workArea = c.workArea;
    ASSERT_TRUE(h.Start());
    EXPECT_TRUE(h.dialog->State().maximized);
    EXPECT_FALSE(h.dialog->State().fullScreen);
    EXPECT_FALSE(h.dialog->State().minimizedByButton);
    EXPECT_EQ(h.Main().Geometry(), c.expected);
    EXPECT_EQ(h.Main().State(), WindowState::kMaximized);
    EXPECT_FALSE(h.ButtonShown(mw::IDC_BTN_MAXIMIZE));
    EXPECT_TRUE(h.ButtonShown(mw::IDC_BTN_RESTORE));
    // The view sits below the 30-pixel strip and takes the remaining height, for example 960 - 30
    // = 930 for the bottom panel.
    EXPECT_EQ(h.View().Placement(), (Rect{0, 30, c.expected.width, c.expected.height - 30}));
    h.ClickButton(mw::IDC_BTN_RESTORE);
    EXPECT_EQ(h.Main().Geometry(), c.restored);
  }
}

// The place a restored window comes back to is where it was centred or last
// dragged; sizes other than 1000 x 700 (the window manager's maximised
// placement) never become that place.
TEST(MainWindowStates, RestoredPlaceFollowsDragsOnly) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  // Before any drag the restored place is the centred rectangle worked out at start.
  EXPECT_EQ(h.dialog->State().restoredPlace, kCentred);
  // A placement of a different size from 1000 x 700 is taken as the window manager's own maximised
  // placement, so the restored place stays kCentred.
  h.Main().WindowManagerPlace({0, 0, 1600, 1000});  // the WM's own maximised placement
  EXPECT_EQ(h.dialog->State().restoredPlace, kCentred);
  h.ClickButton(mw::IDC_BTN_RESTORE);
  h.Main().WindowManagerPlace({400, 200, 1000, 700});
  // Two moves in a row: the last one, 410 x 220, is the one that must survive.
  h.Main().WindowManagerPlace({410, 220, 1000, 700});
  h.ClickButton(mw::IDC_BTN_FULLSCREEN);
  // Leaving fullscreen goes to the maximised state even though fullscreen was entered from
  // restored, so the restore after it shows that the place survived the trip.
  h.Command(mw::IDCANCEL);
  h.ClickButton(mw::IDC_BTN_RESTORE);
  EXPECT_EQ(h.Main().Geometry(), (Rect{410, 220, 1000, 700}));
}

// A drag moves the window but does not resize it: nothing is re-placed and the
// game window is not disturbed.
TEST(MainWindowStates, MovingDoesNotRelayout) {
  // A restored window is used so the moves below are ordinary 1000 x 700 drags.
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  h.AttachGameWindow();
  h.ClickButton(mw::IDC_BTN_RESTORE);
  const std::size_t before = h.gui.sentMessages.size();
  // Counts how many times the page has been placed so far, so a placement caused by either move
  // would add to it.
  const auto placements = h.View().Placements().size();
  h.Main().WindowManagerPlace({20, 20, 1000, 700});
  h.Main().WindowManagerPlace({40, 30, 1000, 700});
  // Same-size moves send no relayout, so the game window is not told anything.
  EXPECT_TRUE(h.RelayoutsSince(before).empty());
  EXPECT_EQ(h.View().Placements().size(), placements);
}

// Brought back from the taskbar while fullscreen: the window covers the screen
// again instead of shrinking to the work area with neither strip nor buttons.
TEST(MainWindowStates, TaskbarRestoreInFullscreenStaysFullscreen) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  h.AttachGameWindow();
  h.ClickButton(mw::IDC_BTN_FULLSCREEN);
  // The window manager minimises and then brings the window back in fullscreen, which starts the
  // refit timer as the ASSERT below needs.
  h.Main().WindowManagerSetState(WindowState::kMinimized);
  h.Main().WindowManagerSetState(WindowState::kFullscreen);
  const std::size_t before = h.gui.sentMessages.size();
  // The refit keeps fullscreen: the window covers the screen again, the page fills it and the game
  // window is told 1 once.
  ASSERT_TRUE(h.Main().FireTimer(mw::TIMER_REFIT));
  EXPECT_EQ(h.Main().Geometry(), kScreen);
  EXPECT_EQ(h.View().Placement(), kViewFull);
  EXPECT_EQ(h.RelayoutsSince(before), std::vector<int>{1});
  EXPECT_TRUE(h.dialog->State().fullScreen);
}

}  // namespace
