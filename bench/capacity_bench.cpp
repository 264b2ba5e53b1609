#include <windows.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/benchmarks.h"
#include "classlib/unique_handle.h"
#include "supervision/Unit2.h"
#include "tests/testbed/process_usage.h"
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
  const auto* const base = reinterpret_cast<const std::uint8_t*>(::GetModuleHandleA(nullptr));
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const bool large = (nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE) != 0;
  return std::to_string(sizeof(void*) * 8) + "-bit" + (large ? ", large-address-aware" : "") +
         ", " + std::to_string(nt->OptionalHeader.SizeOfStackReserve / 1024) + " KiB stack reserve";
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
}

}  // namespace bench
