// Watchdogs in a host process of their own, against the real window manager and shell.
// Timing is judged by when each started process was created (tests/testbed/watchdog_cycle.h),
// with bounds that load only makes easier to meet; waits for what should follow are
// generous and end as soon as it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/target_window.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/watchdog_cycle.h"

namespace {

using namespace std::chrono_literals;

// Watching for launches that must not come: three cycles and a half.
constexpr DWORD kQuietWatchMs = 3500;

std::string HostCommand(int watchdogs, int hold_ms) {
  return "\"" + testbed::ProgramDirectory() + "watchdog_host.exe\" " + std::to_string(watchdogs) +
         " " + std::to_string(hold_ms);
}

std::string CreatedPath() { return std::string(testbed::kHiDirectory) + "watchdogs-created.txt"; }

// When the host had created all its watchdogs.
std::int64_t WaitForWatchdogsCreated() {
  std::int64_t time_ms = 0;
  if (!testbed::WaitUntil(
          [&time_ms] { return static_cast<bool>(std::ifstream(CreatedPath()) >> time_ms); })) {
    ADD_FAILURE() << "the host never created its watchdogs";
  }
  return time_ms;
}

class WatchdogTest : public testbed::TargetTestBase {
 protected:
  void SetUp() override {
    TargetTestBase::SetUp();
    ::DeleteFileA(CreatedPath().c_str());
  }
};

TEST_F(WatchdogTest, LaunchesNothingWhileTheWindowIsPresent) {
  testbed::TargetWindow window;
  testbed::ChildProcess host(HostCommand(1, 60000));
  WaitForWatchdogsCreated();
  ::Sleep(kQuietWatchMs);
  EXPECT_TRUE(testbed::ReadLaunches().empty());
}

// With the window absent the first launch follows at once, then one a cycle; two
// watchdogs launch independently of each other.
TEST_F(WatchdogTest, LaunchesOnceACycleWhileTheWindowIsAbsent) {
  for (const int watchdogs : {1, 2}) {
    SCOPED_TRACE(std::to_string(watchdogs) + " watchdog(s)");
    testbed::ClearLaunches();
    ::DeleteFileA(CreatedPath().c_str());
    testbed::ChildProcess host(HostCommand(watchdogs, 60000));
    const std::int64_t created = WaitForWatchdogsCreated();
    // From the host's own start: a watchdog may launch before the host notes the time.
    EXPECT_TRUE(testbed::WatchdogsLaunchOnceACycle(static_cast<std::size_t>(watchdogs), created,
                                                   testbed::CreatedMs(host.Handle())));
    host.End();
    testbed::EndRunningTargets();
  }
}

// A started target that is slow to show its window is started again every cycle until
// the window is there; then the launches stop.
TEST_F(WatchdogTest, KeepsLaunchingUntilALateWindowAppears) {
  testbed::SetStandInMode(testbed::StandInMode::kWindow, 2500ms);
  testbed::ChildProcess host(HostCommand(1, 120000));
  WaitForWatchdogsCreated();
  ASSERT_TRUE(
      testbed::WaitUntil([] { return ::FindWindowA(nullptr, testbed::kTargetTitle) != nullptr; }));
  const std::int64_t shown = testbed::NowMs();
  ::Sleep(kQuietWatchMs);
  const auto launches = testbed::LaunchesCreatedBetween(0, testbed::NowMs());
  EXPECT_GE(launches.size(), 2u) << "not launched again while the window was late";
  // Only a launch whose probe came just before the window showed may follow it.
  const auto after_shown = std::ranges::count_if(
      launches, [shown](const testbed::Launch& launch) { return launch.created_ms > shown; });
  EXPECT_LE(after_shown, 1) << "launched while the window was present";
}

// A hang or a crash at exit is what this catches; how fast the exit is belongs to the
// benchmarks.
TEST_F(WatchdogTest, HostExitsWithStatusZeroWhileWatchdogsRun) {
  testbed::ChildProcess host(HostCommand(5, 1500));
  const auto status = host.Wait(testbed::kPatience);
  ASSERT_TRUE(status.has_value()) << "host still running";
  EXPECT_EQ(*status, 0u);
  EXPECT_FALSE(testbed::WaitForLaunches(1).empty()) << "the watchdogs were launching";
}

TEST_F(WatchdogTest, HundredsCreatedBackToBackDoNotCrash) {
  testbed::TargetWindow window;  // present, so that they only probe
  testbed::ChildProcess host(HostCommand(400, 3000));
  const auto status = host.Wait(2 * testbed::kPatience);
  ASSERT_TRUE(status.has_value()) << "host still running";
  EXPECT_EQ(*status, 0u);
  EXPECT_TRUE(testbed::ReadLaunches().empty());
}

}  // namespace
