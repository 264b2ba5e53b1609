// Closing Keeper while hundreds of watchdogs are busy starting the target: the process
// must end at once, with status 0 and without a crash, every time.
#include <gtest/gtest.h>

#include "tests/e2e/desktop.h"
#include "tests/e2e/keeper_process.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kRuns = 20;
constexpr int kWatchdogs = 200;

using CloseUnderLoadTest = testbed::TargetTestBase;

TEST_F(CloseUnderLoadTest, ClosingWhileTwoHundredWatchdogsLaunchEndsAtOnceEveryTime) {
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
    ASSERT_FALSE(testbed::WaitForLaunches(1, 10s).empty()) << "the watchdogs are not launching";

    const auto closing = std::chrono::steady_clock::now();
    ::PostMessageA(keeper.Form(), WM_CLOSE, 0, 0);
    const auto status = keeper.Wait(10s);
    const auto took = std::chrono::steady_clock::now() - closing;
    ASSERT_TRUE(status.has_value()) << "still running 10 s after the close";
    EXPECT_EQ(*status, 0u);
    EXPECT_LT(took, 3s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
    testbed::EndRunningTargets();
    testbed::ClearLaunches();
  }
}

}  // namespace
}  // namespace e2e
