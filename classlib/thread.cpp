#include "classlib/thread.h"

namespace classlib {

namespace {

// Deletes a self-owning object whose thread the system refused, on a pool thread.
void CALLBACK DeleteRefused(PTP_CALLBACK_INSTANCE /*instance*/, void* thread) noexcept {
  delete static_cast<TThread*>(thread);
}

}  // namespace

TThread::TThread(bool CreateSuspended) : create_suspended_(CreateSuspended) {
  // Suspended in either case: Execute may run only once the object is whole.
  // A stack size of 0 takes the reserve and commit that the executable's header names.
  handle_.reset(
      ::CreateThread(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED, &thread_id_));
}

TThread::~TThread() {
  if (!handle_ || thread_id_ == ::GetCurrentThreadId()) return;
  if (!resumed_.exchange(true)) {
    cancelled_.store(true);
    ::ResumeThread(handle_.get());
  } else {
    Terminate();
  }
  WaitFor();
}

void TThread::AfterConstruction() {
  if (!create_suspended_) Resume();
}

void TThread::Resume() {
  if (resumed_.exchange(true)) return;
  if (handle_) {
    ::ResumeThread(handle_.get());
  } else if (free_on_terminate_) {
    // Execute will never run to free the object: a pool thread does, as the object's own
    // thread would have once Execute returned.
    static_cast<void>(::TrySubmitThreadpoolCallback(&DeleteRefused, this, nullptr));
  }
}

void TThread::WaitFor() const noexcept {
  if (handle_) ::WaitForSingleObject(handle_.get(), INFINITE);
}

DWORD WINAPI TThread::ThreadProc(LPVOID parameter) {
  auto* const self = static_cast<TThread*>(parameter);
  if (self->cancelled_.load()) return 0;
  try {
    self->Execute();
  } catch (...) {  // NOLINT(bugprone-empty-catch)
    // Nothing may unwind into the system's thread start; an Execute that throws simply
    // ends its thread like one that returns.
  }
  if (self->free_on_terminate_) delete self;
  return 0;
}

}  // namespace classlib
