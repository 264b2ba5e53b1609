// A process that hosts watchdogs for the tests:
//   watchdog_host COUNT HOLD_MS
// creates COUNT watchdogs back to back, writes the time it finished to
// D:\Hi\watchdogs-created.txt, sleeps HOLD_MS and returns 0 from main while they run.
#include <windows.h>

#include <cstdlib>
#include <fstream>

#include "supervision/Unit2.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const long count = std::strtol(argv[1], nullptr, 10);
  const long hold_ms = std::strtol(argv[2], nullptr, 10);
  for (long i = 0; i < count; ++i) new TMyThread(false);  // each owns itself
  std::ofstream(std::string(testbed::kHiDirectory) + "watchdogs-created.txt")
      << testbed::NowMs() << '\n';
  ::Sleep(static_cast<DWORD>(hold_ms));
  return 0;
}
