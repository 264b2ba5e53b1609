// The watchdog under pressure, in a host process of its own (stress_host).
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>

#include "tests/testbed/emulation.h"
#include "tests/testbed/process_usage.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace {

using namespace std::chrono_literals;

using Report = std::map<std::string, long long>;

std::string StressPath() { return std::string(testbed::kHiDirectory) + "stress.txt"; }

// Waits for the host's report, allowing for the `starts` starts of the target that come
// before it.
Report WaitForReport(std::chrono::seconds timeout, int starts = 0) {
  Report report;
  const bool reported = testbed::WaitUntil(
      [&] {
        std::ifstream file(StressPath());
        std::string name;
        long long value = 0;
        while (file >> name >> value) report[name] = value;
        return !report.empty();
      },
      timeout + testbed::EmulationAllowance(starts));
  if (!reported) {
    ADD_FAILURE() << "no report from the stress host";
    return {};
  }
  for (const auto& [figure, number] : report) std::cout << figure << ' ' << number << '\n';
  return report;
}

std::string HostCommand(const std::string& arguments) {
  return "\"" + testbed::ProgramDirectory() + "stress_host.exe\" " + arguments;
}

class StressTest : public testbed::TargetTestBase {
 protected:
  void SetUp() override {
    TargetTestBase::SetUp();
    ::DeleteFileA(StressPath().c_str());
  }
};

// 10,000 refused watchdogs whose objects all stayed would add at least 10,000 objects'
// worth of the heap in use; half of that is the most growth that is not a leak.
bool RefusedWatchdogsLeaked(Report& report, long long refused_between) {
  const long long growth =
      report["heap_in_use_after_second_half"] - report["heap_in_use_after_first_half"];
  const long long kept_objects_bytes = refused_between * report["object_bytes"];
  return growth >= kept_objects_bytes / 2;
}

// Pressing Button2 past the system's thread limit: the refused watchdogs raise nothing,
// show nothing and cost nothing that lasts (each object is deleted, with no watchdog made
// after it), and the ones already running go on.
TEST_F(StressTest, RefusedWatchdogsLeaveTheRunningOnesAndMemoryAlone) {
  testbed::ChildProcess host(HostCommand("refuse 2 20000"));
  auto report = WaitForReport(120s);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report["refused_creations"], 20000) << "the system was asked for every watchdog";
  EXPECT_EQ(report["refused_reclaimed"], 20000) << "refused watchdogs' objects deleted";
  EXPECT_FALSE(RefusedWatchdogsLeaked(report, 10000));

  const std::size_t launches_so_far = testbed::ReadLaunches().size();
  ::Sleep(3000);
  EXPECT_GE(testbed::ReadLaunches().size(), launches_so_far + 3)
      << "the two running watchdogs stopped launching";
  EXPECT_FALSE(host.Wait(0ms).has_value()) << "the host ended";
  EXPECT_TRUE(testbed::VisibleWindowsOf(::GetProcessId(host.Handle())).empty());
}

// The memory check above can fail: with every refused object left in place it sees them.
TEST_F(StressTest, TheMemoryCheckSeesRefusedWatchdogsThatAreNeverReclaimed) {
  testbed::ChildProcess host(HostCommand("refuse 0 20000 abandon"));
  auto report = WaitForReport(120s);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report["refused_creations"], 20000);
  EXPECT_TRUE(RefusedWatchdogsLeaked(report, 10000));
}

long long HandleRise(Report& report) {
  return report["handles_at_end"] - report["handles_after_warm_up"];
}

long long MemoryGrowth(Report& report) {
  return report["committed_at_end"] - report["committed_after_warm_up"];
}

// Over the 900 launches after warm-up, the bounds see one handle left open in 300
// launches, and any leak of 146 bytes a launch or more (two steps of the heap);
// smaller ones only by chance.
bool HandlesLeaked(Report& report) {
  return testbed::HandlesLeaked(report["handles_after_warm_up"], report["handles_at_end"]);
}
bool MemoryLeaked(Report& report) {
  return testbed::MemoryLeaked(report["committed_after_warm_up"], report["committed_at_end"]);
}

// Launching leaks nothing: a thousand starts of the target leave the launcher's handle
// count and memory where they were after the first hundred.
TEST_F(StressTest, AThousandLaunchesLeaveHandlesAndMemoryWhereTheyWere) {
  testbed::ChildProcess host(HostCommand("launch 1000"));
  auto report = WaitForReport(600s, 1000);
  ASSERT_FALSE(report.empty());
  EXPECT_GT(report["handles_after_warm_up"], 0) << "the handle table was not read";
  EXPECT_FALSE(HandlesLeaked(report)) << "handles rose by " << HandleRise(report);
  EXPECT_FALSE(MemoryLeaked(report)) << "memory grew by " << MemoryGrowth(report);
  EXPECT_GE(testbed::WaitForLaunches(1000, 60s).size(), 950u) << "starts went missing";
}

// The handle check above can fail: it counts every handle left open after warm-up.
TEST_F(StressTest, TheHandleCheckSeesAHandleLeftOpenPerLaunch) {
  testbed::ChildProcess host(HostCommand("launch 100 leak handle"));
  auto report = WaitForReport(300s, 100);
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(HandlesLeaked(report));
  EXPECT_GE(HandleRise(report), 90) << "90 launches after warm-up each left one open";
}

// The memory check above can fail: it sees 256 bytes left taken by each of as many
// launches as it judges.
TEST_F(StressTest, TheMemoryCheckSeesTwoHundredFiftySixBytesLeftPerLaunch) {
  testbed::ChildProcess host(HostCommand("launch 1000 leak 256"));
  auto report = WaitForReport(600s, 1000);
  ASSERT_FALSE(report.empty());
  EXPECT_TRUE(MemoryLeaked(report)) << "memory grew by " << MemoryGrowth(report);
  EXPECT_FALSE(HandlesLeaked(report)) << "handles rose by " << HandleRise(report);
}

}  // namespace
