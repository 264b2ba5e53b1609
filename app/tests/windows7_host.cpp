// A process that looks like Windows 7 SP1 as installed, without the update KB2533623: its
// GetProcAddress finds neither SetDefaultDllDirectories nor AddDllDirectory, and its
// LoadLibraryExA refuses the LOAD_LIBRARY_SEARCH_* flags with ERROR_INVALID_PARAMETER.
//   windows7_host
// runs Keeper's start-up step, launches the target once and returns what went otherwise
// than such a system allows, as a sum of hosts::Windows7Fault bits; 0 when nothing did.
#include <windows.h>

#include <string>

#include "app/dll_search.h"
#include "app/tests/host_status.h"
#include "supervision/target.h"
#include "tests/testbed/import_slot.h"

namespace {

constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR |
                               LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                               LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

decltype(&::GetProcAddress) system_get_proc_address = nullptr;
decltype(&::LoadLibraryExA) system_load_library = nullptr;
decltype(&::SetDllDirectoryA) system_set_dll_directory = nullptr;

bool current_folder_left = false;
bool shell_asked_for = false;
bool shell_by_full_path = true;

std::string ShellInTheSystemFolder() {
  char folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder, length) + "\\shell32.dll";
}

FARPROC WINAPI Windows7GetProcAddress(HMODULE module, LPCSTR name) {
  // A name, not an ordinal, whose high word is 0.
  const bool by_name = HIWORD(reinterpret_cast<ULONG_PTR>(name)) != 0;
  if (by_name && (::lstrcmpA(name, "SetDefaultDllDirectories") == 0 ||
                  ::lstrcmpA(name, "AddDllDirectory") == 0)) {
    ::SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return system_get_proc_address(module, name);
}

HMODULE WINAPI Windows7LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  const std::string asked = name;
  if (asked.size() >= 11 && ::lstrcmpiA(asked.c_str() + asked.size() - 11, "shell32.dll") == 0) {
    shell_asked_for = true;
    if (::lstrcmpiA(name, ShellInTheSystemFolder().c_str()) != 0 || file != nullptr ||
        flags != LOAD_WITH_ALTERED_SEARCH_PATH) {
      shell_by_full_path = false;
    }
  }
  if ((flags & kSearchFlags) != 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return system_load_library(name, file, flags);
}

BOOL WINAPI Windows7SetDllDirectoryA(LPCSTR path) {
  if (path != nullptr && *path == '\0') current_folder_left = true;
  return system_set_dll_directory(path);
}

}  // namespace

int main() {
  system_get_proc_address =
      testbed::ReplaceImport("kernel32.dll", "GetProcAddress", &Windows7GetProcAddress);
  system_load_library =
      testbed::ReplaceImport("kernel32.dll", "LoadLibraryExA", &Windows7LoadLibraryExA);
  system_set_dll_directory =
      testbed::ReplaceImport("kernel32.dll", "SetDllDirectoryA", &Windows7SetDllDirectoryA);

  keeper::LoadDllsFromTheSystemFolderOnly();
  supervision::LaunchTarget();

  int faults = 0;
  if (!current_folder_left) faults |= hosts::kCurrentFolderSearched;
  if (!shell_asked_for) faults |= hosts::kShellNotAskedFor;
  if (!shell_by_full_path) faults |= hosts::kShellNotByFullPath;
  return faults;
}
