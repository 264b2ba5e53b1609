#pragma once

// session_host: Keeper, Form1 and all, with a slow part of the start of the target that
// the test holds:
//   session_host MODE EVENTS
// MODE "slow-load": a load of the shell's library waits until the event EVENTS-release is
// set, then loads it. MODE "held-shell": ShellExecuteA waits until that event is set,
// handling the messages sent to its thread meanwhile, as the shell may, then calls the
// system's; the event never set, it is a shell that never returns. Either sets the event
// EVENTS-inside once a start is held there. The test makes both events (manual-reset)
// before it starts the host.
//
// The host writes its own LoadLibraryExA into its import table in place of kernel32's
// (tests/testbed/import_slot.h), and hands out its own ShellExecuteA
// (tests/testbed/shell_execute_slot.h).

#include <string>

namespace hosts {

inline constexpr char kSlowLoad[] = "slow-load";
inline constexpr char kHeldShell[] = "held-shell";

inline std::string InsideEvent(const std::string& events) { return events + "-inside"; }
inline std::string ReleaseEvent(const std::string& events) { return events + "-release"; }

}  // namespace hosts
