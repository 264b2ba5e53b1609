#include "tests/testbed/waiting.h"

#include "classlib/message_loop.h"

namespace testbed {

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&done] {
        if (done()) return true;
        classlib::ProcessMessages();
        return false;
      },
      timeout);
}

}  // namespace testbed
