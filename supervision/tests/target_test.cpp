// Probe and launch against the real window manager and shell, with the stand-in target
// at D:\Hi\Zantrel1.exe.
#include <gtest/gtest.h>

#include <algorithm>

#include "supervision/target.h"
#include "tests/testbed/testbed.h"

namespace {

using namespace std::chrono_literals;

using TargetTest = testbed::TargetTestBase;

TEST_F(TargetTest, DescriptorHoldsTheBuiltInValues) {
  const auto& target = supervision::kTarget;
  EXPECT_STREQ(target.window_title, "D:\\Hi\\Zantrel1.exe");
  EXPECT_EQ(std::string_view(target.window_title).size(), 18u);
  EXPECT_EQ(target.window_class, nullptr);
  EXPECT_EQ(target.owner_window, nullptr);
  EXPECT_STREQ(target.verb, "open");
  EXPECT_STREQ(target.file, "Zantrel1");
  EXPECT_STREQ(target.parameters, "exe");
  EXPECT_STREQ(target.directory, "D:\\Hi\\");
  EXPECT_EQ(target.show_mode, SW_SHOW);
}

TEST_F(TargetTest, ProbeSeesExactlyTheTargetsWindow) {
  EXPECT_FALSE(supervision::ProbeTarget()) << "no window yet";
  {
    testbed::TargetWindow window;
    EXPECT_TRUE(supervision::ProbeTarget()) << "window present";
    window.Close();
    EXPECT_FALSE(supervision::ProbeTarget()) << "window closed";
  }
  // A window whose title is only a prefix of the target's does not count.
  const HWND near_miss =
      ::CreateWindowA("STATIC", "D:\\Hi\\Zantrel1.ex", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100,
                      50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(near_miss, nullptr);
  EXPECT_FALSE(supervision::ProbeTarget()) << "title differs";
  ::DestroyWindow(near_miss);
}

TEST_F(TargetTest, LaunchStartsTheTargetWithItsArgumentInItsDirectory) {
  supervision::LaunchTarget();
  const auto launches = testbed::WaitForLaunches(1, 20s);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].arguments, "exe");
  EXPECT_EQ(launches[0].directory, "D:\\Hi");
}

TEST_F(TargetTest, LaunchStartsAnotherInstanceWhileTheWindowIsPresent) {
  testbed::TargetWindow window;
  supervision::LaunchTarget();
  supervision::LaunchTarget();
  EXPECT_EQ(testbed::WaitForLaunches(2, 20s).size(), 2u);
}

TEST_F(TargetTest, LaunchOfAMissingTargetReturnsAndShowsNothing) {
  testbed::RemoveStandIn();
  const auto before = testbed::VisibleTopLevelWindows();
  supervision::LaunchTarget();
  ::Sleep(1500);
  auto after = testbed::VisibleTopLevelWindows();
  for (const HWND window : before) std::erase(after, window);
  EXPECT_TRUE(after.empty()) << after.size() << " new window(s) appeared";
  EXPECT_TRUE(testbed::ReadLaunches().empty());
}

}  // namespace
