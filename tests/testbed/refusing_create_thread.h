#pragma once

// A CreateThread that a test host takes in place of the system's: a program that links
// keeper_refusing_create_thread has it written into its import table at start-up
// (tests/testbed/import_slot.h). Calls reach the system until RefuseThreads(true); from
// then on they are refused as a system out of threads or memory refuses them.

namespace testbed {

void RefuseThreads(bool refuse) noexcept;
// How many calls were refused so far.
[[nodiscard]] long RefusedThreads() noexcept;

}  // namespace testbed
