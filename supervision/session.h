#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace supervision {

// Whether the Windows session may be ending, as far as starting the target goes: when
// the system asks whether the session may end (WM_QUERYENDSESSION), nothing is started
// until it says the end was cancelled (WM_ENDSESSION with FALSE); when it says the session
// ends (WM_ENDSESSION with TRUE), nothing is started again. A program that keeps another
// running must not start it while the system is closing every program.
//
// The thread that gets the session's messages writes the hold; every start reads it, on
// any thread, without a lock or a wait.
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

  explicit constexpr SessionHold(Clock clock) noexcept : clock_(clock) {}

  // The session may end: starts are held for kQueryHold, unless the session already ends.
  void Queried() noexcept;
  // The end was cancelled: starts go on.
  void Cancelled() noexcept;
  // The session ends: starts are held for good.
  void Ending() noexcept;

  [[nodiscard]] bool Holds() const noexcept;

 private:
  // Not held lies before every time of the clock, held for good after every one.
  static constexpr std::uint64_t kNotHeld = 0;
  static constexpr std::uint64_t kForever = UINT64_MAX;
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

  Clock clock_;
  // The clock's time until which starts are held.
  std::atomic<std::uint64_t> held_until_{kNotHeld};
};

// The process's hold, on the system's tick count.
[[nodiscard]] SessionHold& ProcessSession() noexcept;

// True while the process's hold lasts, or while the system reports that the session is
// shutting down (SM_SHUTTINGDOWN, which not every system reports).
[[nodiscard]] bool SessionEnding() noexcept;

}  // namespace supervision
