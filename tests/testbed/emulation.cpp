/*
 * Asks only whether the variable exists, whatever its value, and scales the per-start allowance by
 * the count.
 */
#include "tests/testbed/emulation.h"

#include <windows.h>

namespace testbed {

bool UnderEmulation() {
  return ::GetEnvironmentVariableA("KEEPER_32BIT_EMULATION", nullptr, 0) > 0;
}

std::chrono::milliseconds EmulationAllowance(int starts) {
  return UnderEmulation() ? starts * kEmulatedProcessStart : std::chrono::milliseconds{0};
}

}  // namespace testbed
