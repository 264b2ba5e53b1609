// Watchdogs in a host process of their own, against the real window manager and shell.
// What each watchdog asks of the system is judged on the host's record of its calls
// (watchdog_calls.h): the length of a pause is what the watchdog asks for, which load
// cannot change. Timing is judged by when each started process was created
// (tests/testbed/watchdog_cycle.h), with bounds that load only makes easier to meet;
// waits for what should follow are generous and end as soon as it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "supervision/tests/host_status.h"
#include "supervision/tests/watchdog_calls.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/target_window.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/watchdog_cycle.h"

namespace {

using namespace std::chrono_literals;

// Cycles of each watchdog to judge its calls by.
constexpr std::size_t kJudgedCycles = 3;

std::string HostCommand(int watchdogs, int hold_ms, const std::string& mode = "") {
  return "\"" + testbed::ProgramDirectory() + "watchdog_host.exe\" " + std::to_string(watchdogs) +
         " " + std::to_string(hold_ms) + (mode.empty() ? "" : " " + mode);
}

std::string CreatedPath() { return std::string(testbed::kHiDirectory) + "watchdogs-created.txt"; }
std::string CallsPath() { return std::string(testbed::kHiDirectory) + hosts::kWatchdogCallsFile; }

struct Call {
  DWORD thread = 0;
  std::int64_t time_ms = 0;
  std::string kind;
  std::vector<std::string> arguments;
};

// What a watchdog must pass to each kind of call: the target's title to the probe, the
// target's start to the launch, and one second to the pause.
std::vector<std::string> PromisedArguments(const std::string& kind) {
  if (kind == "probe") return {hosts::kNullText, "D:\\Hi\\Zantrel1.exe"};
  if (kind == "launch") return {"0", "open", "Zantrel1", "exe", "D:\\Hi\\", "5"};
  return {"1000"};
}

template <class Number>
Number NumberOf(const std::string& text) {
  Number value{};
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The host's record so far, whole lines only.
std::vector<Call> ReadCalls() {
  std::ifstream file(CallsPath(), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<Call> calls;
  for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::vector<std::string> fields;
    std::istringstream line(text.substr(start, end - start));
    for (std::string field; std::getline(line, field, '\t');) fields.push_back(field);
    if (fields.size() < 3) continue;
    calls.push_back({NumberOf<DWORD>(fields[0]), NumberOf<std::int64_t>(fields[1]), fields[2],
                     std::vector<std::string>(fields.begin() + 3, fields.end())});
  }
  return calls;
}

std::map<DWORD, std::vector<Call>> ByThread(const std::vector<Call>& calls) {
  std::map<DWORD, std::vector<Call>> threads;
  for (const Call& call : calls) threads[call.thread].push_back(call);
  return threads;
}

std::size_t CountOf(const std::vector<Call>& calls, const std::string& kind) {
  return static_cast<std::size_t>(
      std::ranges::count_if(calls, [&](const Call& call) { return call.kind == kind; }));
}

// Waits until `watchdogs` threads have each paused `cycles` times, and returns the calls
// of each.
std::map<DWORD, std::vector<Call>> WaitForCycles(std::size_t watchdogs, std::size_t cycles) {
  std::map<DWORD, std::vector<Call>> threads;
  testbed::WaitUntil([&] {
    threads = ByThread(ReadCalls());
    return threads.size() >= watchdogs && std::ranges::all_of(threads, [&](const auto& thread) {
             return CountOf(thread.second, "pause") >= cycles;
           });
  });
  return threads;
}

// The calls, each with when it was made after the first.
std::string Describe(const std::vector<Call>& calls) {
  if (calls.empty()) return " none";
  std::string text;
  for (const Call& call : calls) {
    text +=
        "\n  +" + std::to_string(call.time_ms - calls.front().time_ms) + " ms " + call.kind + "(";
    for (std::size_t i = 0; i < call.arguments.size(); ++i) {
      text += (i > 0 ? ", " : "") + call.arguments[i];
    }
    text += ")";
  }
  return text;
}

// One watchdog's calls from its start: cycles of a probe, a launch when the probe found
// no window, and a pause of one second, each with the promised arguments. The first probe
// comes before any pause.
::testing::AssertionResult CyclesAsPromised(const std::vector<Call>& calls, bool launching) {
  std::vector<std::string> cycle{"probe"};
  if (launching) cycle.emplace_back("launch");
  cycle.emplace_back("pause");
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const std::string& expected = cycle[i % cycle.size()];
    if (calls[i].kind != expected || calls[i].arguments != PromisedArguments(expected)) {
      const bool paused_first = i == 0 && calls[i].kind == "pause";
      return ::testing::AssertionFailure()
             << (paused_first
                     ? "paused before its first probe"
                     : "call " + std::to_string(i) + " is not a " + expected + " as promised")
             << ":" << Describe(calls);
    }
  }
  if (CountOf(calls, "pause") < kJudgedCycles) {
    return ::testing::AssertionFailure() << "too few cycles to judge:" << Describe(calls);
  }
  return ::testing::AssertionSuccess();
}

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
    ::DeleteFileA(CallsPath().c_str());
  }
};

// Each watchdog probes at once, launches whenever its probe finds no window, and pauses
// one second, however many run. One created suspended does the same: its constructor
// resumes it as its last step, so it too runs once the constructor has returned. A probe
// whose call fails finds no window.
TEST_F(WatchdogTest, EachCycleProbesLaunchesWhenNoWindowIsFoundAndPausesOneSecond) {
  struct Case {
    const char* name;
    int watchdogs;
    bool window_present;
    const char* mode;
    bool launching;
  };
  for (const Case& c : {
           Case{"window absent", 1, false, "", true},
           Case{"window present", 1, true, "", false},
           Case{"two, window absent", 2, false, "", true},
           Case{"created suspended, resumed by its constructor", 1, false, "suspended", true},
           Case{"window present, probe failing", 1, true, "failing-probe", true},
       }) {
    SCOPED_TRACE(c.name);
    std::optional<testbed::TargetWindow> window;
    if (c.window_present) window.emplace();
    ::DeleteFileA(CallsPath().c_str());
    testbed::ChildProcess host(HostCommand(c.watchdogs, 60000, c.mode));
    const auto threads = WaitForCycles(static_cast<std::size_t>(c.watchdogs), kJudgedCycles);
    host.End();
    EXPECT_EQ(threads.size(), static_cast<std::size_t>(c.watchdogs)) << "watchdogs that called";
    for (const auto& [thread, calls] : threads) {
      EXPECT_TRUE(CyclesAsPromised(calls, c.launching)) << "thread " << thread;
    }
    testbed::EndRunningTargets();
  }
}

// Asked to stop, a watchdog returns at its next test of the request, which comes before
// its next probe, and its object deletes itself.
TEST_F(WatchdogTest, AWatchdogAskedToStopProbesNoMoreAndDeletesItself) {
  testbed::ChildProcess host(HostCommand(1, 60000, "stop"));
  std::vector<Call> calls;
  EXPECT_TRUE(testbed::WaitUntil([&] { return CountOf(calls = ReadCalls(), "deleted") == 1; }))
      << "the watchdog's object was not deleted:" << Describe(calls);
  const auto stop = std::ranges::find(calls, "stop", &Call::kind);
  ASSERT_NE(stop, calls.end()) << Describe(calls);
  // The host notes the request just before it makes it: the watchdog may probe once more
  // in between.
  const DWORD watchdog = calls.front().thread;
  EXPECT_LE(std::count_if(
                stop, calls.end(),
                [&](const Call& call) { return call.thread == watchdog && call.kind == "probe"; }),
            1)
      << "went on probing:" << Describe(calls);
}

// A launch that fails, the target's file being away, is tried again every cycle while the
// window is absent; once the file is back, the target starts.
TEST_F(WatchdogTest, AFailedLaunchIsTriedAgainEachCycle) {
  testbed::RemoveStandIn();
  testbed::ChildProcess host(HostCommand(1, 60000));
  std::vector<Call> calls;
  EXPECT_TRUE(testbed::WaitUntil([&] { return CountOf(calls = ReadCalls(), "launch") >= 2; }))
      << "launches tried:" << Describe(calls);
  EXPECT_TRUE(testbed::ReadLaunches().empty()) << "started without its file";
  testbed::RestoreStandIn();
  EXPECT_FALSE(testbed::WaitForLaunches(1).empty()) << "not started once its file was back";
}

// A window that is present counts whether it shows or not: a target that hides its window
// (in the notification area, say) is not started again.
TEST_F(WatchdogTest, LaunchesNothingWhileTheWindowIsPresentShownOrHidden) {
  for (const auto visibility : {testbed::Visibility::kShown, testbed::Visibility::kHidden}) {
    SCOPED_TRACE(visibility == testbed::Visibility::kShown ? "shown" : "hidden");
    testbed::ClearLaunches();
    testbed::TargetWindow window(visibility);
    testbed::ChildProcess host(HostCommand(1, 60000));
    WaitForWatchdogsCreated();
    testbed::WatchForUnwantedStarts(testbed::kQuietWatch);
    EXPECT_TRUE(testbed::ReadLaunches().empty());
    host.End();
    ::DeleteFileA(CreatedPath().c_str());
  }
}

// A watchdog goes on for as long as the process lives: with its pauses made instant, it
// runs through about a day's cycles in a moment and is still cycling at the end.
TEST_F(WatchdogTest, RunsThroughADaysCyclesAndGoesOn) {
  testbed::TargetWindow window;  // present, so that it only probes
  testbed::ChildProcess host(HostCommand(1, 0, "instant-pauses"));
  const auto status = host.Wait(10 * testbed::kPatience);
  ASSERT_TRUE(status.has_value()) << "the watchdog's cycles did not finish in time";
  int cycles = 0;
  std::ifstream(std::string(testbed::kHiDirectory) + hosts::kWatchdogCyclesFile) >> cycles;
  EXPECT_EQ(*status, static_cast<DWORD>(hosts::kWatchdogsRan))
      << "the watchdog stopped cycling after " << cycles << " cycles";
  EXPECT_GE(cycles, hosts::kDaysCycles);
  EXPECT_TRUE(testbed::ReadLaunches().empty());
}

// With the window absent the target is started once a cycle, as seen from outside; two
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
  ASSERT_TRUE(testbed::WaitForTargetWindow()) << "the target's window never showed";
  const std::int64_t shown = testbed::NowMs();
  testbed::WatchForUnwantedStarts(testbed::kQuietWatch);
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
  EXPECT_EQ(*status, static_cast<DWORD>(hosts::kWatchdogsRan));
  EXPECT_FALSE(testbed::WaitForLaunches(1).empty()) << "the watchdogs were launching";
}

TEST_F(WatchdogTest, HundredsCreatedBackToBackDoNotCrash) {
  testbed::TargetWindow window;  // present, so that they only probe
  testbed::ChildProcess host(HostCommand(400, 3000));
  const auto status = host.Wait(2 * testbed::kPatience);
  ASSERT_TRUE(status.has_value()) << "host still running";
  EXPECT_EQ(*status, static_cast<DWORD>(hosts::kWatchdogsRan));
  EXPECT_TRUE(testbed::ReadLaunches().empty());
}

}  // namespace
