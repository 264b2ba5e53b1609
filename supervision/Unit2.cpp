#include "supervision/Unit2.h"

#include "supervision/target.h"

TMyThread::TMyThread(bool CreateSuspended) : TThread(CreateSuspended) {
  SetFreeOnTerminate(true);
  // The object is whole from here on, so the thread may start: its first probe follows
  // at once.
  Resume();
}

TMyThread::~TMyThread() = default;

void TMyThread::Execute() {
  while (!Terminated()) {
    if (!supervision::ProbeTarget()) supervision::LaunchTarget();
    ::Sleep(kCycleMs);
  }
}
