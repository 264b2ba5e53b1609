#pragma once

// The stand-in target at D:\Hi\Zantrel1.exe, as the test bed puts it there: what it does
// on its next starts, and the starts it has recorded.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/testbed/launch_record.h"
#include "tests/testbed/waiting.h"

namespace testbed {

inline constexpr char kHiDirectory[] = "D:\\Hi\\";

enum class StandInMode { kNoWindow, kWindow };

// What the stand-in does on its next starts; kWindow with a delay shows the window late.
void SetStandInMode(StandInMode mode, std::chrono::milliseconds window_delay = {});
// Takes D:\Hi\Zantrel1.exe away, so that a start of the target fails, until
// RestoreStandIn puts it back (TargetTestBase does after each test).
void RemoveStandIn();
void RestoreStandIn();
// Forgets the launches recorded so far.
void ClearLaunches();
// The stand-in's records of its crashes, one line each (process id, exception code and
// address), or nothing when none crashed since they were last cleared.
std::string StandInCrashes();
void ClearStandInCrashes();
// Waits until the target's window shows; false when it does not within the timeout, or
// when a stand-in crashes first.
bool WaitForTargetWindow(std::chrono::milliseconds timeout = kPatience);
// Ends every process of the stand-in that runs now, also one started so recently that it
// has not yet recorded its start (which it then never does).
void EndRunningTargets();

// The recorded launches, in the order they were recorded. A line still being written is
// left for the next read; a line that does not read as a record raises, naming it.
std::vector<Launch> ReadLaunches();
// Waits until at least `count` launches are recorded or the timeout passes.
std::vector<Launch> WaitForLaunches(std::size_t count,
                                    std::chrono::milliseconds timeout = kPatience);
// The launches whose processes were created from `from_ms` to `to_ms`, by creation time.
std::vector<Launch> LaunchesCreatedBetween(std::int64_t from_ms, std::int64_t to_ms);

}  // namespace testbed
