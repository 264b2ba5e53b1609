// Probe and launch against the real window manager and shell, with the stand-in target
// at D:\Hi\Zantrel1.exe.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "classlib/window_handle.h"
#include "supervision/target.h"
#include "supervision/tests/host_status.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/target_window.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace {

using TargetTest = testbed::TargetTestBase;

TEST_F(TargetTest, ProbeSeesExactlyTheTargetsWindow) {
  EXPECT_FALSE(supervision::ProbeTarget()) << "no window yet";
  {
    testbed::TargetWindow window;
    EXPECT_TRUE(supervision::ProbeTarget()) << "window present";
    window.Close();
    EXPECT_FALSE(supervision::ProbeTarget()) << "window closed";
  }
  // A window whose title is only a prefix of the target's does not count.
  const classlib::UniqueWindow near_miss(
      ::CreateWindowA("STATIC", "D:\\Hi\\Zantrel1.ex", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100,
                      50, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(near_miss);
  EXPECT_FALSE(supervision::ProbeTarget()) << "title differs";
}

// As the started program sees it: its argument, its current directory and the show mode
// the shell passed on.
TEST_F(TargetTest, LaunchStartsTheTargetWithItsArgumentInItsDirectoryShown) {
  supervision::LaunchTarget();
  const auto launches = testbed::WaitForLaunches(1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].arguments, "exe");
  EXPECT_EQ(launches[0].directory, "D:\\Hi");
  EXPECT_EQ(launches[0].show_mode, SW_SHOW);
}

TEST_F(TargetTest, LaunchStartsAnotherInstanceWhileTheWindowIsPresent) {
  testbed::TargetWindow window;
  supervision::LaunchTarget();
  supervision::LaunchTarget();
  EXPECT_EQ(testbed::WaitForLaunches(2).size(), 2u);
}

TEST_F(TargetTest, LaunchOfAMissingTargetReturnsAndShowsNothing) {
  testbed::RemoveStandIn();
  const auto before = testbed::VisibleTopLevelWindows();
  supervision::LaunchTarget();
  testbed::WatchForUnwantedStarts();
  auto after = testbed::VisibleTopLevelWindows();
  for (const HWND window : before) std::erase(after, window);
  EXPECT_TRUE(after.empty()) << after.size() << " new window(s) appeared";
  EXPECT_TRUE(testbed::ReadLaunches().empty());
}

// A host whose loader refuses the shell's library once: the first launch starts nothing,
// the next loads the library from the system folder and starts the target, and the one
// after that finds it loaded.
TEST_F(TargetTest, AFailedLoadOfTheShellIsTriedAgainAtTheNextLaunch) {
  testbed::ChildProcess host("\"" + testbed::ProgramDirectory() + "shell_load_host.exe\"");
  // The load that was refused and the one that stays.
  constexpr DWORD kShellLoads = 2;
  EXPECT_EQ(host.Wait(testbed::kPatience), std::optional<DWORD>(kShellLoads))
      << "how often the shell's library was asked for ("
      << hosts::kShellLoadedNotFromTheSystemFolder << ": not from the system folder only)";
  EXPECT_EQ(testbed::WaitForLaunches(2).size(), 2u);
  testbed::WatchForUnwantedStarts();
  EXPECT_EQ(testbed::ReadLaunches().size(), 2u);
}

}  // namespace
