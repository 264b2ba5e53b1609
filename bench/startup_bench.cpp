#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/startup_phases.h"
#include "classlib/formstream/form_stream.h"
#include "tests/testbed/form1_design.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/resources.h"
#include "tests/testbed/statistics.h"
#include "tests/testbed/window_lookup.h"

namespace bench {

using namespace std::chrono_literals;

namespace {

// Wine goes on tearing a program down (its windows, its X resources) after its process
// has ended; a start that overlaps that measures it too, at several times its own
// length. The pause lets each start begin on a quiet system.
constexpr DWORD kQuietAfterExitMs = 300;

bool FileExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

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
  while ((form = testbed::VisibleWindowTitled(process_id, testbed::kForm1Caption)) == nullptr) {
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
// disk, then `runs` times each, round by round, every round beginning with the next
// program so that none always follows the same one's exit. Each start begins on a quiet
// system (kQuietAfterExitMs). The starts of each program, in the order of `programs`.
std::vector<std::vector<StartUp>> AlternateStartUps(const std::vector<std::string>& programs,
                                                    int runs) {
  for (const std::string& program : programs) StartUpOf(program);
  std::vector<std::vector<StartUp>> starts(programs.size());
  for (std::size_t run = 0; run < static_cast<std::size_t>(runs); ++run) {
    for (std::size_t turn = 0; turn < programs.size(); ++turn) {
      const std::size_t i = (run + turn) % programs.size();
      starts[i].push_back(StartUpOf(programs[i]));
    }
  }
  return starts;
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
  const std::vector<std::uint8_t> stream = testbed::ReadRcData(keeper, testbed::kForm1Resource);
  std::vector<double> ms;
  for (int i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    static_cast<void>(classlib::formstream::ReadStream(stream));
    ms.push_back(MsSince(start));
  }
  return testbed::Median(ms);
}

double VisibleMs(const StartUp& start) { return start.visible_ms; }

// A row's figure: the median, and the minimum beside it, which on a busy machine is the
// start least disturbed.
std::string MedianAndMinimum(const std::vector<double>& ms) {
  return Fixed(testbed::Median(ms), 0) + " ms (min " + Fixed(Minimum(ms), 0) + ")";
}

// One row of start-up to Form1 visible: the first program's starts against the second's.
void PrintVisibleRow(const std::string& name, const std::vector<StartUp>& first,
                     const std::vector<StartUp>& second, const std::string& goal) {
  const std::vector<double> first_ms = Each(first, VisibleMs);
  const std::vector<double> second_ms = Each(second, VisibleMs);
  PrintRow(name + ", median of " + std::to_string(first.size()), MedianAndMinimum(first_ms),
           MedianAndMinimum(second_ms),
           Ratio(testbed::Median(first_ms), testbed::Median(second_ms)) + " (min " +
               Ratio(Minimum(first_ms), Minimum(second_ms)) + ")",
           goal);
}

// Keeper against the bare program with Keeper's manifest and without one, so that what
// the manifest costs (Common Controls 6, awareness of the display's scale) shows apart
// from what Keeper's own code costs; the bare program twice, to show how far a ratio
// moves by chance; and any other builds of Keeper named.
void PrintVisibleRows(const Settings& settings, const std::string& keeper,
                      const std::string& directory) {
  std::vector<std::string> programs = {keeper, directory + "bare_form.exe",
                                       directory + "bare_form_plain.exe",
                                       directory + "bare_form.exe"};
  programs.insert(programs.end(), settings.also_keepers.begin(), settings.also_keepers.end());
  const auto starts = AlternateStartUps(programs, settings.starts);
  const std::vector<StartUp>& keeper_starts = starts[0];
  const std::vector<StartUp>& bare_starts = starts[1];
  const std::vector<StartUp>& plain_starts = starts[2];
  const std::vector<StartUp>& bare_again_starts = starts[3];
  PrintVisibleRow("start-up to Form1 visible, against the bare program with Keeper's manifest",
                  keeper_starts, bare_starts, "within 1.05x");
  PrintVisibleRow("start-up to Form1 visible, against the bare program without a manifest",
                  keeper_starts, plain_starts, "reference");
  PrintVisibleRow(
      "start-up to Form1 visible, the manifest's own cost: the bare program with Keeper's "
      "manifest (first column) against without",
      bare_starts, plain_starts, "reference");
  PrintVisibleRow(
      "start-up to Form1 visible, the bare program with Keeper's manifest in both columns",
      bare_again_starts, bare_starts, "reference");
  for (std::size_t i = 0; i < settings.also_keepers.size(); ++i) {
    PrintVisibleRow("start-up to Form1 visible, " + settings.also_keepers[i] +
                        " (first column) against the bare program with Keeper's manifest",
                    starts[4 + i], bare_starts, "reference");
  }
}

constexpr const char* kPhaseNames[kStartupPhaseCount + 1] = {
    "process created",
    "WinMain entered",
    "main window creation begins",
    "first button creation begins",
    "main window shown",
    "first paint asked for",
    "message loop running",
};

// A phase build's start: when the process was created, then each phase it noted.
std::vector<double> Timeline(const StartUp& start) {
  if (start.phase_ms.size() != kStartupPhaseCount) {
    throw std::runtime_error("a phase build noted no phases");
  }
  std::vector<double> ms{start.created_ms};
  ms.insert(ms.end(), start.phase_ms.begin(), start.phase_ms.end());
  return ms;
}

// The median time at which the phase was reached, and the median time it took since the
// one before, taken start by start, which a busy machine blurs less.
std::pair<double, double> PhaseFigures(const std::vector<StartUp>& starts, std::size_t phase) {
  const double at =
      testbed::Median(Each(starts, [&](const StartUp& s) { return Timeline(s)[phase]; }));
  const double step = testbed::Median(Each(starts, [&](const StartUp& s) {
    const std::vector<double> ms = Timeline(s);
    return phase == 0 ? ms[0] : ms[phase] - ms[phase - 1];
  }));
  return {at, step};
}

// A row for each phase, the first program's starts against the second's: in each column
// when the phase was reached and, in brackets, how long it took; the ratio column
// compares the latter.
void PrintPhaseRows(const std::string& which, const std::vector<StartUp>& first,
                    const std::vector<StartUp>& second) {
  const std::string runs = std::to_string(first.size());
  for (std::size_t phase = 0; phase <= kStartupPhaseCount; ++phase) {
    const auto [first_at, first_step] = PhaseFigures(first, phase);
    const auto [second_at, second_step] = PhaseFigures(second, phase);
    std::string label = "start-up phase build, " + which + ", " + kPhaseNames[phase];
    label += ", median ms after CreateProcess (since the phase before) of " + runs;
    PrintRow(label, Fixed(first_at, 1) + " (" + Fixed(first_step, 1) + ")",
             Fixed(second_at, 1) + " (" + Fixed(second_step, 1) + ")",
             (first_step >= second_step ? "+" : "") + Fixed(first_step - second_step, 1) + " ms",
             "-");
  }
  PrintRow("start-up phase build, " + which +
               ", Form1 visible to the bench, median ms after CreateProcess of " + runs,
           Fixed(testbed::Median(Each(first, VisibleMs)), 1),
           Fixed(testbed::Median(Each(second, VisibleMs)), 1), "-", "-");
}

// The same starts by the phase builds, each phase as a median over the runs.
void PrintPhaseBuildRows(const Settings& settings, const std::string& directory) {
  const auto starts =
      AlternateStartUps({directory + "keeper_phases.exe", directory + "bare_form_phases.exe",
                         directory + "bare_form_plain_phases.exe"},
                        settings.starts);
  PrintPhaseRows("Keeper against the bare program with Keeper's manifest", starts[0], starts[1]);
  PrintPhaseRows("the bare program with Keeper's manifest (first column) against without",
                 starts[1], starts[2]);
}

}  // namespace

void BenchStartUp(const Settings& settings) {
  const std::string directory = testbed::ProgramDirectory();
  const std::string keeper = directory + "..\\app\\Keeper.exe";
  if (!FileExists(keeper)) {
    PrintRow("start-up", "Keeper.exe not built", "", "", "");
    return;
  }
  PrintVisibleRows(settings, keeper, directory);
  PrintPhaseBuildRows(settings, directory);
  PrintRow("reading the form stream (in the bench, warm), median of 200",
           Fixed(FormStreamReadMs(keeper), 3) + " ms", "-", "-", "reference");
}

}  // namespace bench
