#pragma once

// What the launches of watchdogs that probe and launch once a second look like, judged by
// when each started process was created. Creation happens inside the watchdog's shell
// call, so these times leave out how long the started program takes to come up, which is
// what load stretches most.
//
// Each bound holds however loaded the machine is, or needs only one cycle in several to
// run at a fair speed: load lengthens cycles and can never shorten one.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "tests/testbed/launch_record.h"

namespace testbed {

// A watchdog pauses a second between probes; a little less allows for timer rounding.
inline constexpr std::int64_t kShortestCycleMs = 900;
// A watchdog that paused two seconds would never launch sooner than this after its last
// launch; a correct one fails only if load slows every one of its cycles by a second.
// The pause itself is judged where the watchdog's calls can be seen
// (supervision/tests/watchdog_test.cpp), as is the first probe that comes before it.
inline constexpr std::int64_t kQuickestCycleAtMostMs = 2000;
// How long a test watches for launches that must not come: three cycles and a half
// (WatchForUnwantedStarts adds what emulation adds to a start).
inline constexpr std::chrono::milliseconds kQuietWatch{3500};

// One watchdog started at `started_ms`; `launches` are all it made since, by creation
// time. Three or more, one a cycle.
::testing::AssertionResult LaunchedOnceACycle(const std::vector<Launch>& launches,
                                              std::int64_t started_ms);

// `watchdogs` (two or more) started by `started_ms`; `launches` are all they made up to
// `until_ms`, by creation time. More than one of them launched, and no more than that
// many could.
::testing::AssertionResult LaunchedAsSeveral(const std::vector<Launch>& launches,
                                             std::size_t watchdogs, std::int64_t started_ms,
                                             std::int64_t until_ms);

// Waits for the launches that `watchdogs` started at `started_ms` make with the target's
// window absent, then judges them by one of the two above; launches of processes created
// before `counted_from_ms` do not count. Every launch must also have asked for "exe".
::testing::AssertionResult WatchdogsLaunchOnceACycle(std::size_t watchdogs, std::int64_t started_ms,
                                                     std::int64_t counted_from_ms);

}  // namespace testbed
