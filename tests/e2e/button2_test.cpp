// Button2: each press starts one more watchdog that starts the target once a second
// while the target's window is absent. Bounds are generous: a cycle is one second plus
// what a start takes under Wine.
#include <gtest/gtest.h>

#include "tests/e2e/desktop.h"
#include "tests/e2e/keeper_process.h"

namespace e2e {
namespace {

constexpr std::int64_t kCountingMs = 6500;

std::size_t LaunchesBetween(std::int64_t from_ms, std::int64_t to_ms) {
  std::size_t count = 0;
  for (const auto& launch : testbed::ReadLaunches()) {
    if (launch.time_ms >= from_ms && launch.time_ms <= to_ms) ++count;
  }
  return count;
}

void PressButton2(const KeeperProcess& keeper, int times) {
  const HWND button2 = keeper.Button("Button2");
  for (int i = 0; i < times; ++i) {
    Click(button2);
    EXPECT_TRUE(::IsWindowEnabled(button2)) << "after press " << i + 1;
  }
}

using Button2Test = testbed::TargetTestBase;

TEST_F(Button2Test, EachPressAddsAWatchdogThatStartsTheTargetOnceASecond) {
  struct Case {
    int presses;
    std::size_t fewest, most;
  };
  for (const Case& c : {Case{1, 4, 8}, Case{2, 9, 16}}) {
    SCOPED_TRACE(std::to_string(c.presses) + " press(es)");
    testbed::ClearLaunches();
    const KeeperProcess keeper;
    PressButton2(keeper, c.presses);
    const std::int64_t pressed = testbed::NowMs();
    ::Sleep(static_cast<DWORD>(kCountingMs + 1000));
    const std::size_t launches = LaunchesBetween(pressed, pressed + kCountingMs);
    EXPECT_GE(launches, c.fewest);
    EXPECT_LE(launches, c.most);
    EXPECT_TRUE(BoxesOf(keeper.ProcessId()).empty()) << "a press showed a box";
    EXPECT_TRUE(::IsWindowEnabled(keeper.Form()));
    for (const auto& launch : testbed::ReadLaunches()) EXPECT_EQ(launch.arguments, "exe");
    testbed::EndRunningTargets();
  }
}

TEST_F(Button2Test, WatchdogsStartNothingWhileTheWindowIsPresentAndResumeWhenItGoes) {
  testbed::TargetWindow window;
  const KeeperProcess keeper;
  PressButton2(keeper, 2);
  const std::int64_t pressed = testbed::NowMs();
  ::Sleep(3500);
  const auto launches = testbed::ReadLaunches();
  EXPECT_TRUE(launches.empty()) << launches.size() << " start(s) while the window was present, "
                                << "the first " << launches.front().time_ms - pressed
                                << " ms after the presses";

  window.Close();
  // Both watchdogs notice within a cycle each.
  EXPECT_GE(testbed::WaitForLaunches(2, 5s).size(), 2u);
}

// The first probe comes at once: the target starts well within one cycle of the press.
TEST_F(Button2Test, TheFirstStartFollowsThePressAtOnce) {
  const KeeperProcess keeper;
  const std::int64_t pressed = testbed::NowMs();
  PressButton2(keeper, 1);
  const auto launches = testbed::WaitForLaunches(1, 10s);
  ASSERT_FALSE(launches.empty());
  EXPECT_LT(launches.front().time_ms - pressed, 900);
}

}  // namespace
}  // namespace e2e
