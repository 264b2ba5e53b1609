#pragma once

// Waiting for what a test expects to happen soon.
//
// A wait that ends as soon as its condition holds costs a passing run nothing however long
// its limit, so the limits are generous: on a shared machine under heavy load a process
// start or a message round trip can take seconds. Tight figures belong to the benchmarks.

#include <windows.h>

#include <chrono>
#include <functional>

namespace testbed {

// How long a test waits for something that should follow soon.
inline constexpr std::chrono::milliseconds kPatience{30000};

// How long a test watches for a start of the target that must not come, when a start that
// was going to come would follow at once.
inline constexpr std::chrono::milliseconds kNoStartWatch{1500};

// Lets `watch` pass, and then as long again as emulation can add to a start of the 32-bit
// stand-in (EmulationAllowance), so that a start of the target that came within `watch`
// has been recorded by the time this returns: the stand-in records its start itself, once
// it runs, and under emulation it comes up later.
void WatchForUnwantedStarts(std::chrono::milliseconds watch = kNoStartWatch);

// Polls `condition` until it holds or `timeout` passes; true when it held.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(25);
  }
  return true;
}

// As WaitUntil, handling this thread's messages between polls as the application's message
// loop does, keyboard navigation included.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = kPatience);

}  // namespace testbed
