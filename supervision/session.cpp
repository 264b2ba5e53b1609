/*
 * Keeps the time until which starts are held in one atomic number and compares the clock with it
 * on each check, so a hold runs out without a timer.
 */
#include "supervision/session.h"

#include <windows.h>

namespace supervision {

namespace {

std::uint64_t TickCount() noexcept { return ::GetTickCount64(); }

constinit SessionHold process_session{&TickCount};

}  // namespace

void SessionHold::Queried() noexcept {
  if (held_until_.load(std::memory_order_relaxed) == kForever) return;
  // A query at tick 1,000,000 holds until 1,300,000; a later query moves that end further.
  held_until_.store(clock_() + static_cast<std::uint64_t>(kQueryHold.count()),
                    std::memory_order_relaxed);
}

void SessionHold::Cancelled() noexcept { held_until_.store(kNotHeld, std::memory_order_relaxed); }

void SessionHold::Ending() noexcept { held_until_.store(kForever, std::memory_order_relaxed); }

bool SessionHold::Holds() const noexcept {
  return clock_() < held_until_.load(std::memory_order_relaxed);
}

SessionHold& ProcessSession() noexcept { return process_session; }

bool SessionEnding() noexcept {
  return process_session.Holds() || ::GetSystemMetrics(SM_SHUTTINGDOWN) != 0;
}

}  // namespace supervision
