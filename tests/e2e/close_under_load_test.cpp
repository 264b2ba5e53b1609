// Closing Keeper while hundreds of watchdogs are busy starting the target: the process
// must end at once, with status 0, without a crash or a hang, and without the system's
// exit, which notifies every loaded library while watchdogs are inside the shell and can
// hang there. The exit witness (exit_witness.h) sees how the process ends, so one close
// at each moment of the starts shows what a race for the hang showed only by chance. How
// fast a close ends belongs to the benchmarks; the slowest is printed for reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <string>

#include "tests/e2e/exit_witness.h"
#include "tests/e2e/keeper_process.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"

namespace e2e {
namespace {

constexpr int kWatchdogs = 200;

// When the form is closed: how many of the first cycle's starts are recorded by then.
struct CloseMoment {
  const char* name;
  std::size_t starts_recorded;
};

constexpr CloseMoment kMoments[] = {
    // The watchdogs' first probes and shell calls, the shell's library still loading.
    {"right after the presses", 0},
    // Most watchdogs inside the shell.
    {"at the first start", 1},
    // Starts ending and new ones beginning at once.
    {"at the peak of the starts", kWatchdogs / 2},
};

using CloseUnderLoadTest = testbed::TargetTestBase;

TEST_F(CloseUnderLoadTest, ClosingWhileTwoHundredWatchdogsLaunchEndsAtOnceWithStatusZero) {
  std::chrono::milliseconds slowest{};
  std::size_t starts = 0;
  for (const CloseMoment& moment : kMoments) {
    SCOPED_TRACE(std::string("closed ") + moment.name);
    ClearExitRecord();
    KeeperProcess keeper;
    LoadExitWitness(keeper.ProcessHandle());
    // The presses go straight to the form as the button's click notifications: real
    // input is what the other tests use, here only the load matters.
    const HWND button2 = keeper.Button("Button2");
    const WPARAM click = MAKEWPARAM(::GetDlgCtrlID(button2), BN_CLICKED);
    for (int i = 0; i < kWatchdogs; ++i) {
      ::SendMessageA(keeper.Form(), WM_COMMAND, click, reinterpret_cast<LPARAM>(button2));
    }
    if (moment.starts_recorded > 0) {
      ASSERT_GE(testbed::WaitForLaunches(moment.starts_recorded).size(), moment.starts_recorded)
          << "the watchdogs are not launching";
    }

    const auto closing = std::chrono::steady_clock::now();
    ::PostMessageA(keeper.Form(), WM_CLOSE, 0, 0);
    const auto status = keeper.Wait(testbed::kPatience);
    ASSERT_TRUE(status.has_value()) << "still running " << testbed::kPatience.count()
                                    << " ms after the close; the exit witness recorded:\n"
                                    << ExitRecordText();
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - closing));
    EXPECT_EQ(*status, 0u) << "Keeper's exit status";

    const ExitRecord record = ReadExitRecord();
    ASSERT_TRUE(record.loaded);
    EXPECT_FALSE(record.detached)
        << "the process ended through the system's exit, which notified the loaded libraries";
    ASSERT_TRUE(record.end.has_value()) << "the process did not end itself at once";
    EXPECT_EQ(record.end->status, 0u) << "the status Keeper ended itself with";
    // The main thread and every watchdog: the end waits for none of them.
    EXPECT_GE(record.end->threads, static_cast<DWORD>(kWatchdogs + 1))
        << "watchdogs had ended before the process did";
    // The form and the application object are gone once the process ends: a watchdog
    // that uses either crashes.
    EXPECT_TRUE(record.crashes.empty())
        << record.crashes.size() << " of Keeper's threads crashed, the first with "
        << (record.crashes.empty() ? "" : record.crashes.front());
    testbed::EndRunningTargets();
    starts += testbed::ReadLaunches().size();
    testbed::ClearLaunches();
  }
  std::cout << "slowest of " << std::size(kMoments) << " closes: " << slowest.count()
            << " ms, each held for three watchdog cycles at its end; " << starts
            << " starts of the target\n";
}

}  // namespace
}  // namespace e2e
