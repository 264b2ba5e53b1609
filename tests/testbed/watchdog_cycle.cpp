/*
 * Judges from launch creation times whether watchdogs kept their pace. WatchdogsLaunchOnceACycle
 * waits for enough launches, fetches those created in the counted span, checks their arguments and
 * hands them to the judge for one watchdog or for several. Both judges work on the gaps between
 * neighbouring launches, so the list has to be in creation order, and a failure lists the creation
 * times relative to the start.
 */
#include "tests/testbed/watchdog_cycle.h"

#include <algorithm>
#include <sstream>

#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"

namespace testbed {

namespace {

constexpr std::size_t kFewestLaunches = 3;
// Enough to judge by: a few cycles of one watchdog, and of several.
constexpr std::size_t kLaunchesOfOne = 5;
constexpr std::size_t kLaunchesEachOfSeveral = 4;

// One gap fewer than launches, so none or one launch gives an empty list, whose minimum must not
// be taken.
std::vector<std::int64_t> Gaps(const std::vector<Launch>& launches) {
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < launches.size(); ++i) {
    gaps.push_back(launches[i].created_ms - launches[i - 1].created_ms);
  }
  return gaps;
}

std::string Describe(const std::vector<Launch>& launches, std::int64_t started_ms) {
  std::ostringstream text;
  text << launches.size() << " launch(es), created at";
  for (const Launch& launch : launches) text << ' ' << launch.created_ms - started_ms;
  text << " ms after the start";
  return text.str();
}

}  // namespace

::testing::AssertionResult LaunchedOnceACycle(const std::vector<Launch>& launches,
                                              std::int64_t started_ms) {
  const auto failure = [&](const std::string& what) {
    return ::testing::AssertionFailure() << what << ": " << Describe(launches, started_ms);
  };
  if (launches.size() < kFewestLaunches) return failure("too few launches to judge");
  // A slow cycle does no harm, as only the shortest gap counts: launches at 0, 1100 and 3500 ms
  // give gaps of 1100 and 2400, and 1100 lies within 900 to 2000, so they pass.
  const std::int64_t shortest = std::ranges::min(Gaps(launches));
  if (shortest < kShortestCycleMs) return failure("launched without pausing a second");
  if (shortest > kQuickestCycleAtMostMs) return failure("paused longer than a second");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult LaunchedAsSeveral(const std::vector<Launch>& launches,
                                             std::size_t watchdogs, std::int64_t started_ms,
                                             std::int64_t until_ms) {
  const auto failure = [&](const std::string& what) {
    return ::testing::AssertionFailure() << what << ": " << Describe(launches, started_ms);
  };
  // Each can launch at once and then once a cycle at the most.
  const auto most_each = static_cast<std::size_t>((until_ms - started_ms) / kShortestCycleMs + 1);
  // With 4500 ms between start and judging, most_each is 4500 / 900 + 1 = 6, so two watchdogs may
  // make 12 launches and a thirteenth fails.
  if (launches.size() > watchdogs * most_each) {
    return failure("more launches than " + std::to_string(watchdogs) + " watchdogs can make");
  }
  const auto gaps = Gaps(launches);
  if (gaps.empty() || std::ranges::min(gaps) >= kShortestCycleMs) {
    return failure("no two launches closer than one watchdog makes them");
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult WatchdogsLaunchOnceACycle(std::size_t watchdogs, std::int64_t started_ms,
                                                     std::int64_t counted_from_ms) {
  const std::size_t enough = watchdogs == 1 ? kLaunchesOfOne : watchdogs * kLaunchesEachOfSeveral;
  if (WaitForLaunches(enough).size() < enough) {
    return ::testing::AssertionFailure() << "fewer than " << enough << " launches";
  }
  // Taken after the wait, so that the launches just waited for fall inside the span, and used
  // again below to bound their number.
  const std::int64_t judged_ms = NowMs();
  const auto launches = LaunchesCreatedBetween(counted_from_ms, judged_ms);
  for (const Launch& launch : launches) {
    if (launch.arguments != "exe") {
      return ::testing::AssertionFailure() << "a launch asked for '" << launch.arguments << "'";
    }
  }
  return watchdogs == 1 ? LaunchedOnceACycle(launches, started_ms)
                        : LaunchedAsSeveral(launches, watchdogs, started_ms, judged_ms);
}

}  // namespace testbed
