/*
 * Sleeps out a fixed watch, or polls a condition while this thread's windows stay responsive.
 */
#include "tests/testbed/waiting.h"

#include "classlib/message_loop.h"
#include "tests/testbed/emulation.h"

namespace testbed {

void WatchForUnwantedStarts(std::chrono::milliseconds watch) {
  ::Sleep(static_cast<DWORD>((watch + EmulationAllowance(1)).count()));
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&done] {
        // Tested before pumping, so a condition already met handles no messages.
        if (done()) return true;
        classlib::ProcessMessages();
        return false;
      },
      timeout);
}

}  // namespace testbed
