// A process for the stress tests, so that what it starts dies with it:
//   stress_host refuse REAL REFUSED
//     starts REAL watchdogs, then makes the system refuse every further thread and
//     creates REFUSED more, as a user pressing Button2 past the system's limit would;
//   stress_host launch N
//     launches the target N times, as watchdogs do while its window is absent.
// It writes what it measured to D:\Hi\stress.txt as "name value" lines, then waits to
// be ended.
#include <windows.h>
// After windows.h, which it builds on.
#include <psapi.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "supervision/Unit2.h"
#include "supervision/target.h"
#include "tests/testbed/stand_in.h"

namespace {

SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  ::GetProcessMemoryInfo(::GetCurrentProcess(),
                         reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return counters.PrivateUsage;
}

DWORD HandleCount() {
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return count;
}

HANDLE WINAPI RefuseThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                           LPDWORD) {
  ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

void StartWatchdogs(long count) {
  for (long i = 0; i < count; ++i) new TMyThread(false);  // each owns itself
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  std::ofstream report(std::string(testbed::kHiDirectory) + "stress.txt.part");

  if (mode == "refuse" && argc == 4) {
    StartWatchdogs(std::strtol(argv[2], nullptr, 10));
    classlib::TThread::SetCreateThreadForTesting(RefuseThread);
    const long refused = std::strtol(argv[3], nullptr, 10);
    StartWatchdogs(refused / 2);
    report << "private_after_first_half " << PrivateBytes() << '\n';
    StartWatchdogs(refused - refused / 2);
    report << "private_after_second_half " << PrivateBytes() << '\n';
  } else if (mode == "launch") {
    const long launches = std::strtol(argv[2], nullptr, 10);
    const long warm_up = launches / 10;
    for (long i = 0; i < launches; ++i) {
      if (i == warm_up) {
        report << "handles_after_warm_up " << HandleCount() << '\n'
               << "private_after_warm_up " << PrivateBytes() << '\n';
      }
      supervision::LaunchTarget();
      ::Sleep(20);  // about as many Wine processes starting as the machine can take
    }
    report << "handles_at_end " << HandleCount() << '\n'
           << "private_at_end " << PrivateBytes() << '\n';
  } else {
    return 2;
  }
  report.close();
  // The report appears whole or not at all.
  ::MoveFileExA((std::string(testbed::kHiDirectory) + "stress.txt.part").c_str(),
                (std::string(testbed::kHiDirectory) + "stress.txt").c_str(),
                MOVEFILE_REPLACE_EXISTING);
  ::Sleep(INFINITE);
}
