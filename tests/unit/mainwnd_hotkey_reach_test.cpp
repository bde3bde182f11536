// How far the main window's hotkeys reach, as the window system reports it:
// the names the desktop is given, and the boss key that works only while the
// launcher has the focus, which is logged every time, explained to the
// player once per user, and brings back a launcher it had hidden.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/RunLog.h"
#include "mainwnd/HotkeyNotice.h"
#include "tests/support/MainWindowHarness.h"

namespace {

namespace fs = std::filesystem;
namespace mw = kv::mainwnd;
using kv::platform::HotkeyReach;
using kv::test::MainWindowHarness;

// How many run log lines carry `message` (the log is UTF-16LE).
int LogLinesWith(const std::string& message) {
  // The file is opened in binary mode so its bytes are read exactly as written, with no newline
  // translation; a missing log yields no bytes and a count of 0.
  std::ifstream file(kv::app::GetRunLogPath(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string wide;
  // Each character is followed by a zero byte, which is the UTF-16LE form of a character below
  // 0x80, so the search below runs on the raw log bytes.
  for (char c : message) {
    wide += c;
    wide += '\0';
  }
  int count = 0;
  // Each search restarts one byte past the last hit, so every occurrence counts; one logged
  // message per line gives the number of lines.
  for (auto at = bytes.find(wide); at != std::string::npos; at = bytes.find(wide, at + 1)) {
    ++count;
  }
  return count;
}

// A fresh user: no marker, no run log, the program folder as setup leaves it.
class MainWindowHotkeyReach : public ::testing::Test {
 protected:
  // Each test starts without the notice marker or the run log. The log's folder is created so the
  // program can write the log. The loops below call SetUp() again to reset between cases.
  void SetUp() override {
    fs::remove(mw::HotkeyNoticeMarker());
    fs::remove(kv::app::GetRunLogPath());
    fs::create_directories(fs::path(kv::app::GetRunLogPath()).parent_path());
  }
  void TearDown() override {
    fs::remove(mw::HotkeyNoticeMarker());
    fs::remove(kv::app::GetRunLogPath());
  }
};

// The desktop is handed a map keyed by hotkey id; exactly three entries with fixed names are
// expected, and each must have a description.
TEST_F(MainWindowHotkeyReach, TheDesktopGetsStableNamesAndDescriptions) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  const auto& labels = h.Main().HotkeyLabels();
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels.at(mw::HOTKEY_REFRESH).name, "refresh");
  EXPECT_EQ(labels.at(mw::HOTKEY_BOSSKEY).name, "boss-key");
  EXPECT_EQ(labels.at(mw::HOTKEY_FULLSCREEN).name, "fullscreen");
  for (const auto& [id, label] : labels) {
    EXPECT_FALSE(label.description.empty()) << id;
  }
}

// Of every reach tried, only a boss key limited to the focused launcher starts the notice timer
// and writes the log line.
TEST_F(MainWindowHotkeyReach, OnlyABossKeyBoundToTheFocusIsExplained) {
  struct Case {
    const char* name;
    std::map<int, HotkeyReach> reach;
    bool told;
  };
  // An empty map sets no reach for any hotkey, which the first case's name treats as all global.
  const Case cases[] = {
      {"everything global (X11 session, or the portal took them)", {}, false},
      {"the portal still asked", {{mw::HOTKEY_BOSSKEY, HotkeyReach::kPending}}, false},
      {"boss key held by another program", {{mw::HOTKEY_BOSSKEY, HotkeyReach::kNone}}, false},
      {"refresh and fullscreen only while focused: they act only then anyway",
       {{mw::HOTKEY_REFRESH, HotkeyReach::kWhileFocused},
        {mw::HOTKEY_FULLSCREEN, HotkeyReach::kWhileFocused}},
       false},
      {"boss key only while focused", {{mw::HOTKEY_BOSSKEY, HotkeyReach::kWhileFocused}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's SetUp ran once for the whole test, so it is called again here to drop the
    // marker and log left by the previous case.
    SetUp();
    MainWindowHarness h;
    h.gui.hotkeyReach = c.reach;
    // The answer is queued before Start so the prompt shown when the timer fires gets Return and
    // does not wait.
    h.AnswerNextPrompt(kv::platform::kKeyReturn);
    ASSERT_TRUE(h.Start());
    // The decision is made during Start: the timer is running and the log line is already written
    // before any prompt appears.
    EXPECT_EQ(h.Main().TimerRunning(mw::TIMER_HOTKEY_NOTICE), c.told);
    EXPECT_EQ(LogLinesWith(mw::kHotkeyNoticeLog), c.told ? 1 : 0);
    // The timer is fired even where it is not running, so the untold cases also prove that no
    // prompt and no marker follow.
    h.Main().FireTimer(mw::TIMER_HOTKEY_NOTICE);
    if (c.told) {
      EXPECT_EQ(h.promptTexts,
                (std::vector<std::string>{mw::kHotkeyNoticeTitle, mw::kHotkeyNoticeText}));
      // Once the player has been told, the marker file exists; it is what keeps later runs from
      // prompting again.
      EXPECT_TRUE(fs::exists(mw::HotkeyNoticeMarker()));
    } else {
      EXPECT_TRUE(h.promptTexts.empty());
      EXPECT_FALSE(fs::exists(mw::HotkeyNoticeMarker()));
    }
    // The notice leaves the dialog open and the window shown.
    EXPECT_FALSE(h.dialog->Ended());
    EXPECT_TRUE(h.Main().IsVisible());
  }
}

// SetUp is not called between runs, so the marker and the log carry over. Run 1 prompts, with
// title and text. Runs 2 and 3 find the marker and stay silent, yet each adds one log line, so the
// count equals the run number.
TEST_F(MainWindowHotkeyReach, ThePlayerIsToldOnceTheLogSaysItEveryTime) {
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    MainWindowHarness h;
    h.gui.hotkeyReach = {{mw::HOTKEY_BOSSKEY, HotkeyReach::kWhileFocused}};
    h.AnswerNextPrompt(kv::platform::kKeyEscape);  // either answer: the player was told
    ASSERT_TRUE(h.Start());
    h.Main().FireTimer(mw::TIMER_HOTKEY_NOTICE);
    EXPECT_EQ(h.promptTexts.size(), run == 1 ? 2u : 0u);
    EXPECT_EQ(LogLinesWith(mw::kHotkeyNoticeLog), run);
  }
}

// The boss key starts as kPending, then the desktop answers later through ChangeHotkeyReach. That
// answer alone decides the notice, and it can bring back a hidden launcher.
TEST_F(MainWindowHotkeyReach, ALaterAnswerOfTheDesktopCounts) {
  struct Case {
    const char* name;
    HotkeyReach later;
    bool hiddenBefore;
    bool told;
    bool visibleAfter;
  };
  const Case cases[] = {
      {"the portal bound it", HotkeyReach::kGlobal, false, false, true},
      {"the portal refused", HotkeyReach::kWhileFocused, false, true, true},
      {"the portal went while the boss key had hidden the launcher: back",
       HotkeyReach::kWhileFocused, true, true, true},
      {"bound while hidden: stays hidden", HotkeyReach::kGlobal, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MainWindowHarness h;
    h.gui.hotkeyReach = {{mw::HOTKEY_BOSSKEY, HotkeyReach::kPending}};
    ASSERT_TRUE(h.Start());
    // A pending reach is not yet known to be focus-only, so no notice is scheduled at Start.
    EXPECT_FALSE(h.Main().TimerRunning(mw::TIMER_HOTKEY_NOTICE));
    if (c.hiddenBefore) {
      h.Main().PressHotkey(mw::HOTKEY_BOSSKEY);
      ASSERT_FALSE(h.Main().IsVisible());
    }
    h.AnswerNextPrompt(kv::platform::kKeyReturn);
    // If the answer is kWhileFocused while the launcher is hidden, the window is shown again; a
    // kGlobal answer leaves it as it was.
    h.Main().ChangeHotkeyReach(mw::HOTKEY_BOSSKEY, c.later);
    EXPECT_EQ(h.Main().IsVisible(), c.visibleAfter);
    // FireTimer's result is compared with told, so it returns whether the notice timer actually
    // fired.
    EXPECT_EQ(h.Main().FireTimer(mw::TIMER_HOTKEY_NOTICE), c.told);
    EXPECT_EQ(h.promptTexts.size(), c.told ? 2u : 0u);
    EXPECT_EQ(LogLinesWith(mw::kHotkeyNoticeLog), c.told ? 1 : 0);
    // Other hotkeys changing never tell anything.
    h.Main().ChangeHotkeyReach(mw::HOTKEY_REFRESH, HotkeyReach::kWhileFocused);
    // Only the boss key's reach matters; refresh dropping to focus-only schedules nothing.
    EXPECT_FALSE(h.Main().TimerRunning(mw::TIMER_HOTKEY_NOTICE));
  }
}

// One harness keeps the marker for every step, so every step shares one notice state.
TEST_F(MainWindowHotkeyReach, APortalThatGoesAndComesBackTellsThePlayerOnce) {
  MainWindowHarness h;
  h.gui.hotkeyReach = {{mw::HOTKEY_BOSSKEY, HotkeyReach::kPending}};
  ASSERT_TRUE(h.Start());
  // A single answer is queued, as only one prompt is expected over all steps.
  h.AnswerNextPrompt(kv::platform::kKeyReturn);
  struct Step {
    const char* name;
    HotkeyReach reach;
    bool hiddenBefore;
    int logLines;
  };
  // logLines is cumulative: each drop to kWhileFocused adds one line, each rebinding adds none.
  // For example, after the fourth step the count is 2.
  const Step steps[] = {
      {"bound", HotkeyReach::kGlobal, false, 0},
      {"gone while hidden", HotkeyReach::kWhileFocused, true, 1},
      {"back and bound again", HotkeyReach::kGlobal, false, 1},
      {"gone again while hidden", HotkeyReach::kWhileFocused, true, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.hiddenBefore) {
      h.Main().PressHotkey(mw::HOTKEY_BOSSKEY);
      ASSERT_FALSE(h.Main().IsVisible());
    }
    h.Main().ChangeHotkeyReach(mw::HOTKEY_BOSSKEY, step.reach);
    h.Main().FireTimer(mw::TIMER_HOTKEY_NOTICE);
    // Visible after every step: a drop while hidden brings the launcher back, and a rebinding
    // leaves a shown window shown.
    EXPECT_TRUE(h.Main().IsVisible());
    EXPECT_EQ(LogLinesWith(mw::kHotkeyNoticeLog), step.logLines);
  }
  // The second drop is logged but not prompted, because the marker from the first notice exists.
  EXPECT_EQ(h.promptTexts,
            (std::vector<std::string>{mw::kHotkeyNoticeTitle, mw::kHotkeyNoticeText}));
  EXPECT_FALSE(h.dialog->Ended());
}

}  // namespace
