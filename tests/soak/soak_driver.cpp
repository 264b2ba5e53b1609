// soak_driver KEEPER_EXE SECONDS
//
// Keeps Keeper busy for SECONDS: starts KEEPER_EXE, presses Button2 once, and then, at
// random moments 1 to 3 s apart, ends the running target, as a user or a crash would.
// Each end must be answered by a start of the target within a cycle of the watchdog plus
// the probe, the shell's start and a late wake (each measured here before and after the
// run), and by no further start once the started target's window shows. On a quiet
// machine that is exactly one start a kill; on one too slow to show the window within a
// cycle the watchdog rightly starts the target again, and those starts are counted
// apart. Keeper's open handles and committed memory are read at the start and at the
// end, from outside its process, by the same probes and judged by the same bounds as in
// the stress tests.
//
// Prints the figures and exits 0, or 1 when a kill went unanswered or was answered late,
// a start came while the target's window was there, the target crashed, or Keeper's
// handles or memory grew; 2 when the run could not be made.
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
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/statistics.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/watchdog_cycle.h"

namespace {

using namespace std::chrono_literals;

// How long the driver waits for an answer before it counts the kill as unanswered.
constexpr auto kAnswerTimeout = 5s;

struct Usage {
  long long handles = 0;
  long long committed = 0;
};

Usage UsageOf(HANDLE process) {
  return {static_cast<long long>(testbed::OpenHandleCountOf(process)),
          static_cast<long long>(testbed::AddressSpaceUseOf(process).committed_private_bytes)};
}

std::int64_t CeilMs(std::chrono::steady_clock::duration duration) {
  return std::chrono::ceil<std::chrono::milliseconds>(duration).count();
}

// What this machine adds to a watchdog's cycle before the target's process exists, each
// the slowest seen: a probe, a shell start (from the call to the process's creation), and
// how late a thread wakes from its pause. Measured before and after the run, so that a
// machine that grows busier is judged by what it became.
struct Allowance {
  std::int64_t probe_ms = 0;
  std::int64_t shell_ms = 0;
  std::int64_t wake_ms = 0;

  static Allowance Measure() {
    Allowance allowance;
    for (int i = 0; i < 200; ++i) {
      const auto before = std::chrono::steady_clock::now();
      static_cast<void>(supervision::ProbeTarget());
      allowance.probe_ms =
          std::max(allowance.probe_ms, CeilMs(std::chrono::steady_clock::now() - before));
    }
    for (int i = 0; i < 5; ++i) {
      testbed::ClearLaunches();
      const std::int64_t asked = testbed::NowMs();
      supervision::LaunchTarget();
      const auto launches = testbed::WaitForLaunches(1);
      if (launches.empty()) throw std::runtime_error("the shell did not start the stand-in");
      allowance.shell_ms = std::max(allowance.shell_ms, launches.front().created_ms - asked);
      testbed::EndRunningTargets();
    }
    testbed::ClearLaunches();
    constexpr std::chrono::milliseconds kPause{50};
    for (int i = 0; i < 20; ++i) {
      const auto before = std::chrono::steady_clock::now();
      ::Sleep(static_cast<DWORD>(kPause.count()));
      allowance.wake_ms =
          std::max(allowance.wake_ms, CeilMs(std::chrono::steady_clock::now() - before - kPause));
    }
    return allowance;
  }

  [[nodiscard]] Allowance Slowest(const Allowance& other) const {
    return {std::max(probe_ms, other.probe_ms), std::max(shell_ms, other.shell_ms),
            std::max(wake_ms, other.wake_ms)};
  }
  [[nodiscard]] std::int64_t BoundMs() const {
    return static_cast<std::int64_t>(TMyThread::kCycleMs) + probe_ms + shell_ms + wake_ms;
  }
};

struct Kill {
  std::int64_t killed_ms = 0;
  std::int64_t answered_ms = 0;  // when the first start after it was created; 0 if none
  std::int64_t shown_ms = 0;     // when the driver saw the started target's window
};

struct Run {
  std::vector<Kill> kills;
  std::vector<testbed::Launch> launches;  // every start from the first kill on
  Usage at_start;
  Usage at_end;
};

// Keeper with one watchdog for `seconds`, the target ended at random moments.
Run RunKeeper(const std::string& keeper_path, long seconds) {
  Run run;
  const e2e::KeeperProcess keeper(keeper_path);
  ::SendMessageA(keeper.Button("Button2"), BM_CLICK, 0, 0);
  if (testbed::WaitForLaunches(1).empty()) throw std::runtime_error("the watchdog never started");
  if (!testbed::WaitForTargetWindow()) {
    throw std::runtime_error("the target's window never showed" +
                             std::string(testbed::StandInCrashes().empty() ? "" : ": it crashed"));
  }
  run.at_start = UsageOf(keeper.ProcessHandle());

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<DWORD> pause_ms(1000, 3000);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    ::Sleep(pause_ms(random));
    testbed::EndRunningTargets();
    Kill kill{.killed_ms = testbed::NowMs()};
    std::vector<testbed::Launch> answer;
    if (testbed::WaitUntil(
            [&] {
              return !(answer = testbed::LaunchesCreatedBetween(kill.killed_ms, INT64_MAX)).empty();
            },
            kAnswerTimeout)) {
      kill.answered_ms = answer.front().created_ms;
      // The window must be back before the next kill, so that every kill ends a target
      // that the watchdog sees.
      testbed::WaitUntil([] { return supervision::ProbeTarget(); });
      kill.shown_ms = testbed::NowMs();
    }
    run.kills.push_back(kill);
  }
  // Time for a last further start to show.
  ::Sleep(3 * TMyThread::kCycleMs);
  run.at_end = UsageOf(keeper.ProcessHandle());
  if (!run.kills.empty()) {
    run.launches = testbed::LaunchesCreatedBetween(run.kills.front().killed_ms, INT64_MAX);
  }
  return run;
}

int Soak(const std::string& keeper_path, long seconds) {
  testbed::SetStandInMode(testbed::StandInMode::kWindow);
  testbed::ClearStandInCrashes();
  const Allowance before = Allowance::Measure();
  const Run run = RunKeeper(keeper_path, seconds);
  const Allowance allowance = before.Slowest(Allowance::Measure());
  const std::int64_t bound_ms = allowance.BoundMs();

  std::vector<std::int64_t> latencies;
  std::size_t late = 0;
  std::size_t unanswered = 0;
  // Starts beyond the first answer to a kill: made while the first one's window was still
  // missing (as the watchdog must, a cycle later, on a machine too slow to show it within
  // a cycle), or once it showed, which is a fault. The one watchdog probes a cycle after
  // its last start's process was created at the earliest, however loaded the machine: a
  // start whose probe came after the driver saw the window was made though the window was
  // there.
  std::size_t slow_window = 0;
  std::size_t repeated = 0;
  for (std::size_t i = 0; i < run.kills.size(); ++i) {
    const Kill& kill = run.kills[i];
    if (kill.answered_ms == 0) {
      ++unanswered;
      continue;
    }
    latencies.push_back(kill.answered_ms - kill.killed_ms);
    if (latencies.back() > bound_ms) ++late;
    const std::int64_t next_kill =
        i + 1 < run.kills.size() ? run.kills[i + 1].killed_ms : INT64_MAX;
    std::int64_t last_start_ms = kill.answered_ms;
    for (const testbed::Launch& launch : run.launches) {
      if (launch.created_ms <= kill.answered_ms || launch.created_ms > next_kill) continue;
      const std::int64_t earliest_probe_ms = last_start_ms + testbed::kShortestCycleMs;
      ++(earliest_probe_ms > kill.shown_ms ? repeated : slow_window);
      last_start_ms = launch.created_ms;
    }
  }
  const std::size_t kills = run.kills.size();
  const std::size_t starts = run.launches.size();
  const std::string crashes = testbed::StandInCrashes();
  const auto crash_count = std::ranges::count(crashes, '\n');

  std::cout << "seconds " << seconds << "\nkills " << kills << "\nstarts " << starts
            << "\nstarts per kill "
            << (kills == 0 ? 0.0 : static_cast<double>(starts) / static_cast<double>(kills))
            << "\nfurther starts while the started target's window was still missing "
            << slow_window << "\nfurther starts once its window showed " << repeated
            << "\nkills unanswered within " << kAnswerTimeout.count() << " s " << unanswered
            << "\nkill to start, ms: min " << testbed::Percentile(latencies, 0.0) << " / median "
            << testbed::Median(latencies) << " / p90 " << testbed::Percentile(latencies, 0.9)
            << " / max " << testbed::Percentile(latencies, 1.0) << "\nbound, ms: cycle "
            << TMyThread::kCycleMs << " + probe " << allowance.probe_ms << " + shell start "
            << allowance.shell_ms << " + late wake " << allowance.wake_ms << " = " << bound_ms
            << "\nkills answered late " << late << "\ncrashes of the target " << crash_count << "\n"
            << crashes << "Keeper's handles: " << run.at_start.handles << " at the start, "
            << run.at_end.handles
            << " at the end\nKeeper's committed memory, KiB: " << run.at_start.committed / 1024
            << " at the start, " << run.at_end.committed / 1024 << " at the end\n";

  // Judged as the stress tests judge a launcher that keeps nothing.
  const bool failed = kills == 0 || late > 0 || unanswered > 0 || repeated > 0 || crash_count > 0 ||
                      testbed::HandlesLeaked(run.at_start.handles, run.at_end.handles) ||
                      testbed::MemoryLeaked(run.at_start.committed, run.at_end.committed);
  std::cout << (failed ? "soak: FAILED" : "soak: ok") << '\n';
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: soak_driver KEEPER_EXE SECONDS\n";
    return 2;
  }
  try {
    return Soak(argv[1], std::strtol(argv[2], nullptr, 10));
  } catch (const std::exception& error) {
    std::cerr << "soak: " << error.what() << '\n';
    return 2;
  }
}
