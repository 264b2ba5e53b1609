#pragma once

// What Keeper's benchmarks share: their settings, the printing of rows, small helpers, the
// two kinds of watched thread and the running of child processes.

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/unique_handle.h"

namespace bench {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::string only;  // one group of figures, or all when empty
  // Other builds of Keeper.exe (Windows paths), measured beside this tree's in the same
  // run, taking turns with it.
  std::vector<std::string> also_keepers;
  // Start-ups of each program. Many: one start's time varies about threefold at random,
  // and medians of a hundred or fewer leave the bare program up to 10 % off itself.
  int starts = 301;
  int runs = 61;   // shell starts of the target
  int cap = 3000;  // most threads one capacity measurement creates
  // The cost measurement: Wine counts CPU time in 10 ms ticks, and a probe takes tens of
  // microseconds, so it needs thousands of probes per process to say anything.
  int watchdogs = 200;  // threads in each process
  int seconds = 10;     // length of each process's measurement
  int rounds = 3;       // processes of each kind, taken in turns
  // Relaunches of each kind. Their moments step through the cycle, so the median rests on
  // the few relaunches nearest the middle and on how many fall past the cycle's end: the
  // more there are, the closer two medians of the same code come (bench/RESULTS.md).
  int cycles = 200;
};

// What a measurement runs: Keeper's watchdog, or the bare loop it is compared with.
enum class Kind { kWatchdog = 0, kBare = 1 };

// How often a wait looks again; small against every time it measures.
inline constexpr DWORD kPollMs = 2;

std::string Fixed(double value, int decimals);
std::string Ratio(double ours, double bare);
double Minimum(const std::vector<double>& values);
double MsSince(Clock::time_point start);
std::string Quoted(const std::string& path);

void PrintRow(const std::string& figure, const std::string& keeper, const std::string& bare,
              const std::string& ratio, const std::string& goal);

// Starts one thread of the kind; false when the system refused to create it. Bare threads
// take the stack reserve of the executable's header, as a watchdog does, and keep their
// handle open, as a watchdog's object does. A watchdog is never touched after its
// construction.
bool StartThread(Kind kind, std::vector<classlib::UniqueHandle>& bare_threads);

// Ends a child measurement: writes its figures and ends the process with every thread it
// started, at once. Returning from main instead would first close the target's window,
// and the watchdogs would start the target before they ended.
[[noreturn]] void Finish(const std::vector<double>& figures);

// Ends a child measurement that could not be taken, in the same way as Finish.
[[noreturn]] void Fail(const char* why);

// Runs this program in a child mode and returns the figures the child wrote.
std::vector<double> RunChild(const std::string& arguments, std::chrono::milliseconds timeout);

std::string ChildArguments(std::string_view mode, Kind kind, const std::vector<int>& numbers);

}  // namespace bench
