// Button2: each press starts one more watchdog that starts the target once a second
// while the target's window is absent. Timing is judged by when each started process was
// created (tests/testbed/watchdog_cycle.h), with bounds that load only makes easier.
#include <gtest/gtest.h>

#include "tests/e2e/keeper_process.h"
#include "tests/testbed/input.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/target_window.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/watchdog_cycle.h"

namespace e2e {
namespace {

void PressButton2(const KeeperProcess& keeper, int times) {
  for (int i = 0; i < times; ++i) testbed::Click(keeper.Button("Button2"));
}

using Button2Test = testbed::TargetTestBase;

TEST_F(Button2Test, EachPressAddsAWatchdogThatStartsTheTargetOnceASecond) {
  for (const int presses : {1, 2}) {
    SCOPED_TRACE(std::to_string(presses) + " press(es)");
    testbed::ClearLaunches();
    const KeeperProcess keeper;
    const std::int64_t pressed = testbed::NowMs();
    PressButton2(keeper, presses);
    EXPECT_TRUE(
        testbed::WatchdogsLaunchOnceACycle(static_cast<std::size_t>(presses), pressed, pressed));
    // Every press has been handled by now: the watchdogs it started have launched.
    EXPECT_TRUE(::IsWindowEnabled(keeper.Button("Button2")));
    EXPECT_TRUE(testbed::BoxesOf(keeper.ProcessId()).empty()) << "a press showed a box";
    EXPECT_TRUE(::IsWindowEnabled(keeper.Form()));
    testbed::EndRunningTargets();
  }
}

TEST_F(Button2Test, WatchdogsStartNothingWhileTheWindowIsPresentAndResumeWhenItGoes) {
  testbed::TargetWindow window;
  const KeeperProcess keeper;
  PressButton2(keeper, 2);
  const std::int64_t pressed = testbed::NowMs();
  testbed::WatchForUnwantedStarts(testbed::kQuietWatch);
  const auto launches = testbed::ReadLaunches();
  EXPECT_TRUE(launches.empty()) << launches.size() << " start(s) while the window was present, "
                                << "the first " << launches.front().time_ms - pressed
                                << " ms after the presses";

  window.Close();
  // Both watchdogs notice.
  EXPECT_GE(testbed::WaitForLaunches(2).size(), 2u);
}

// Button1's box holds the form's thread in its modal loop; the watchdogs run on threads of
// their own and go on starting the target all the while.
TEST_F(Button2Test, WatchdogsGoOnStartingWhileButton1sBoxIsOpen) {
  const KeeperProcess keeper;
  PressButton2(keeper, 1);
  ASSERT_FALSE(testbed::WaitForLaunches(1).empty()) << "the watchdog is not launching";

  testbed::Click(keeper.Button("Button1"));
  const auto box = keeper.WaitForBox();
  ASSERT_TRUE(box.has_value()) << "no box";
  EXPECT_EQ(box->text, "2");
  const std::int64_t opened = testbed::NowMs();
  constexpr std::size_t kStartsWhileOpen = 3;
  EXPECT_TRUE(testbed::WaitUntil([&] {
    return testbed::LaunchesCreatedBetween(opened, testbed::NowMs()).size() >= kStartsWhileOpen;
  })) << "the watchdog stopped while the box was open";
  EXPECT_TRUE(::IsWindow(box->window)) << "the box closed by itself";
}

}  // namespace
}  // namespace e2e
