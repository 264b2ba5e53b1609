#include "classlib/thread.h"

namespace classlib {

namespace {

// Objects whose thread the system refused and that would have freed themselves. They are
// deleted by the next TThread constructor, on whichever thread runs it, so at most a
// handful ever wait here. Guarded by refused_lock (statically initialised, never
// destroyed, so it is safe even while the process exits).
SRWLOCK refused_lock = SRWLOCK_INIT;
TThread* refused_head = nullptr;

}  // namespace

TThread::TThread(bool CreateSuspended) {
  // Both kinds start suspended: Resume releases the thread once the object is whole.
  // CreateSuspended only tells who calls it, the derived constructor or the owner later.
  static_cast<void>(CreateSuspended);
  ReclaimRefused();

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

void TThread::Resume() {
  if (!handle_) {
    // The thread was refused, so Execute will never run to free the object: hand it to
    // the class, which deletes it once this constructor chain is over.
    if (free_on_terminate_ && !resumed_.exchange(true)) {
      ::AcquireSRWLockExclusive(&refused_lock);
      next_refused_ = refused_head;
      refused_head = this;
      ::ReleaseSRWLockExclusive(&refused_lock);
    }
    return;
  }
  if (!resumed_.exchange(true)) ::ResumeThread(handle_.get());
}

void TThread::WaitFor() const noexcept {
  if (handle_) ::WaitForSingleObject(handle_.get(), INFINITE);
}

void TThread::ReclaimRefused() noexcept {
  ::AcquireSRWLockExclusive(&refused_lock);
  TThread* list = refused_head;
  refused_head = nullptr;
  ::ReleaseSRWLockExclusive(&refused_lock);
  while (list != nullptr) {
    TThread* const next = list->next_refused_;
    delete list;
    list = next;
  }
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
