// soak_driver KEEPER_EXE MINUTES
//
// Keeps Keeper busy for MINUTES: starts KEEPER_EXE, presses Button2 once, and then, at
// random moments 1 to 3 s apart, ends the running target, as a user or a crash would.
// Each end must be answered by a start of the target within a cycle of the watchdog plus
// the probe and the shell's start (measured here first), and by no further start once
// the started target's window shows. On a quiet machine that is exactly one start a
// kill; on one too slow to show the window within a cycle the watchdog rightly starts
// the target again, and those starts are counted apart. Keeper's open handles and
// committed memory are read at the start and at the end, from outside its process, by
// the same probes and judged by the same bounds as in the stress tests.
//
// Prints the figures and exits 0, or 1 when a kill went unanswered or was answered late,
// a start came while the target's window was there, or Keeper's handles or memory grew;
// 2 when the run could not be made.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "supervision/Unit2.h"
#include "supervision/target.h"
#include "tests/e2e/keeper_process.h"
#include "tests/testbed/process_usage.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace {

using namespace std::chrono_literals;

// The clock's steps and the scheduler: a Sleep of 1000 ms ends up to a tick late.
constexpr std::int64_t kTimerSlackMs = 16;
// How long the driver waits for an answer before it counts the kill as unanswered.
constexpr auto kAnswerTimeout = 5s;

struct Usage {
  std::size_t handles = 0;
  std::uint64_t committed = 0;
};

Usage UsageOf(HANDLE process) {
  return {testbed::OpenHandleCountOf(process),
          testbed::AddressSpaceUseOf(process).committed_private_bytes};
}

std::int64_t Percentile(std::vector<std::int64_t> values, double share) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[index];
}

// The slowest of a few shell starts, from the call to the new process's creation.
std::int64_t ShellStartMs() {
  std::int64_t slowest = 0;
  for (int i = 0; i < 5; ++i) {
    testbed::ClearLaunches();
    const std::int64_t asked = testbed::NowMs();
    supervision::LaunchTarget();
    const auto launches = testbed::WaitForLaunches(1);
    if (launches.empty()) throw std::runtime_error("the shell did not start the stand-in");
    slowest = std::max(slowest, launches.front().created_ms - asked);
    testbed::EndRunningTargets();
  }
  return slowest;
}

// The slowest of many probes with the target's window absent.
std::int64_t ProbeMs() {
  auto slowest = std::chrono::steady_clock::duration::zero();
  for (int i = 0; i < 200; ++i) {
    const auto before = std::chrono::steady_clock::now();
    static_cast<void>(supervision::ProbeTarget());
    slowest = std::max(slowest, std::chrono::steady_clock::now() - before);
  }
  return std::chrono::ceil<std::chrono::milliseconds>(slowest).count();
}

int Soak(const std::string& keeper_path, long minutes) {
  testbed::SetStandInMode(testbed::StandInMode::kWindow);
  const std::int64_t probe_ms = ProbeMs();
  const std::int64_t shell_ms = ShellStartMs();
  const std::int64_t bound_ms =
      static_cast<std::int64_t>(TMyThread::kCycleMs) + probe_ms + shell_ms + kTimerSlackMs;
  testbed::ClearLaunches();

  const e2e::KeeperProcess keeper(keeper_path);
  ::SendMessageA(keeper.Button("Button2"), BM_CLICK, 0, 0);
  if (testbed::WaitForLaunches(1).empty()) throw std::runtime_error("the watchdog never started");
  if (!testbed::WaitUntil([] { return supervision::ProbeTarget(); })) {
    throw std::runtime_error("the target's window never showed");
  }
  const Usage at_start = UsageOf(keeper.ProcessHandle());

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<DWORD> pause_ms(1000, 3000);
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
  std::vector<std::int64_t> latencies;
  std::size_t kills = 0;
  std::size_t late = 0;
  std::size_t unanswered = 0;
  // Starts beyond the first answer to a kill: made while the first one's window was still
  // missing (as the watchdog must, a cycle later, on a machine too slow to show it within
  // a cycle), or once it showed, which is a fault.
  std::size_t slow_window = 0;
  std::size_t repeated = 0;
  std::int64_t shown = 0;
  std::int64_t first_kill = 0;
  std::int64_t previous_kill = 0;
  // A start's probe comes up to a shell start before its process is created.
  const auto count_extra_starts = [&](std::int64_t from_ms, std::int64_t to_ms) {
    const auto answers = testbed::LaunchesCreatedBetween(from_ms, to_ms);
    for (std::size_t i = 1; i < answers.size(); ++i) {
      ++(answers[i].created_ms - shell_ms > shown ? repeated : slow_window);
    }
  };
  while (std::chrono::steady_clock::now() < end) {
    ::Sleep(pause_ms(random));
    testbed::EndRunningTargets();
    const std::int64_t killed = testbed::NowMs();
    ++kills;
    if (first_kill == 0) first_kill = killed;
    // The starts between the previous kill and this one answered the previous kill.
    if (previous_kill != 0) count_extra_starts(previous_kill, killed);
    previous_kill = killed;
    std::vector<testbed::Launch> answer;
    testbed::WaitUntil(
        [&] { return !(answer = testbed::LaunchesCreatedBetween(killed, INT64_MAX)).empty(); },
        kAnswerTimeout);
    if (answer.empty()) {
      ++unanswered;
      continue;
    }
    const std::int64_t latency = answer.front().created_ms - killed;
    latencies.push_back(latency);
    if (latency > bound_ms) ++late;
    // The window must be back before the next kill, so that every kill ends a target
    // that the watchdog sees.
    testbed::WaitUntil([] { return supervision::ProbeTarget(); });
    shown = testbed::NowMs();
  }
  ::Sleep(static_cast<DWORD>(bound_ms));
  if (previous_kill != 0) count_extra_starts(previous_kill, testbed::NowMs());
  const Usage at_end = UsageOf(keeper.ProcessHandle());
  const std::size_t starts =
      first_kill == 0 ? 0 : testbed::LaunchesCreatedBetween(first_kill, INT64_MAX).size();

  std::cout << "minutes " << minutes << "\nkills " << kills << "\nstarts " << starts
            << "\nstarts per kill "
            << (kills == 0 ? 0.0 : static_cast<double>(starts) / static_cast<double>(kills))
            << "\nfurther starts while the started target's window was still missing "
            << slow_window << "\nfurther starts once its window showed " << repeated
            << "\nkills unanswered within " << kAnswerTimeout.count() << " s " << unanswered
            << "\nkill to start, ms: min " << Percentile(latencies, 0.0) << " / median "
            << Percentile(latencies, 0.5) << " / p90 " << Percentile(latencies, 0.9) << " / max "
            << Percentile(latencies, 1.0) << "\nbound, ms: cycle " << TMyThread::kCycleMs
            << " + probe " << probe_ms << " + shell start " << shell_ms << " + timer "
            << kTimerSlackMs << " = " << bound_ms << "\nkills answered late " << late
            << "\nKeeper's handles: " << at_start.handles << " at the start, " << at_end.handles
            << " at the end\nKeeper's committed memory, KiB: " << at_start.committed / 1024
            << " at the start, " << at_end.committed / 1024 << " at the end\n";

  // Judged as the stress tests judge a launcher that keeps nothing.
  const bool handles_grew =
      static_cast<long long>(at_end.handles) - static_cast<long long>(at_start.handles) >
      testbed::kMostHandleRise;
  const bool memory_grew =
      static_cast<long long>(at_end.committed) - static_cast<long long>(at_start.committed) >
      testbed::kMostMemoryGrowthBytes;
  const bool failed =
      kills == 0 || late > 0 || unanswered > 0 || repeated > 0 || handles_grew || memory_grew;
  std::cout << (failed ? "soak: FAILED" : "soak: ok") << '\n';
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: soak_driver KEEPER_EXE MINUTES\n";
    return 2;
  }
  try {
    return Soak(argv[1], std::strtol(argv[2], nullptr, 10));
  } catch (const std::exception& error) {
    std::cerr << "soak: " << error.what() << '\n';
    return 2;
  }
}
