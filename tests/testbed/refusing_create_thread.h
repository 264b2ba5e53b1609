#pragma once

// A CreateThread that a test host takes in place of the system's: a program that links
// keeper_refusing_create_thread has it written into its import table at start-up
// (tests/testbed/import_slot.h). Calls reach the system until RefuseThreads(true); from
// then on they are refused as a system out of threads or memory refuses them. Either way
// it counts the calls that made no thread, so that a program learns whether an object
// that owns itself got its thread without touching the object.

namespace testbed {

void RefuseThreads(bool refuse) noexcept;
// How many calls were refused on request so far.
[[nodiscard]] long RefusedThreads() noexcept;
// How many calls made no thread so far: those refused on request and those the system
// refused.
[[nodiscard]] long FailedThreadCreations() noexcept;

}  // namespace testbed
