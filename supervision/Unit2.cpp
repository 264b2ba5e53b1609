#include "supervision/Unit2.h"

#include "supervision/target.h"

TMyThread::TMyThread(bool CreateSuspended) : TThread(CreateSuspended) {
  SetFreeOnTerminate(true);
  // The watchdog owns itself, so it is its own owner that resumes it, made suspended or
  // not: the object is whole from here on, and the first probe may follow before this
  // constructor has returned.
  Resume();
}

TMyThread::~TMyThread() = default;

void TMyThread::Execute() {
  while (!Terminated()) {
    if (!supervision::ProbeTarget()) supervision::LaunchTarget();
    ::Sleep(kCycleMs);
  }
}
