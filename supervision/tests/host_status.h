#pragma once

// The exit statuses of the supervision tests' hosts, named for the tests that read them.

namespace hosts {

// Any host whose arguments make no sense.
inline constexpr int kBadArguments = 2;

// watchdog_host: it ended as asked while its watchdogs ran; with "instant-pauses", its
// watchdog made a day's cycles.
inline constexpr int kWatchdogsRan = 0;
// watchdog_host with "instant-pauses": its watchdog stopped cycling before a day's cycles.
inline constexpr int kWatchdogStalled = 3;

// shell_load_host returns how often the shell's library was asked for, or this when it
// was asked for other than from the system folder only.
inline constexpr int kShellLoadedNotFromTheSystemFolder = 100;

}  // namespace hosts
