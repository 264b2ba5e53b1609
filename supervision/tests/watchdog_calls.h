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
//
// With "instant-pauses" the host records no calls: it counts the pauses, which return at
// once, and writes how many its watchdog had made to D:\Hi\watchdog-cycles.txt when it
// ends: kDaysCycles, or fewer when the watchdog stopped cycling.

namespace hosts {

inline constexpr char kWatchdogCallsFile[] = "watchdog-calls.txt";
inline constexpr char kNullText[] = "(null)";
inline constexpr char kWatchdogCyclesFile[] = "watchdog-cycles.txt";
// The cycles of a day at one a second.
inline constexpr int kDaysCycles = 24 * 60 * 60;

}  // namespace hosts
