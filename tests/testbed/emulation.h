#pragma once

// Where the machine's kernel refuses 32-bit code, the 32-bit test programs, and every
// 32-bit process they start, run under emulation (qemu-user, scripts/wine-env.sh):
// each start of a 32-bit process then takes longer. A limit that spans many such starts
// adds this allowance for each; natively, and on the 64-bit tree, it adds nothing.

#include <chrono>

namespace testbed {

// What emulation adds to one start of the 32-bit stand-in: about 0.3 s on a quiet 2-core
// machine (the shell call to the started process's first line, against the 64-bit
// build's), about 1 s with both cores busy (a start to its exit). A limit ends only a
// run that is failing anyway, so the allowance is on the generous side of the quiet figure.
// The test suites' time-outs take the same allowance (cmake/WineTests.cmake reads it here).
inline constexpr std::chrono::milliseconds kEmulatedProcessStart{600};

// True when this program runs under emulation: scripts/wine-run says so in the
// environment variable KEEPER_32BIT_EMULATION.
bool UnderEmulation();

// The allowance for `starts` starts of 32-bit processes: nothing natively.
std::chrono::milliseconds EmulationAllowance(int starts);

}  // namespace testbed
