// A process whose loader refuses the shell's library once, as a system short of memory
// or address space would:
//   shell_load_host
// launches the target three times and returns how often the shell's library was asked
// for, or hosts::kShellLoadedNotFromTheSystemFolder when it was asked for other than from
// the system folder only.
//
// The host writes its own LoadLibraryExA into its import table in place of kernel32's
// (tests/testbed/import_slot.h).
#include <windows.h>

#include "supervision/target.h"
#include "supervision/tests/host_status.h"
#include "tests/testbed/import_slot.h"

namespace {

decltype(&::LoadLibraryExA) system_loader = nullptr;  // set by main before any launch
int shell_loads = 0;
bool wrong_load = false;

HMODULE WINAPI RefusingOnceLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  if (::lstrcmpiA(name, "shell32.dll") == 0) {
    ++shell_loads;
    if (file != nullptr || flags != LOAD_LIBRARY_SEARCH_SYSTEM32) wrong_load = true;
    if (shell_loads == 1) {
      ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  return system_loader(name, file, flags);
}

}  // namespace

int main() {
  system_loader =
      testbed::ReplaceImport("kernel32.dll", "LoadLibraryExA", &RefusingOnceLoadLibraryExA);
  for (int launch = 0; launch < 3; ++launch) supervision::LaunchTarget();
  return wrong_load ? hosts::kShellLoadedNotFromTheSystemFolder : shell_loads;
}
