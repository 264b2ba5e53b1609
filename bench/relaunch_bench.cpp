#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchmarks.h"
#include "classlib/unique_handle.h"
#include "supervision/Unit2.h"
#include "supervision/target.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/statistics.h"
#include "tests/testbed/target_window.h"
#include "tests/testbed/window_lookup.h"

namespace bench {

using namespace std::chrono_literals;

namespace {

double Maximum(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

// Waits for a target window and closes any further ones, which come from a second start
// of the target when its window showed later than the next probe.
HWND SoleTargetWindow() {
  const Clock::time_point start = Clock::now();
  for (;;) {
    const std::vector<HWND> windows = testbed::TopLevelWindowsTitled(testbed::kTargetTitle);
    if (windows.size() == 1) return windows.front();
    for (std::size_t i = 1; i < windows.size(); ++i) ::PostMessageA(windows[i], WM_CLOSE, 0, 0);
    if (MsSince(start) > 30000) throw std::runtime_error("the target showed no window in 30 s");
    ::Sleep(kPollMs);
  }
}

// The first start of the target at or after `since_ms`, in milliseconds after it.
std::optional<double> NextStartAfter(std::int64_t since_ms, std::chrono::milliseconds timeout) {
  const Clock::time_point start = Clock::now();
  do {
    const auto launches = testbed::ReadLaunches();
    const auto next = std::find_if(launches.begin(), launches.end(),
                                   [&](const testbed::Launch& l) { return l.time_ms >= since_ms; });
    if (next != launches.end()) return static_cast<double>(next->time_ms - since_ms);
    ::Sleep(kPollMs);
  } while (Clock::now() - start < timeout);
  return std::nullopt;
}

struct Latencies {
  std::vector<double> gone_ms;      // WM_CLOSE posted to the target's window gone
  std::vector<double> measured_ms;  // the window gone to the target's next start
  int missed = 0;                   // closes that no start followed in time
};

// Closes the target's window, waits until it is destroyed and returns the time it was
// last seen, in NowMs.
std::int64_t CloseTargetWindow(HWND window) {
  ::PostMessageA(window, WM_CLOSE, 0, 0);
  const Clock::time_point start = Clock::now();
  std::int64_t seen_ms = testbed::NowMs();
  while (::IsWindow(window)) {
    if (MsSince(start) > 30000) throw std::runtime_error("the target's window stayed 30 s");
    seen_ms = testbed::NowMs();
    ::Sleep(1);
  }
  return seen_ms;
}

// The moments of the cycle at which the relaunch measurement closes the window: `count`
// points evenly spaced over one cycle. Evenly spaced rather than drawn at random: thirty
// random points leave the median wait for the next probe a hundred milliseconds either
// side of half a cycle, which would swamp what is compared.
std::vector<std::int64_t> ClosingPhasesMs(std::int64_t count) {
  constexpr auto kCycleMs = static_cast<std::int64_t>(TMyThread::kCycleMs);
  std::vector<std::int64_t> phases;
  phases.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) phases.push_back((2 * i + 1) * kCycleMs / (2 * count));
  return phases;
}

// Closes the target's window again and again, at moments spread evenly over the watched
// thread's cycle, and takes the time from the window's end to the target's next start.
// That is what the thread answers to: the stand-in takes its own time to go after the
// close, and while its window is there a probe rightly finds it. The moments are counted
// from the target's recorded start, which follows the probe that made it by a shell start.
void MeasureRelaunches(Kind kind, const std::vector<std::int64_t>& phases, Latencies& latencies) {
  constexpr auto kCycleMs = static_cast<std::int64_t>(TMyThread::kCycleMs);
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
  testbed::SetStandInMode(testbed::StandInMode::kWindow);
  {
    const testbed::ChildProcess host(Quoted(testbed::ProgramPath()) + " " +
                                     ChildArguments("relaunch-host", kind, {}));
    // The host's first start of the target is not a moment to count from: the host is
    // still starting itself and the shell is new to it, so a relaunch counted from that
    // start is slower than the rest. The first window is closed unmeasured.
    if (!NextStartAfter(CloseTargetWindow(SoleTargetWindow()), 5s)) {
      throw std::runtime_error("the host did not start the target again within 5 s");
    }
    for (const std::int64_t phase_ms : phases) {
      SoleTargetWindow();
      // Longer than a cycle: a second start the thread made before the window showed
      // has shown its own window by now.
      const auto launches = testbed::ReadLaunches();
      if (launches.empty()) throw std::runtime_error("a target window without a recorded start");
      const std::int64_t close_at_ms = launches.back().time_ms + kCycleMs + phase_ms;
      const std::int64_t now_ms = testbed::NowMs();
      if (close_at_ms > now_ms) ::Sleep(static_cast<DWORD>(close_at_ms - now_ms));
      const HWND window = SoleTargetWindow();
      const std::int64_t closed_ms = testbed::NowMs();
      const std::int64_t gone_ms = CloseTargetWindow(window);
      latencies.gone_ms.push_back(static_cast<double>(gone_ms - closed_ms));
      if (const auto latency = NextStartAfter(gone_ms, 5s)) {
        latencies.measured_ms.push_back(*latency);
      } else {
        ++latencies.missed;
      }
    }
  }
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
}

// The relaunches of both kinds, in rounds taken watchdog, bare, bare, watchdog, watchdog,
// bare, bare, watchdog, so that a machine getting busier or quieter weighs on both alike.
// Each kind's rounds together close at every moment of ClosingPhasesMs once; each round
// takes every fourth moment, in a shuffled order, so that no busy spell falls on one part
// of the cycle.
std::pair<Latencies, Latencies> RelaunchLatencies(int cycles) {
  constexpr std::size_t kGroups = 4;
  const std::vector<std::int64_t> phases = ClosingPhasesMs(cycles);
  std::vector<std::vector<std::int64_t>> groups(kGroups);
  for (std::size_t i = 0; i < phases.size(); ++i) groups[i % kGroups].push_back(phases[i]);
  // A fixed seed: every run closes the window in the same order, so runs compare.
  std::minstd_rand generator(20240501);  // NOLINT(bugprone-random-generator-seed)
  Latencies watchdog, bare;
  for (std::size_t group = 0; group < kGroups; ++group) {
    std::shuffle(groups[group].begin(), groups[group].end(), generator);
    const bool watchdog_first = group % 2 == 0;
    MeasureRelaunches(watchdog_first ? Kind::kWatchdog : Kind::kBare, groups[group],
                      watchdog_first ? watchdog : bare);
    MeasureRelaunches(watchdog_first ? Kind::kBare : Kind::kWatchdog, groups[group],
                      watchdog_first ? bare : watchdog);
  }
  return {std::move(watchdog), std::move(bare)};
}

std::string DistributionText(const Latencies& latencies) {
  const auto& ms = latencies.measured_ms;
  if (ms.empty()) return "no start followed";
  std::string text = Fixed(Minimum(ms), 0) + " / " + Fixed(testbed::Median(ms), 0) + " / " +
                     Fixed(testbed::Percentile(ms, 0.9), 0) + " / " + Fixed(Maximum(ms), 0) + " ms";
  if (latencies.missed > 0) text += " (" + std::to_string(latencies.missed) + " missed)";
  return text;
}

// How long FindWindowA takes with the target's window absent, when it looks at every
// top-level window.
double ProbeMs() {
  constexpr int kProbes = 200;
  std::vector<double> ms;
  for (int i = 0; i < kProbes; ++i) {
    const Clock::time_point start = Clock::now();
    static_cast<void>(supervision::ProbeTarget());
    ms.push_back(MsSince(start));
  }
  return testbed::Median(ms);
}

// From the shell call that starts the target to the target's first line of its own, as
// the median relaunch makes it: half a cycle after the target's window went. Taken at
// once instead, it overlaps Wine tearing the old process down and reads about twice as
// long as any relaunch takes.
std::vector<double> ShellStartsMs(int runs) {
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
  testbed::SetStandInMode(testbed::StandInMode::kWindow);
  supervision::LaunchTarget();
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    CloseTargetWindow(SoleTargetWindow());
    ::Sleep(TMyThread::kCycleMs / 2);
    const std::int64_t called_ms = testbed::NowMs();
    supervision::LaunchTarget();
    const auto latency = NextStartAfter(called_ms, 10s);
    if (!latency) throw std::runtime_error("the target did not start within 10 s");
    ms.push_back(*latency);
  }
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
  return ms;
}

}  // namespace

void BenchRelaunch(const Settings& settings) {
  const double probe_ms = ProbeMs();
  PrintRow("probe (FindWindowA, window absent), median of 200", Fixed(probe_ms, 3) + " ms", "-",
           "-", "reference");
  // The shell starts are taken before and after the relaunches, so that a busy spell of
  // the machine weighs on the floor as on the figures.
  std::vector<double> shell_ms = ShellStartsMs((settings.runs + 1) / 2);
  const auto [watchdog, bare] = RelaunchLatencies(settings.cycles);
  const std::vector<double> later_shell_ms = ShellStartsMs(settings.runs / 2);
  shell_ms.insert(shell_ms.end(), later_shell_ms.begin(), later_shell_ms.end());
  const double shell_start_ms = testbed::Median(shell_ms);
  PrintRow(
      "shell start to the target's first line, half a cycle after its window went, median of " +
          std::to_string(shell_ms.size()),
      Fixed(shell_start_ms, 0) + " ms", "-", "-", "reference");
  const bool both = !watchdog.measured_ms.empty() && !bare.measured_ms.empty();
  const std::string cycles = std::to_string(settings.cycles);
  PrintRow("WM_CLOSE to the target's window gone, median of " + cycles,
           Fixed(testbed::Median(watchdog.gone_ms), 0) + " ms",
           Fixed(testbed::Median(bare.gone_ms), 0) + " ms", "-", "reference");
  PrintRow("window gone to next start, min / median / p90 / max of " + cycles,
           DistributionText(watchdog), DistributionText(bare),
           both ? Ratio(testbed::Median(watchdog.measured_ms), testbed::Median(bare.measured_ms)) +
                      " (median)"
                : "n/a",
           "median near the floor; max <= 1050 ms + probe + shell start");
  // A window that goes at a random moment of the cycle waits half a cycle on average for
  // the next probe, which then starts the target.
  const double floor_ms = TMyThread::kCycleMs / 2.0 + probe_ms + shell_start_ms;
  PrintRow("window gone to next start, floor: half a cycle + probe + shell start",
           Fixed(floor_ms, 0) + " ms", Fixed(floor_ms, 0) + " ms", "-", "reference");
}

[[noreturn]] void RelaunchHostChild(Kind kind) {
  std::vector<classlib::UniqueHandle> bare_threads;
  if (!StartThread(kind, bare_threads)) Fail("the system refused the thread");
  for (;;) ::Sleep(INFINITE);
}

}  // namespace bench
