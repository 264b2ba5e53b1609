#pragma once

// The calls watchdogs make, as watchdog_host records them: one line each in
// D:\Hi\watchdog-calls.txt, in the order they were made,
//   <thread id>\t<NowMs>\t<kind>[\t<argument>]...
// with the kinds
//   probe    the class name and the title asked of FindWindowA;
//   launch   the owner window (a number), verb, file, parameters, directory and show
//            command given to ShellExecuteA;
//   pause    the milliseconds asked of Sleep;
//   stop     the host asked its watchdog to stop (written by the host's main thread);
//   deleted  the watchdog's object was deleted.
// A null string is written as kNullText.

namespace hosts {

inline constexpr char kWatchdogCallsFile[] = "watchdog-calls.txt";
inline constexpr char kNullText[] = "(null)";

}  // namespace hosts
