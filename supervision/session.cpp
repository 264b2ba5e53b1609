#include "supervision/session.h"

namespace supervision {

namespace {

std::uint64_t TickCount() noexcept { return ::GetTickCount64(); }

constinit SessionHold process_session{&TickCount};

// The starts in flight on this thread: a query does not wait for those of the thread that
// answers it, which are below it on the stack.
thread_local int starts_on_this_thread = 0;

}  // namespace

void SessionHold::Queried() noexcept {
  if (held_until_.load() != kForever) {
    held_until_.store(clock_() + static_cast<std::uint64_t>(kQueryHold.count()));
  }
  const std::uint64_t deadline =
      ::GetTickCount64() + static_cast<std::uint64_t>(kStartsWait.count());
  ::AcquireSRWLockExclusive(&lock_);
  while (in_flight_.load() > starts_on_this_thread) {
    const std::uint64_t now = ::GetTickCount64();
    if (now >= deadline) break;
    ::SleepConditionVariableSRW(&left_, &lock_, static_cast<DWORD>(deadline - now), 0);
  }
  ::ReleaseSRWLockExclusive(&lock_);
}

void SessionHold::Cancelled() noexcept { held_until_.store(kNotHeld); }

void SessionHold::Ending() noexcept { held_until_.store(kForever); }

bool SessionHold::Holds() const noexcept { return clock_() < held_until_.load(); }

void SessionHold::Enter() noexcept {
  in_flight_.fetch_add(1);
  ++starts_on_this_thread;
}

void SessionHold::Leave() noexcept {
  --starts_on_this_thread;
  ::AcquireSRWLockExclusive(&lock_);
  in_flight_.fetch_sub(1);
  ::ReleaseSRWLockExclusive(&lock_);
  ::WakeAllConditionVariable(&left_);
}

SessionHold& ProcessSession() noexcept { return process_session; }

void HoldStartsWhileTheSessionEnds(classlib::TSessionEnd phase) noexcept {
  switch (phase) {
    case classlib::TSessionEnd::seQueried:
      process_session.Queried();
      break;
    case classlib::TSessionEnd::seCancelled:
      process_session.Cancelled();
      break;
    case classlib::TSessionEnd::seEnding:
      process_session.Ending();
      break;
  }
}

bool SystemShutsDown() noexcept { return ::GetSystemMetrics(SM_SHUTTINGDOWN) != 0; }

}  // namespace supervision
