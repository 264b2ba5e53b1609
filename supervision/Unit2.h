#pragma once

#include <windows.h>

#include "classlib/thread.h"

// The watchdog: once a second it looks for the target's window and starts the target
// whenever the window is missing, unless the Windows session may be ending (LaunchTarget).
// It owns itself and runs until the process ends. Final: its constructor starts the
// thread, so Execute would run while a derived class's constructor was still building the
// object.
class TMyThread final : public classlib::TThread {
 public:
  // Pause between two probes. The period is not corrected for the time a probe and a
  // launch take.
  static constexpr DWORD kCycleMs = 1000;

  // Runs from the constructor's last step on, whatever CreateSuspended says: the base is
  // made with it, and that step resumes the thread, so Execute may begin before the
  // constructor has returned, on an object that is whole.
  explicit TMyThread(bool CreateSuspended);
  ~TMyThread() override;

 protected:
  void Execute() override;
};
