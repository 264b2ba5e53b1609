#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "bench/linux_processes.h"
#include "classlib/unique_handle.h"
#include "supervision/Unit2.h"
#include "tests/testbed/form1_design.h"
#include "tests/testbed/input.h"
#include "tests/testbed/process_usage.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_window.h"

namespace bench {

using namespace std::chrono_literals;

namespace {

// Time for every new thread to make its first probe and settle into its pause.
constexpr DWORD kSettleMs = 1500;

std::int64_t ProcessCpu100ns() {
  FILETIME creation{}, exit{}, kernel{}, user{};
  ::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user);
  const auto ticks = [](const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
  };
  return ticks(kernel) + ticks(user);
}

std::string CountText(const std::vector<double>& capacity) {
  return Fixed(capacity[0], 0) + (capacity[1] != 0 ? " (refused)" : " (reached the cap)");
}

// What bounds the thread count: the address space and each thread's stack reserve, which
// the executable's header names (the child processes are this executable).
std::string AddressSpaceText() {
  const IMAGE_NT_HEADERS& headers = testbed::ProgramHeaders();
  const bool large = (headers.FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0;
  return std::to_string(sizeof(void*) * 8) + "-bit" + (large ? ", large-address-aware" : "") +
         ", " + std::to_string(headers.OptionalHeader.SizeOfStackReserve / 1024) +
         " KiB stack reserve";
}

// The path without the folders ".." steps out of.
std::string FullPath(const std::string& path) {
  std::array<char, MAX_PATH> full{};
  const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full.data(), nullptr);
  if (length == 0 || length >= MAX_PATH) throw std::runtime_error("no full path for " + path);
  return {full.data(), length};
}

int ThreadsOf(DWORD process_id) {
  const classlib::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
       more = ::Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == process_id) ++count;
  }
  return count;
}

// A program with a window and two buttons, Keeper.exe or the bare program, by its full path.
struct Program {
  std::string label;
  std::string path;
};

// CPU per second of wall time, the program's own and the Wine server's, in milliseconds.
struct CpuRates {
  double program_ms = 0;
  double server_ms = 0;
};

// Runs the program beside the target's window, which the stand-in target shows from a
// process of its own, and presses its Button2 `watchdogs` times with the mouse, as a user
// does, each press starting one more probing thread. The mouse then rests on the button.
// The target's window is shown first, so that every probe walks past the program's own
// windows to it. Measures `seconds` of the threads' cycles.
CpuRates ProgramCpu(const Program& program, int watchdogs, int seconds,
                    const std::string& server_folder) {
  testbed::EndRunningTargets();
  testbed::SetStandInMode(testbed::StandInMode::kWindow);
  const testbed::ChildProcess target(Quoted(std::string(testbed::kHiDirectory) + "Zantrel1.exe") +
                                     " exe");
  if (!testbed::WaitForTargetWindow()) throw std::runtime_error("the target showed no window");

  testbed::ChildProcess process(Quoted(program.path));
  const DWORD process_id = process.Id();
  HWND form = nullptr;
  const Clock::time_point start = Clock::now();
  while ((form = testbed::VisibleWindowTitled(process_id, testbed::kForm1Caption)) == nullptr) {
    if (MsSince(start) > 30000) throw std::runtime_error(program.label + " showed no Form1");
    ::Sleep(kPollMs);
  }
  const HWND button = ::FindWindowExA(form, nullptr, nullptr, "Button2");
  if (button == nullptr) throw std::runtime_error(program.label + " has no Button2");
  const int threads_before = ThreadsOf(process_id);
  for (int i = 0; i < watchdogs; ++i) testbed::Click(button);
  while (ThreadsOf(process_id) < threads_before + watchdogs) {
    if (MsSince(start) > 120000) {
      throw std::runtime_error(program.label + " did not start " + std::to_string(watchdogs) +
                               " threads");
    }
    ::Sleep(kPollMs);
  }
  ::Sleep(kSettleMs);
  const std::string program_folder = ProcFolderOf(program.path);
  if (program_folder.empty() || server_folder.empty()) {
    throw std::runtime_error("no /proc entry of " + program.label + " or the Wine server");
  }
  const double program_before = ProcCpuMs(program_folder);
  const double server_before = ProcCpuMs(server_folder);
  const Clock::time_point measured = Clock::now();
  ::Sleep(static_cast<DWORD>(seconds) * 1000);
  const double wall_s = MsSince(measured) / 1000;
  const double program_ms = ProcCpuMs(program_folder) - program_before;
  const double server_ms = ProcCpuMs(server_folder) - server_before;
  process.End();
  testbed::EndRunningTargets();
  return {program_ms / wall_s, server_ms / wall_s};
}

}  // namespace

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

  // The programs as a user runs them: Keeper.exe (and another build of it, when named)
  // against the bare program, which carries Keeper's manifest, with as many probe loops.
  // Each round takes them in another order, so that none always follows another.
  const std::string directory = testbed::ProgramDirectory();
  std::vector<Program> programs{{"Keeper.exe", FullPath(directory + "..\\app\\Keeper.exe")}};
  for (const std::string& other : settings.also_keepers)
    programs.push_back({other, FullPath(other)});
  programs.push_back({"bare", FullPath(directory + "bare_form.exe")});
  const std::string server_folder = WineServerProcFolder();
  std::vector<CpuRates> sums(programs.size());
  for (int round = 0; round < settings.rounds; ++round) {
    for (std::size_t turn = 0; turn < programs.size(); ++turn) {
      const std::size_t i = (turn + static_cast<std::size_t>(round)) % programs.size();
      const CpuRates rates =
          ProgramCpu(programs[i], settings.watchdogs, settings.seconds, server_folder);
      sums[i].program_ms += rates.program_ms / settings.rounds;
      sums[i].server_ms += rates.server_ms / settings.rounds;
    }
  }
  const CpuRates& bare = sums.back();
  const std::string how = " with " + std::to_string(settings.watchdogs) +
                          " watchdogs started with the mouse, the target's window in its own " +
                          "process, " + std::to_string(settings.rounds) + " x " +
                          std::to_string(settings.seconds) + " s";
  const auto per_second = [](double ms) { return Fixed(ms, 1) + " ms/s"; };
  for (std::size_t i = 0; i + 1 < programs.size(); ++i) {
    const std::string& which = programs[i].label;
    PrintRow(which + how + ": its CPU", per_second(sums[i].program_ms), per_second(bare.program_ms),
             Ratio(sums[i].program_ms, bare.program_ms), "within 1.1x");
    PrintRow(which + how + ": the Wine server's CPU", per_second(sums[i].server_ms),
             per_second(bare.server_ms), Ratio(sums[i].server_ms, bare.server_ms), "within 1.1x");
  }
}

}  // namespace bench
