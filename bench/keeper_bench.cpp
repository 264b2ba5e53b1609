// Keeper's benchmarks. Every figure is measured next to a bare Win32 baseline in the same
// run and printed with the ratio of the two, because the machines they run on are shared
// and noisy. They print figures and judge nothing.
//
//   keeper_bench [--only start-up|capacity|cost|relaunch] [--starts N] [--runs N]
//                [--cap N] [--watchdogs N] [--seconds N] [--rounds N] [--cycles N]
//
// Runs in the test bed, with the stand-in target at D:\Hi\Zantrel1.exe. A measurement that
// starts threads runs in a child process of this program, so that its threads end with it:
//   keeper_bench capacity watchdog|bare CAP
//   keeper_bench cost watchdog|bare COUNT SECONDS
//   keeper_bench relaunch-host watchdog|bare
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/startup_phases.h"
#include "classlib/formstream/form_stream.h"
#include "classlib/thread.h"
#include "classlib/unique_handle.h"
#include "supervision/Unit2.h"
#include "supervision/target.h"
#include "tests/testbed/process_usage.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Settings {
  std::string only;  // one group of figures, or all when empty
  // Start-ups of each program. Many: a start takes 45 to 130 ms here at random, and the
  // bare program against itself came out between 0.91x and 1.01x by medians of 41 to 101.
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

struct CountOption {
  std::string_view name;
  int Settings::*field;
};

constexpr CountOption kCountOptions[] = {
    {"--starts", &Settings::starts},   {"--runs", &Settings::runs},
    {"--cap", &Settings::cap},         {"--watchdogs", &Settings::watchdogs},
    {"--seconds", &Settings::seconds}, {"--rounds", &Settings::rounds},
    {"--cycles", &Settings::cycles},
};

constexpr std::string_view kSections[] = {"start-up", "capacity", "cost", "relaunch"};

// What a measurement runs: Keeper's watchdog, or the bare loop it is compared with.
enum class Kind { kWatchdog = 0, kBare = 1 };

// Children hand their figures back through this file, one line of numbers.
constexpr char kResultFile[] = "D:\\Hi\\bench-result.txt";
// How often a wait looks again; small against every time it measures.
constexpr DWORD kPollMs = 2;
// Time for every new thread to make its first probe and settle into its pause.
constexpr DWORD kSettleMs = 1500;
// Wine goes on tearing a program down (its windows, its X resources) after its process
// has ended; a start that overlaps that measures it too, at several times its own
// length. The pause lets each start begin on a quiet system.
constexpr DWORD kQuietAfterExitMs = 300;

// ---- small helpers --------------------------------------------------------------------

int ParseCount(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value <= 0) {
    throw std::invalid_argument("not a positive count: '" + std::string(text) + "'");
  }
  return value;
}

Kind ParseKind(std::string_view text) {
  if (text == "watchdog") return Kind::kWatchdog;
  if (text == "bare") return Kind::kBare;
  throw std::invalid_argument("unknown kind '" + std::string(text) + "' (watchdog or bare)");
}

std::string KindName(Kind kind) { return kind == Kind::kWatchdog ? "watchdog" : "bare"; }

std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

std::string Ratio(double ours, double bare) {
  return bare > 0 ? Fixed(ours / bare, 2) + "x" : "n/a";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double Maximum(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

// Nearest rank: the smallest value that at least `fraction` of the values do not exceed.
double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

bool FileExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Top-level windows with exactly this title, visible or not, as FindWindowA sees them.
std::vector<HWND> TopLevelWindowsTitled(const char* title) {
  std::vector<HWND> windows;
  for (HWND window = ::FindWindowExA(nullptr, nullptr, nullptr, title); window != nullptr;
       window = ::FindWindowExA(nullptr, window, nullptr, title)) {
    windows.push_back(window);
  }
  return windows;
}

void PrintRow(const std::string& figure, const std::string& keeper, const std::string& bare,
              const std::string& ratio, const std::string& goal) {
  std::cout << "| " << figure << " | " << keeper << " | " << bare << " | " << ratio << " | " << goal
            << " |" << std::endl;
}

void Progress(const std::string& what) { std::cerr << "bench: " << what << std::endl; }

// ---- the two kinds of watched thread --------------------------------------------------

// The bare baseline: what a watchdog does, written straight against Win32.
DWORD WINAPI BareWatchdog(LPVOID) {
  for (;;) {
    if (::FindWindowA(nullptr, "D:\\Hi\\Zantrel1.exe") == nullptr) {
      ::ShellExecuteA(nullptr, "open", "Zantrel1", "exe", "D:\\Hi\\", SW_SHOW);
    }
    ::Sleep(1000);
  }
}

// Starts one thread of the kind; false when the system refused to create it. Bare threads
// take the stack reserve of the executable's header, as a watchdog does, and keep their
// handle open, as a watchdog's object does.
bool StartThread(Kind kind, std::vector<classlib::UniqueHandle>& bare_threads) {
  if (kind == Kind::kWatchdog) {
    // The watchdog owns itself. Asking it right away is safe: a running watchdog is never
    // deleted, and a refused one only by the next watchdog's construction.
    const auto* const watchdog = new TMyThread(false);
    return watchdog->Started();
  }
  classlib::UniqueHandle thread(::CreateThread(nullptr, 0, BareWatchdog, nullptr, 0, nullptr));
  if (!thread) return false;
  bare_threads.push_back(std::move(thread));
  return true;
}

// ---- child processes ------------------------------------------------------------------

// Ends a child measurement: writes its figures and ends the process with every thread it
// started, at once. Returning from main instead would first close the target's window,
// and the watchdogs would start the target before they ended.
[[noreturn]] void Finish(const std::vector<double>& figures) {
  {
    std::ofstream file(kResultFile, std::ios::trunc);
    for (const double figure : figures) file << std::setprecision(17) << figure << ' ';
    file << '\n';
  }
  ::ExitProcess(0);
}

// Ends a child measurement that could not be taken, in the same way as Finish.
[[noreturn]] void Fail(const char* why) {
  std::cerr << "keeper_bench: " << why << std::endl;
  ::ExitProcess(1);
}

// Runs this program in a child mode and returns the figures the child wrote.
std::vector<double> RunChild(const std::string& arguments, std::chrono::milliseconds timeout) {
  ::DeleteFileA(kResultFile);
  testbed::ChildProcess child(Quoted(testbed::ProgramPath()) + " " + arguments);
  const auto status = child.Wait(timeout);
  if (!status) throw std::runtime_error("'" + arguments + "' did not finish in time");
  std::ifstream file(kResultFile);
  std::vector<double> figures;
  double figure = 0;
  while (file >> figure) figures.push_back(figure);
  if (*status != 0 || figures.empty()) {
    throw std::runtime_error("'" + arguments + "' failed with status " + std::to_string(*status));
  }
  return figures;
}

std::string ChildArguments(std::string_view mode, Kind kind, const std::vector<int>& numbers) {
  std::string arguments = std::string(mode) + " " + KindName(kind);
  for (const int number : numbers) arguments += " " + std::to_string(number);
  return arguments;
}

// Creates threads until the system refuses one or the cap is reached, with the target's
// window present so that they only probe. Figures: count, refused (0/1), and the reserved
// and committed private bytes they added.
[[noreturn]] void CapacityChild(Kind kind, int cap) {
  const testbed::TargetWindow target_window;
  const testbed::AddressSpaceUse before = testbed::CurrentAddressSpaceUse();
  std::vector<classlib::UniqueHandle> bare_threads;
  int count = 0;
  bool refused = false;
  while (count < cap && !refused) {
    refused = !StartThread(kind, bare_threads);
    if (!refused) ++count;
  }
  ::Sleep(kSettleMs);
  const testbed::AddressSpaceUse after = testbed::CurrentAddressSpaceUse();
  const auto added = [](std::uint64_t after_bytes, std::uint64_t before_bytes) {
    return static_cast<double>(after_bytes) - static_cast<double>(before_bytes);
  };
  Finish({static_cast<double>(count), refused ? 1.0 : 0.0,
          added(after.reserved_bytes, before.reserved_bytes),
          added(after.committed_private_bytes, before.committed_private_bytes)});
}

std::int64_t ProcessCpu100ns() {
  FILETIME creation{}, exit{}, kernel{}, user{};
  ::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user);
  const auto ticks = [](const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
  };
  return ticks(kernel) + ticks(user);
}

// Runs `count` threads with the target's window present for `seconds`. Figures: the
// process's CPU time in microseconds and the wall time in milliseconds of the interval.
[[noreturn]] void CostChild(Kind kind, int count, int seconds) {
  const testbed::TargetWindow target_window;
  std::vector<classlib::UniqueHandle> bare_threads;
  for (int i = 0; i < count; ++i) {
    if (!StartThread(kind, bare_threads)) Fail("the system refused a thread");
  }
  ::Sleep(kSettleMs);
  const std::int64_t cpu_before = ProcessCpu100ns();
  const Clock::time_point start = Clock::now();
  ::Sleep(static_cast<DWORD>(seconds) * 1000);
  const double wall_ms = MsSince(start);
  Finish({static_cast<double>(ProcessCpu100ns() - cpu_before) / 10, wall_ms});
}

// One watched thread, until the parent ends this process.
[[noreturn]] void RelaunchHostChild(Kind kind) {
  std::vector<classlib::UniqueHandle> bare_threads;
  if (!StartThread(kind, bare_threads)) Fail("the system refused the thread");
  for (;;) ::Sleep(INFINITE);
}

// ---- start-up -------------------------------------------------------------------------

using UniqueModule = classlib::UniqueResource<HMODULE, ::FreeLibrary>;

// QueryPerformanceCounter: the clock the phase builds note their phases on.
LONGLONG Ticks() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return now.QuadPart;
}

double TicksToMs(LONGLONG ticks) {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks) * 1000 / static_cast<double>(frequency.QuadPart);
}

HWND VisibleForm1Of(DWORD process_id) {
  for (const HWND window : TopLevelWindowsTitled("Form1")) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == process_id && ::IsWindowVisible(window)) return window;
  }
  return nullptr;
}

// One start of a program, in milliseconds after CreateProcess was called.
struct StartUp {
  double created_ms = 0;  // CreateProcess returned
  double visible_ms = 0;  // a top-level window captioned "Form1" became visible
  // What a phase build noted (bench/startup_phases.h), in its order; empty for others.
  std::vector<double> phase_ms;
};

// The phases a phase build left behind, in milliseconds after `start`.
std::vector<double> ReadPhases(LONGLONG start) {
  std::ifstream file(kStartupPhaseFile);
  std::vector<double> ms;
  LONGLONG ticks = 0;
  while (file >> ticks) ms.push_back(TicksToMs(ticks - start));
  if (!ms.empty() && ms.size() != kStartupPhaseCount) {
    throw std::runtime_error(std::string(kStartupPhaseFile) + " holds " +
                             std::to_string(ms.size()) + " phases, not " +
                             std::to_string(kStartupPhaseCount));
  }
  return ms;
}

// Starts the program, waits for its Form1 to be visible, then closes it.
StartUp StartUpOf(const std::string& program) {
  ::DeleteFileA(kStartupPhaseFile);
  StartUp result;
  const LONGLONG start = Ticks();
  testbed::ChildProcess process(Quoted(program));
  result.created_ms = TicksToMs(Ticks() - start);
  const DWORD process_id = ::GetProcessId(process.Handle());
  HWND form = nullptr;
  while ((form = VisibleForm1Of(process_id)) == nullptr) {
    if (process.Wait(0ms)) throw std::runtime_error(program + " ended before it showed Form1");
    if (TicksToMs(Ticks() - start) > 30000) {
      throw std::runtime_error(program + " showed no Form1 in 30 s");
    }
    ::Sleep(kPollMs);
  }
  result.visible_ms = TicksToMs(Ticks() - start);
  ::PostMessageA(form, WM_CLOSE, 0, 0);
  if (!process.Wait(10s)) throw std::runtime_error(program + " did not end within 10 s");
  result.phase_ms = ReadPhases(start);
  ::Sleep(kQuietAfterExitMs);
  return result;
}

// Starts each program once unmeasured, when the first start reads it and its DLLs from
// disk, then `runs` times, the two taking turns at going first so that neither always
// follows the other's exit. Each start begins on a quiet system (kQuietAfterExitMs).
std::pair<std::vector<StartUp>, std::vector<StartUp>> AlternateStartUps(const std::string& keeper,
                                                                        const std::string& bare,
                                                                        int runs) {
  StartUpOf(keeper);
  StartUpOf(bare);
  std::vector<StartUp> keeper_starts, bare_starts;
  for (int run = 0; run < runs; ++run) {
    if (run % 2 == 1) bare_starts.push_back(StartUpOf(bare));
    keeper_starts.push_back(StartUpOf(keeper));
    if (run % 2 == 0) bare_starts.push_back(StartUpOf(bare));
  }
  return {std::move(keeper_starts), std::move(bare_starts)};
}

template <class Pick>
std::vector<double> Each(const std::vector<StartUp>& starts, Pick pick) {
  std::vector<double> values;
  values.reserve(starts.size());
  for (const StartUp& start : starts) values.push_back(pick(start));
  return values;
}

// How long reading Keeper's form stream takes, warm, in this process: the one phase of
// Keeper's start that no window hook sees. Median of 200.
double FormStreamReadMs(const std::string& keeper) {
  const UniqueModule module(::LoadLibraryExA(keeper.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  const HRSRC found =
      module ? ::FindResourceA(module.get(), "TFORM1", MAKEINTRESOURCEA(10)) : nullptr;
  const HGLOBAL loaded = found != nullptr ? ::LoadResource(module.get(), found) : nullptr;
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) throw std::runtime_error("no TFORM1 resource in " + keeper);
  const std::span<const std::uint8_t> stream(static_cast<const std::uint8_t*>(data),
                                             ::SizeofResource(module.get(), found));
  std::vector<double> ms;
  for (int i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    static_cast<void>(classlib::formstream::ReadStream(stream));
    ms.push_back(MsSince(start));
  }
  return Median(ms);
}

void BenchStartUp(const Settings& settings) {
  const std::string directory = testbed::ProgramDirectory();
  const std::string keeper = directory + "..\\app\\Keeper.exe";
  if (!FileExists(keeper)) {
    PrintRow("start-up", "Keeper.exe not built", "", "", "");
    return;
  }
  const std::string runs = std::to_string(settings.starts);
  const auto visible = [](const StartUp& start) { return start.visible_ms; };
  // The minimum beside the median: on a busy machine it is the start least disturbed.
  const auto figure = [](const std::vector<double>& ms) {
    return Fixed(Median(ms), 0) + " ms (min " + Fixed(Minimum(ms), 0) + ")";
  };
  const auto row = [&](const std::string& name, const std::string& first, const std::string& second,
                       const std::string& goal) {
    const auto [first_starts, second_starts] = AlternateStartUps(first, second, settings.starts);
    const std::vector<double> first_ms = Each(first_starts, visible);
    const std::vector<double> second_ms = Each(second_starts, visible);
    PrintRow(name + ", median of " + runs, figure(first_ms), figure(second_ms),
             Ratio(Median(first_ms), Median(second_ms)) + " (min " +
                 Ratio(Minimum(first_ms), Minimum(second_ms)) + ")",
             goal);
  };
  const std::string bare = directory + "bare_form.exe";
  row("start-up to Form1 visible", keeper, bare, "within 1.05x");
  // How far the ratio moves by chance: the bare program against itself.
  row("start-up to Form1 visible, the bare program in both columns", bare, bare, "reference");

  // The same starts by the phase builds, each phase as a median over the runs.
  const auto phase_starts = AlternateStartUps(directory + "keeper_phases.exe",
                                              directory + "bare_form_phases.exe", settings.starts);
  // Each row: the median time at which the phase was reached, and in brackets the median
  // time it took since the one before, taken start by start, which a busy machine blurs
  // less; the ratio column compares the latter.
  constexpr const char* kPhaseNames[kStartupPhaseCount + 1] = {
      "process created",
      "WinMain entered",
      "main window creation begins",
      "first button creation begins",
      "main window shown",
      "first paint asked for",
      "message loop running",
  };
  const auto timeline = [](const StartUp& start) {
    if (start.phase_ms.size() != kStartupPhaseCount) {
      throw std::runtime_error("a phase build noted no phases");
    }
    std::vector<double> ms{start.created_ms};
    ms.insert(ms.end(), start.phase_ms.begin(), start.phase_ms.end());
    return ms;
  };
  const auto phase_figures = [&](const std::vector<StartUp>& starts, std::size_t phase) {
    const double at = Median(Each(starts, [&](const StartUp& s) { return timeline(s)[phase]; }));
    const double step = Median(Each(starts, [&](const StartUp& s) {
      const std::vector<double> ms = timeline(s);
      return phase == 0 ? ms[0] : ms[phase] - ms[phase - 1];
    }));
    return std::pair{at, step};
  };
  for (std::size_t phase = 0; phase <= kStartupPhaseCount; ++phase) {
    const auto [ours_at, ours_step] = phase_figures(phase_starts.first, phase);
    const auto [theirs_at, theirs_step] = phase_figures(phase_starts.second, phase);
    PrintRow("start-up phase build, " + std::string(kPhaseNames[phase]) +
                 ", median ms after CreateProcess (since the phase before) of " + runs,
             Fixed(ours_at, 1) + " (" + Fixed(ours_step, 1) + ")",
             Fixed(theirs_at, 1) + " (" + Fixed(theirs_step, 1) + ")",
             (ours_step >= theirs_step ? "+" : "") + Fixed(ours_step - theirs_step, 1) + " ms",
             "-");
  }
  PrintRow(
      "start-up phase build, Form1 visible to the bench, median ms after CreateProcess of " + runs,
      Fixed(Median(Each(phase_starts.first, visible)), 1),
      Fixed(Median(Each(phase_starts.second, visible)), 1), "-", "-");
  PrintRow("reading the form stream (in the bench, warm), median of 200",
           Fixed(FormStreamReadMs(keeper), 3) + " ms", "-", "-", "reference");
}

// ---- watchdog capacity and cost -------------------------------------------------------

std::string CountText(const std::vector<double>& capacity) {
  return Fixed(capacity[0], 0) + (capacity[1] != 0 ? " (refused)" : " (reached the cap)");
}

// What bounds the thread count: the address space and each thread's stack reserve, which
// the executable's header names (the child processes are this executable).
std::string AddressSpaceText() {
  const auto* const base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleA(nullptr));
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const bool large = (nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0;
  return std::to_string(sizeof(void*) * 8) + "-bit" + (large ? ", large-address-aware" : "") +
         ", " + std::to_string(nt->OptionalHeader.SizeOfStackReserve / 1024) + " KiB stack reserve";
}

void BenchCapacity(const Settings& settings) {
  const auto watchdog = RunChild(ChildArguments("capacity", Kind::kWatchdog, {settings.cap}), 300s);
  const auto bare = RunChild(ChildArguments("capacity", Kind::kBare, {settings.cap}), 300s);
  if (watchdog.size() < 4 || bare.size() < 4) throw std::runtime_error("short capacity figures");
  PrintRow("threads one process holds (" + AddressSpaceText() + "; cap " +
               std::to_string(settings.cap) + ")",
           CountText(watchdog), CountText(bare), Ratio(watchdog[0], bare[0]), "1.0x");
  const auto per_thread_kib = [](const std::vector<double>& figures, std::size_t index) {
    return figures[index] / figures[0] / 1024;
  };
  const auto print_per_thread = [&](const std::string& figure, std::size_t index) {
    const double ours = per_thread_kib(watchdog, index);
    const double theirs = per_thread_kib(bare, index);
    PrintRow(figure, Fixed(ours, 1) + " KiB", Fixed(theirs, 1) + " KiB", Ratio(ours, theirs),
             "1.0x");
  };
  print_per_thread("reserved address space per thread", 2);
  print_per_thread("committed memory per thread (committed private regions)", 3);
}

void BenchCost(const Settings& settings) {
  const std::vector<int> numbers = {settings.watchdogs, settings.seconds};
  const auto timeout = std::chrono::seconds(settings.seconds + 120);
  // Per kind: CPU microseconds and thread cycles, summed over the rounds. The kinds take
  // turns so that a busy spell of the machine falls on both.
  double cpu_us[2] = {}, cycles[2] = {};
  for (int round = 0; round < settings.rounds; ++round) {
    for (const Kind kind : {Kind::kWatchdog, Kind::kBare}) {
      const auto figures = RunChild(ChildArguments("cost", kind, numbers), timeout);
      const auto k = static_cast<std::size_t>(kind);
      cpu_us[k] += figures[0];
      // A cycle is one pause plus one probe.
      cycles[k] += settings.watchdogs * figures[1] / TMyThread::kCycleMs;
    }
  }
  const double ours = cpu_us[0] / cycles[0];
  const double theirs = cpu_us[1] / cycles[1];
  PrintRow("CPU per thread per cycle, window present (" + std::to_string(settings.rounds) + " x " +
               std::to_string(settings.watchdogs) + " threads x " +
               std::to_string(settings.seconds) + " s)",
           Fixed(ours, 1) + " us", Fixed(theirs, 1) + " us", Ratio(ours, theirs), "within 1.1x");
}

// ---- relaunch latency -----------------------------------------------------------------

// Waits for a target window and closes any further ones, which come from a second start
// of the target when its window showed later than the next probe.
HWND SoleTargetWindow() {
  const Clock::time_point start = Clock::now();
  for (;;) {
    const std::vector<HWND> windows = TopLevelWindowsTitled(testbed::kTargetTitle);
    if (windows.size() == 1) return windows.front();
    for (std::size_t i = 1; i < windows.size(); ++i) ::PostMessageA(windows[i], WM_CLOSE, 0, 0);
    if (MsSince(start) > 30000) throw std::runtime_error("the target showed no window in 30 s");
    ::Sleep(kPollMs);
  }
}

// The first start of the target at or after `since_ms`, in milliseconds after it.
std::optional<double> NextStartAfter(std::int64_t since_ms, std::chrono::milliseconds timeout) {
  const Clock::time_point start = Clock::now();
  do {
    const auto launches = testbed::ReadLaunches();
    const auto next = std::find_if(launches.begin(), launches.end(),
                                   [&](const testbed::Launch& l) { return l.time_ms >= since_ms; });
    if (next != launches.end()) return static_cast<double>(next->time_ms - since_ms);
    ::Sleep(kPollMs);
  } while (Clock::now() - start < timeout);
  return std::nullopt;
}

struct Latencies {
  std::vector<double> gone_ms;      // WM_CLOSE posted to the target's window gone
  std::vector<double> measured_ms;  // the window gone to the target's next start
  int missed = 0;                   // closes that no start followed in time
};

// Closes the target's window, waits until it is destroyed and returns the time it was
// last seen, in NowMs.
std::int64_t CloseTargetWindow(HWND window) {
  ::PostMessageA(window, WM_CLOSE, 0, 0);
  const Clock::time_point start = Clock::now();
  std::int64_t seen_ms = testbed::NowMs();
  while (::IsWindow(window)) {
    if (MsSince(start) > 30000) throw std::runtime_error("the target's window stayed 30 s");
    seen_ms = testbed::NowMs();
    ::Sleep(1);
  }
  return seen_ms;
}

// The moments of the cycle at which the relaunch measurement closes the window: `count`
// points evenly spaced over one cycle. Evenly spaced rather than drawn at random: thirty
// random points leave the median wait for the next probe a hundred milliseconds either
// side of half a cycle, which would swamp what is compared.
std::vector<std::int64_t> ClosingPhasesMs(std::int64_t count) {
  constexpr auto kCycleMs = static_cast<std::int64_t>(TMyThread::kCycleMs);
  std::vector<std::int64_t> phases;
  for (std::int64_t i = 0; i < count; ++i) phases.push_back((2 * i + 1) * kCycleMs / (2 * count));
  return phases;
}

// Closes the target's window again and again, at moments spread evenly over the watched
// thread's cycle, and takes the time from the window's end to the target's next start.
// That is what the thread answers to: the stand-in takes its own time to go after the
// close, and while its window is there a probe rightly finds it. The moments are counted
// from the target's recorded start, which follows the probe that made it by a shell start.
void MeasureRelaunches(Kind kind, const std::vector<std::int64_t>& phases, Latencies& latencies) {
  constexpr auto kCycleMs = static_cast<std::int64_t>(TMyThread::kCycleMs);
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
  testbed::SetStandInMode(testbed::StandInMode::kWindow);
  {
    const testbed::ChildProcess host(Quoted(testbed::ProgramPath()) + " " +
                                     ChildArguments("relaunch-host", kind, {}));
    // The host's first start of the target is not a moment to count from: the host is
    // still starting itself and the shell is new to it, and relaunches counted from that
    // start came up to 60 ms off the rest. So the first window is closed unmeasured.
    if (!NextStartAfter(CloseTargetWindow(SoleTargetWindow()), 5s)) {
      throw std::runtime_error("the host did not start the target again within 5 s");
    }
    for (const std::int64_t phase_ms : phases) {
      SoleTargetWindow();
      // Longer than a cycle: a second start the thread made before the window showed
      // has shown its own window by now.
      const auto launches = testbed::ReadLaunches();
      if (launches.empty()) throw std::runtime_error("a target window without a recorded start");
      const std::int64_t close_at_ms = launches.back().time_ms + kCycleMs + phase_ms;
      const std::int64_t now_ms = testbed::NowMs();
      if (close_at_ms > now_ms) ::Sleep(static_cast<DWORD>(close_at_ms - now_ms));
      const HWND window = SoleTargetWindow();
      const std::int64_t closed_ms = testbed::NowMs();
      const std::int64_t gone_ms = CloseTargetWindow(window);
      latencies.gone_ms.push_back(static_cast<double>(gone_ms - closed_ms));
      if (const auto latency = NextStartAfter(gone_ms, 5s)) {
        latencies.measured_ms.push_back(*latency);
      } else {
        ++latencies.missed;
      }
    }
  }
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
}

// The relaunches of both kinds, in rounds taken watchdog, bare, bare, watchdog, watchdog,
// bare, bare, watchdog, so that a machine getting busier or quieter weighs on both alike.
// Each kind's rounds together close at every moment of ClosingPhasesMs once; each round
// takes every fourth moment, in a shuffled order, so that no busy spell falls on one part
// of the cycle.
std::pair<Latencies, Latencies> RelaunchLatencies(int cycles) {
  constexpr std::size_t kGroups = 4;
  const std::vector<std::int64_t> phases = ClosingPhasesMs(cycles);
  std::vector<std::vector<std::int64_t>> groups(kGroups);
  for (std::size_t i = 0; i < phases.size(); ++i) groups[i % kGroups].push_back(phases[i]);
  std::minstd_rand generator(20240501);
  Latencies watchdog, bare;
  for (std::size_t group = 0; group < kGroups; ++group) {
    std::shuffle(groups[group].begin(), groups[group].end(), generator);
    const bool watchdog_first = group % 2 == 0;
    MeasureRelaunches(watchdog_first ? Kind::kWatchdog : Kind::kBare, groups[group],
                      watchdog_first ? watchdog : bare);
    MeasureRelaunches(watchdog_first ? Kind::kBare : Kind::kWatchdog, groups[group],
                      watchdog_first ? bare : watchdog);
  }
  return {std::move(watchdog), std::move(bare)};
}

std::string DistributionText(const Latencies& latencies) {
  const auto& ms = latencies.measured_ms;
  if (ms.empty()) return "no start followed";
  std::string text = Fixed(Minimum(ms), 0) + " / " + Fixed(Median(ms), 0) + " / " +
                     Fixed(Percentile(ms, 0.9), 0) + " / " + Fixed(Maximum(ms), 0) + " ms";
  if (latencies.missed > 0) text += " (" + std::to_string(latencies.missed) + " missed)";
  return text;
}

// How long FindWindowA takes with the target's window absent, when it looks at every
// top-level window.
double ProbeMs() {
  constexpr int kProbes = 200;
  std::vector<double> ms;
  for (int i = 0; i < kProbes; ++i) {
    const Clock::time_point start = Clock::now();
    static_cast<void>(supervision::ProbeTarget());
    ms.push_back(MsSince(start));
  }
  return Median(ms);
}

// From the shell call that starts the target to the target's first line of its own, as
// the median relaunch makes it: half a cycle after the target's window went. Taken at
// once instead, it overlaps Wine tearing the old process down: 89 to 93 ms in three runs,
// against 44 ms half a cycle after the window went.
std::vector<double> ShellStartsMs(int runs) {
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
  testbed::SetStandInMode(testbed::StandInMode::kWindow);
  supervision::LaunchTarget();
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    CloseTargetWindow(SoleTargetWindow());
    ::Sleep(TMyThread::kCycleMs / 2);
    const std::int64_t called_ms = testbed::NowMs();
    supervision::LaunchTarget();
    const auto latency = NextStartAfter(called_ms, 10s);
    if (!latency) throw std::runtime_error("the target did not start within 10 s");
    ms.push_back(*latency);
  }
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
  return ms;
}

void BenchRelaunch(const Settings& settings) {
  const double probe_ms = ProbeMs();
  PrintRow("probe (FindWindowA, window absent), median of 200", Fixed(probe_ms, 3) + " ms", "-",
           "-", "reference");
  // The shell starts are taken before and after the relaunches, so that a busy spell of
  // the machine weighs on the floor as on the figures.
  std::vector<double> shell_ms = ShellStartsMs((settings.runs + 1) / 2);
  const auto [watchdog, bare] = RelaunchLatencies(settings.cycles);
  const std::vector<double> later_shell_ms = ShellStartsMs(settings.runs / 2);
  shell_ms.insert(shell_ms.end(), later_shell_ms.begin(), later_shell_ms.end());
  const double shell_start_ms = Median(shell_ms);
  PrintRow(
      "shell start to the target's first line, half a cycle after its window went, median of " +
          std::to_string(shell_ms.size()),
      Fixed(shell_start_ms, 0) + " ms", "-", "-", "reference");
  const bool both = !watchdog.measured_ms.empty() && !bare.measured_ms.empty();
  const std::string cycles = std::to_string(settings.cycles);
  PrintRow("WM_CLOSE to the target's window gone, median of " + cycles,
           Fixed(Median(watchdog.gone_ms), 0) + " ms", Fixed(Median(bare.gone_ms), 0) + " ms", "-",
           "reference");
  PrintRow(
      "window gone to next start, min / median / p90 / max of " + cycles,
      DistributionText(watchdog), DistributionText(bare),
      both ? Ratio(Median(watchdog.measured_ms), Median(bare.measured_ms)) + " (median)" : "n/a",
      "median near the floor; max <= 1050 ms + probe + shell start");
  // A window that goes at a random moment of the cycle waits half a cycle on average for
  // the next probe, which then starts the target.
  const double floor_ms = TMyThread::kCycleMs / 2.0 + probe_ms + shell_start_ms;
  PrintRow("window gone to next start, floor: half a cycle + probe + shell start",
           Fixed(floor_ms, 0) + " ms", Fixed(floor_ms, 0) + " ms", "-", "reference");
}

// ---- main -----------------------------------------------------------------------------

// Runs one group of figures; a group that fails says why in its row and the rest go on.
void Section(const Settings& settings, const std::string& name,
             const std::function<void(const Settings&)>& body) {
  if (!settings.only.empty() && settings.only != name) return;
  Progress(name);
  try {
    body(settings);
  } catch (const std::exception& error) {
    PrintRow(name, std::string("failed: ") + error.what(), "", "", "");
  }
}

Settings ParseSettings(const std::vector<std::string_view>& arguments) {
  Settings settings;
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string option(arguments[i]);
    if (i + 1 >= arguments.size()) throw std::invalid_argument("option without a value: " + option);
    const std::string_view value = arguments[i + 1];
    if (option == "--only") {
      if (std::find(std::begin(kSections), std::end(kSections), value) == std::end(kSections)) {
        throw std::invalid_argument("unknown group of figures: " + std::string(value));
      }
      settings.only = value;
      continue;
    }
    const auto* const count = std::find_if(std::begin(kCountOptions), std::end(kCountOptions),
                                           [&](const CountOption& o) { return o.name == option; });
    if (count == std::end(kCountOptions)) throw std::invalid_argument("unknown option: " + option);
    settings.*(count->field) = ParseCount(value);
  }
  return settings;
}

int Run(const std::vector<std::string_view>& arguments) {
  const auto has = [&](std::string_view mode, std::size_t count) {
    return !arguments.empty() && arguments[0] == mode && arguments.size() == count;
  };
  if (has("capacity", 3)) CapacityChild(ParseKind(arguments[1]), ParseCount(arguments[2]));
  if (has("cost", 4)) {
    CostChild(ParseKind(arguments[1]), ParseCount(arguments[2]), ParseCount(arguments[3]));
  }
  if (has("relaunch-host", 2)) RelaunchHostChild(ParseKind(arguments[1]));

  const Settings settings = ParseSettings(arguments);
  PrintRow("figure", "Keeper", "bare Win32", "ratio", "goal");
  PrintRow("---", "---", "---", "---", "---");
  Section(settings, "start-up", BenchStartUp);
  Section(settings, "capacity", BenchCapacity);
  Section(settings, "cost", BenchCost);
  Section(settings, "relaunch", BenchRelaunch);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "keeper_bench: " << error.what() << '\n';
    return 2;
  }
}
