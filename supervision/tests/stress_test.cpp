// The watchdog under pressure, in a host process of its own (stress_host).
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/window_lookup.h"

namespace {

using namespace std::chrono_literals;

using Report = std::map<std::string, long long>;

std::string StressPath() { return std::string(testbed::kHiDirectory) + "stress.txt"; }

Report WaitForReport(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream file(StressPath());
    Report report;
    std::string name;
    long long value = 0;
    while (file >> name >> value) report[name] = value;
    if (!report.empty()) return report;
    ::Sleep(200);
  }
  ADD_FAILURE() << "no report from the stress host";
  return {};
}

std::string HostCommand(const std::string& arguments) {
  return "\"" + testbed::ProgramDirectory() + "stress_host.exe\" " + arguments;
}

std::size_t VisibleWindowsOf(HANDLE process) {
  const DWORD process_id = ::GetProcessId(process);
  std::size_t count = 0;
  for (const HWND window : testbed::VisibleTopLevelWindows()) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == process_id) ++count;
  }
  return count;
}

class StressTest : public testbed::TargetTestBase {
 protected:
  void SetUp() override {
    TargetTestBase::SetUp();
    ::DeleteFileA(StressPath().c_str());
  }
};

// Pressing Button2 past the system's thread limit: the refused watchdogs raise nothing,
// show nothing and cost nothing that lasts, and the ones already running go on.
TEST_F(StressTest, RefusedWatchdogsLeaveTheRunningOnesAndMemoryAlone) {
  testbed::ChildProcess host(HostCommand("refuse 2 20000"));
  auto report = WaitForReport(120s);
  ASSERT_FALSE(report.empty());
  const long long growth = report["private_after_second_half"] - report["private_after_first_half"];
  EXPECT_LT(growth, 256 * 1024) << "10000 more refused watchdogs grew memory by " << growth;

  const std::size_t launches_so_far = testbed::ReadLaunches().size();
  ::Sleep(3000);
  EXPECT_GE(testbed::ReadLaunches().size(), launches_so_far + 3)
      << "the two running watchdogs stopped launching";
  EXPECT_FALSE(host.Wait(0ms).has_value()) << "the host ended";
  EXPECT_EQ(VisibleWindowsOf(host.Handle()), 0u);
}

// Launching leaks nothing: a thousand starts of the target leave the launcher's handle
// count and memory where they were after the first hundred.
TEST_F(StressTest, AThousandLaunchesLeaveHandlesAndMemoryWhereTheyWere) {
  testbed::ChildProcess host(HostCommand("launch 1000"));
  auto report = WaitForReport(600s);
  ASSERT_FALSE(report.empty());
  EXPECT_LE(report["handles_at_end"], report["handles_after_warm_up"] + 2);
  const long long growth = report["private_at_end"] - report["private_after_warm_up"];
  EXPECT_LT(growth, 1024 * 1024) << "memory grew by " << growth;
  EXPECT_GE(testbed::WaitForLaunches(1000, 60s).size(), 950u) << "starts went missing";
}

}  // namespace
