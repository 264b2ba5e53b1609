// Watchdogs in a host process of their own, against the real window manager and shell.
// Times are generous: a cycle is one second plus what a probe and a launch take, and
// starting a process under Wine takes a few hundred milliseconds.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/testbed/testbed.h"

namespace {

using namespace std::chrono_literals;

std::string HostCommand(int watchdogs, int hold_ms) {
  return "\"" + testbed::ProgramDirectory() + "watchdog_host.exe\" " + std::to_string(watchdogs) +
         " " + std::to_string(hold_ms);
}

// When the host had created all its watchdogs.
std::int64_t WaitForWatchdogsCreated() {
  const std::string path = std::string(testbed::kHiDirectory) + "watchdogs-created.txt";
  for (int i = 0; i < 600; ++i) {
    std::ifstream file(path);
    std::int64_t time_ms = 0;
    if (file >> time_ms) return time_ms;
    ::Sleep(50);
  }
  ADD_FAILURE() << "the host never created its watchdogs";
  return 0;
}

std::vector<testbed::Launch> LaunchesBefore(std::int64_t until_ms) {
  auto launches = testbed::ReadLaunches();
  std::erase_if(launches, [&](const testbed::Launch& l) { return l.time_ms > until_ms; });
  return launches;
}

void ForgetWatchdogsCreated() {
  ::DeleteFileA((std::string(testbed::kHiDirectory) + "watchdogs-created.txt").c_str());
}

class WatchdogTest : public testbed::TargetTestBase {
 protected:
  void SetUp() override {
    TargetTestBase::SetUp();
    ForgetWatchdogsCreated();
  }
};

TEST_F(WatchdogTest, LaunchesNothingWhileTheWindowIsPresent) {
  testbed::TargetWindow window;
  testbed::ChildProcess host(HostCommand(1, 60000));
  WaitForWatchdogsCreated();
  ::Sleep(3500);  // three cycles and a half
  EXPECT_TRUE(testbed::ReadLaunches().empty());
}

// With the window absent the first launch follows at once, then one a cycle; two
// watchdogs launch twice as often.
TEST_F(WatchdogTest, LaunchesOnceACycleWhileTheWindowIsAbsent) {
  struct Case {
    int watchdogs;
    std::size_t fewest, most;
  };
  for (const Case& c : {Case{1, 4, 6}, Case{2, 8, 12}}) {
    SCOPED_TRACE(std::to_string(c.watchdogs) + " watchdog(s)");
    testbed::ClearLaunches();
    testbed::ChildProcess host(HostCommand(c.watchdogs, 60000));
    const std::int64_t created = WaitForWatchdogsCreated();
    ::Sleep(6000);
    const auto launches = LaunchesBefore(created + 4500);
    ASSERT_FALSE(launches.empty());
    EXPECT_LT(launches.front().time_ms - created, 900) << "first launch not at once";
    EXPECT_GE(launches.size(), c.fewest);
    EXPECT_LE(launches.size(), c.most);
    if (c.watchdogs == 1) {
      for (std::size_t i = 1; i < launches.size(); ++i) {
        const auto gap = launches[i].time_ms - launches[i - 1].time_ms;
        EXPECT_GT(gap, 700) << "launch " << i;
        EXPECT_LT(gap, 1700) << "launch " << i;
      }
    }
    for (const auto& launch : launches) EXPECT_EQ(launch.arguments, "exe");
    ASSERT_TRUE(::TerminateProcess(host.Handle(), 0));
    ::WaitForSingleObject(host.Handle(), 5000);
    testbed::EndRunningTargets();
    ForgetWatchdogsCreated();
  }
}

// A started target that is slow to show its window is started again every cycle until
// the window is there; then the launches stop.
TEST_F(WatchdogTest, KeepsLaunchingUntilALateWindowAppears) {
  testbed::SetStandInMode(testbed::StandInMode::kWindow, 2500ms);
  testbed::ChildProcess host(HostCommand(1, 60000));
  WaitForWatchdogsCreated();
  const auto first = testbed::WaitForLaunches(1, 20s);
  ASSERT_FALSE(first.empty());
  ::Sleep(6000);
  const auto launches = testbed::ReadLaunches();
  EXPECT_GE(launches.size(), 3u);
  // The first window shows about 2.5 s after the first start; one more cycle may still
  // launch after that.
  EXPECT_LT(launches.back().time_ms - first.front().time_ms, 2500 + 2000);
  ::Sleep(2500);
  EXPECT_EQ(testbed::ReadLaunches().size(), launches.size()) << "launched while present";
}

TEST_F(WatchdogTest, HostExitsPromptlyWithStatusZeroWhileWatchdogsRun) {
  const auto started = std::chrono::steady_clock::now();
  testbed::ChildProcess host(HostCommand(5, 1500));
  const auto status = host.Wait(30s);
  ASSERT_TRUE(status.has_value()) << "host still running";
  EXPECT_EQ(*status, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_FALSE(testbed::WaitForLaunches(1, 10s).empty()) << "the watchdogs were launching";
}

TEST_F(WatchdogTest, HundredsCreatedBackToBackDoNotCrash) {
  testbed::TargetWindow window;  // present, so that they only probe
  testbed::ChildProcess host(HostCommand(400, 3000));
  const auto status = host.Wait(60s);
  ASSERT_TRUE(status.has_value()) << "host still running";
  EXPECT_EQ(*status, 0u);
  EXPECT_TRUE(testbed::ReadLaunches().empty());
}

}  // namespace
