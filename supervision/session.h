#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "classlib/component.h"

namespace supervision {

// Whether the Windows session may be ending, as far as starting the target goes: from the
// moment the system asks whether the session may end (WM_QUERYENDSESSION), no start goes
// to the shell until the system says the end was cancelled (WM_ENDSESSION with FALSE); when
// it says the session ends (WM_ENDSESSION with TRUE), none goes again. A program that keeps
// another running must not start it while the system is closing every program.
//
// The answer to the query comes once the starts already inside the shell have returned
// from it, or after kStartsWait, so that nothing is started after the answer unless the
// shell takes longer. The thread that answers cannot wait for a start of its own
// (Button1's, when the shell lets the query in while that start is inside it): such a
// start is not waited for, and may create the target after the answer.
//
// The thread that gets the session's messages writes the hold; every start reads it, on
// any thread, without a lock or a wait. Each start counts itself in flight before it reads
// the hold, and a query sets the hold before it reads that count, both sequentially
// consistent: either the start sees the hold and starts nothing, or the query sees the
// start and waits for it.
class SessionHold {
 public:
  // Milliseconds on a clock that only goes forward.
  using Clock = std::uint64_t (*)() noexcept;

  // How long a query holds the starts when no WM_ENDSESSION follows. The system follows
  // each of its queries with WM_ENDSESSION, but only once every program has answered or
  // the user has chosen on the "apps are preventing shutdown" screen, which can take
  // minutes; and any program can send a query without an end, which must not stop the
  // supervision for good. Five minutes leaves a user time to decide on that screen; an end
  // that takes longer is still seen where the system reports it (SM_SHUTTINGDOWN).
  static constexpr std::chrono::milliseconds kQueryHold = std::chrono::minutes(5);
  // How long a query waits for the starts inside the shell: well within the 5 s that the
  // system gives a program to answer before it counts it as not responding.
  static constexpr std::chrono::milliseconds kStartsWait = std::chrono::seconds(3);

  explicit constexpr SessionHold(Clock clock) noexcept : clock_(clock) {}

  // The session may end: starts are held for kQueryHold, unless the session already ends.
  // Returns once no start of another thread is inside the shell, or after kStartsWait.
  void Queried() noexcept;
  // The end was cancelled: starts go on.
  void Cancelled() noexcept;
  // The session ends: starts are held for good.
  void Ending() noexcept;

  [[nodiscard]] bool Holds() const noexcept;

  // Calls `start`, the shell's call that starts the target, unless starts are held; a query
  // that comes while it runs waits for it.
  template <class Start>
  void StartUnlessHeld(const Start& start) noexcept {
    Enter();
    if (!Holds()) start();
    Leave();
  }

 private:
  // Not held lies before every time of the clock, held for good after every one.
  static constexpr std::uint64_t kNotHeld = 0;
  static constexpr std::uint64_t kForever = UINT64_MAX;
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

  void Enter() noexcept;
  void Leave() noexcept;

  Clock clock_;
  // The clock's time until which starts are held.
  std::atomic<std::uint64_t> held_until_{kNotHeld};
  // The starts between their read of the hold and the shell's return, on every thread.
  std::atomic<int> in_flight_{0};
  // A start that leaves takes the lock and wakes the query that waits under it.
  SRWLOCK lock_ = SRWLOCK_INIT;
  CONDITION_VARIABLE left_ = CONDITION_VARIABLE_INIT;
};

// The process's hold, on the system's tick count.
[[nodiscard]] SessionHold& ProcessSession() noexcept;

// What the application is told of the session's end (OnSessionEnd), on the thread that
// answers: the process's hold follows it.
void HoldStartsWhileTheSessionEnds(classlib::TSessionEnd phase) noexcept;

// Whether the system reports that the session is shutting down (SM_SHUTTINGDOWN, which not
// every system reports).
[[nodiscard]] bool SystemShutsDown() noexcept;

// Calls `start` unless the system reports that the session is shutting down or the
// process's hold lasts (StartUnlessHeld).
template <class Start>
void StartUnlessTheSessionEnds(const Start& start) noexcept {
  if (!SystemShutsDown()) ProcessSession().StartUnlessHeld(start);
}

}  // namespace supervision
