// Closing Keeper while hundreds of watchdogs are busy starting the target: the process
// must end, with status 0 and without a crash or a hang, every time. How fast it ends
// belongs to the benchmarks; the slowest close is printed for reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>

#include "tests/e2e/keeper_process.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kRuns = 20;
constexpr int kWatchdogs = 200;

using CloseUnderLoadTest = testbed::TargetTestBase;

TEST_F(CloseUnderLoadTest, ClosingWhileTwoHundredWatchdogsLaunchEndsCleanlyEveryTime) {
  std::chrono::milliseconds slowest{};
  for (int run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    KeeperProcess keeper;
    // The presses go straight to the form as the button's click notifications: real
    // input is what the other tests use, here only the load matters.
    const HWND button2 = keeper.Button("Button2");
    const WPARAM click = MAKEWPARAM(::GetDlgCtrlID(button2), BN_CLICKED);
    for (int i = 0; i < kWatchdogs; ++i) {
      ::SendMessageA(keeper.Form(), WM_COMMAND, click, reinterpret_cast<LPARAM>(button2));
    }
    ASSERT_FALSE(testbed::WaitForLaunches(1).empty()) << "the watchdogs are not launching";

    const auto closing = std::chrono::steady_clock::now();
    ::PostMessageA(keeper.Form(), WM_CLOSE, 0, 0);
    const auto status = keeper.Wait(testbed::kPatience);
    ASSERT_TRUE(status.has_value())
        << "still running " << testbed::kPatience.count() << " ms after the close";
    EXPECT_EQ(*status, 0u);
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - closing));
    testbed::EndRunningTargets();
    testbed::ClearLaunches();
  }
  std::cout << "slowest of " << kRuns << " closes: " << slowest.count() << " ms\n";
}

}  // namespace
}  // namespace e2e
