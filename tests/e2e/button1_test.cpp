// Button1: one check for the target's window, its answer in a box, and one start of the
// target once the box is closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/e2e/keeper_process.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/input.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/target_window.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace e2e {
namespace {

enum class Press { kClick, kSpace, kEnter };
enum class Close { kOkClick, kEnter, kEscape };

// Keys go to whatever window has the focus, so the form is made active first and Button1 must then
// hold the focus by itself; nothing here moves it there. A failed ASSERT ends only this helper,
// and the calling test goes on to its own checks.
void PressButton1(const KeeperProcess& keeper, Press press) {
  const HWND button1 = keeper.Button("Button1");
  if (press == Press::kClick) {
    testbed::Click(button1);
    return;
  }
  ASSERT_TRUE(keeper.Activate());
  ASSERT_TRUE(testbed::WaitUntil([&] { return keeper.Focus() == button1; }));
  testbed::PressKeys(
      {press == Press::kSpace ? static_cast<WORD>(VK_SPACE) : static_cast<WORD>(VK_RETURN)});
}

// Clicks the first button in the list, so button_windows must not be empty; the caller asserts
// that before it calls.
void CloseBox(const testbed::Box& box, Close close) {
  if (close == Close::kOkClick) {
    testbed::Click(box.button_windows.front());
    return;
  }
  ASSERT_TRUE(testbed::WaitUntil([&] { return ::GetForegroundWindow() == box.window; }))
      << "the box is not in front, so keys would go elsewhere";
  testbed::PressKeys(
      {close == Close::kEnter ? static_cast<WORD>(VK_RETURN) : static_cast<WORD>(VK_ESCAPE)});
}

// Measured against the primary screen, with 4 pixels allowed either way: on a screen 1920 wide,
// the centre's x must lie from 956 to 964.
void ExpectCentredOnTheScreen(const RECT& rect) {
  constexpr LONG kSlackPx = 4;
  const POINT centre = testbed::Centre(rect);
  EXPECT_LE(std::abs(centre.x - ::GetSystemMetrics(SM_CXSCREEN) / 2), kSlackPx);
  EXPECT_LE(std::abs(centre.y - ::GetSystemMetrics(SM_CYSCREEN) / 2), kSlackPx);
}

using Button1Test = testbed::TargetTestBase;

TEST_F(Button1Test, ReportsTheWindowInABoxAndStartsTheTargetOnceTheBoxIsClosed) {
  struct Case {
    const char* name;
    Press press;
    bool window_present;
    Close close;
    const char* text;
  };
  for (const Case& c : {
           // The last field is the text the box must show: "1" when the target's window is
           // present, "2" when it is absent.
           Case{"click, absent, OK", Press::kClick, false, Close::kOkClick, "2"},
           Case{"click, present, OK", Press::kClick, true, Close::kOkClick, "1"},
           Case{"click, absent, Enter", Press::kClick, false, Close::kEnter, "2"},
           Case{"click, present, Escape", Press::kClick, true, Close::kEscape, "1"},
           Case{"Space, absent, Escape", Press::kSpace, false, Close::kEscape, "2"},
           Case{"Enter, present, Enter", Press::kEnter, true, Close::kEnter, "1"},
       }) {
    SCOPED_TRACE(c.name);
    // Launches left from an earlier round would upset both the check for none while the box is
    // open and the later count of exactly one.
    testbed::ClearLaunches();
    std::optional<testbed::TargetWindow> window;
    // The window has to be there before the press, as the answer depends on it. Declared ahead of
    // keeper, it also outlives it in each round.
    if (c.window_present) window.emplace();
    const KeeperProcess keeper;
    PressButton1(keeper, c.press);

    const auto box = keeper.WaitForBox();
    ASSERT_TRUE(box.has_value()) << "no box";
    EXPECT_EQ(box->caption, "Keeper");
    EXPECT_EQ(box->text, c.text);
    EXPECT_EQ(box->buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(box->has_icon);
    ExpectCentredOnTheScreen(box->rect);
    EXPECT_EQ(testbed::BoxesOf(keeper.ProcessId()).size(), 1u);
    EXPECT_FALSE(::IsWindowEnabled(keeper.Form())) << "the form takes input beside its box";

    // That nothing happens cannot be waited for, so the launches are read only after a spell of
    // watching.
    testbed::WatchForUnwantedStarts();
    EXPECT_TRUE(testbed::ReadLaunches().empty()) << "started while the box was open";

    ASSERT_FALSE(box->button_windows.empty());
    CloseBox(*box, c.close);
    EXPECT_TRUE(testbed::WaitUntil([&] { return testbed::BoxesOf(keeper.ProcessId()).empty(); }));
    const auto launches = testbed::WaitForLaunches(1);
    // Two starts fail here as well as none, and stopping at this point keeps launches[0] below
    // from reading an empty list.
    ASSERT_EQ(launches.size(), 1u) << "the target was not started once";
    EXPECT_EQ(launches[0].arguments, "exe");
    EXPECT_EQ(launches[0].directory, "D:\\Hi");
    EXPECT_EQ(launches[0].show_mode, SW_SHOW);
    // Polled, because Keeper enables its form again in its own time, not in step with this test.
    EXPECT_TRUE(testbed::WaitUntil([&] { return ::IsWindowEnabled(keeper.Form()) != FALSE; }));
    // Ends the target this round started, so that it does not run on into the next one, which may
    // need the window absent.
    testbed::EndRunningTargets();
  }
}

// A WM_QUIT that reaches the box's modal loop ends the box, the target is started as after
// any other end of the box, and then Keeper ends with status 0.
TEST_F(Button1Test, ARequestToEndWhileTheBoxIsOpenStillStartsTheTargetAndEndsKeeper) {
  KeeperProcess keeper;
  testbed::Click(keeper.Button("Button1"));
  ASSERT_TRUE(keeper.WaitForBox().has_value()) << "no box";
  // Posted to the thread and not to a window, so whichever message loop is running there fetches
  // it. The zero wParam is the exit code that WM_QUIT carries.
  ASSERT_TRUE(::PostThreadMessageA(keeper.ThreadId(), WM_QUIT, 0, 0));
  EXPECT_EQ(testbed::WaitForLaunches(1).size(), 1u) << "the target was not started once";
  // Compared as an optional, so a wait that ends with no status fails just as a nonzero status
  // does.
  EXPECT_EQ(keeper.Wait(testbed::kPatience), std::optional<DWORD>(0))
      << "Keeper did not end with status 0";
}

// The title, and with it every box's caption, follows the executable's file name.
TEST_F(Button1Test, ACopyNamedOtherCaptionsItsBoxOther) {
  // Declared before keeper, so the copy is destroyed after the object for the process that runs
  // from it.
  const ExeCopy copy(KeeperPath(), "D:\\Other.exe");
  const KeeperProcess keeper(copy.Path());
  testbed::Click(keeper.Button("Button1"));
  const auto box = keeper.WaitForBox();
  ASSERT_TRUE(box.has_value()) << "no box";
  EXPECT_EQ(box->caption, "Other");
  // This test creates no target window, so the answer is the one for an absent window.
  EXPECT_EQ(box->text, "2");
}

}  // namespace
}  // namespace e2e
