#pragma once

// A CreateThread that a test host links in place of the system's: a program that links
// keeper_refusing_create_thread defines the import slot that its calls to CreateThread go
// through (tests/testbed/system_function.h says how). Calls reach the
// system until RefuseThreads(true); from then on they are refused as a system out of
// threads or memory refuses them.

namespace testbed {

void RefuseThreads(bool refuse) noexcept;
// How many calls were refused so far.
[[nodiscard]] long RefusedThreads() noexcept;

}  // namespace testbed
