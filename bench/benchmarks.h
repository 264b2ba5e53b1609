#pragma once

// The groups of figures keeper_bench prints, and the child modes their measurements run in.

#include "bench/bench_support.h"

namespace bench {

// Start-up to a visible Form1 against the bare program, and the phase builds' timelines.
void BenchStartUp(const Settings& settings);

// Threads one process holds and the memory each takes, against bare threads.
void BenchCapacity(const Settings& settings);
// CPU per thread per cycle with the target's window present, against bare threads.
void BenchCost(const Settings& settings);
// Creates threads until the system refuses one or the cap is reached, with the target's
// window present so that they only probe. Figures: count, refused (0/1), and the reserved
// and committed private bytes they added.
[[noreturn]] void CapacityChild(Kind kind, int cap);
// Runs `count` threads with the target's window present for `seconds`. Figures: the
// process's CPU time in microseconds and the wall time in milliseconds of the interval.
[[noreturn]] void CostChild(Kind kind, int count, int seconds);

// From the target's window going to its next start, against a bare thread.
void BenchRelaunch(const Settings& settings);
// One watched thread, until the parent ends this process.
[[noreturn]] void RelaunchHostChild(Kind kind);

}  // namespace bench
