#include "supervision/target.h"

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

#include "classlib/system_library.h"
#include "supervision/session.h"

namespace supervision {

namespace {

using ShellExecuteFunction = decltype(&::ShellExecuteA);

// The shell's library brings a dozen more with it (COM, the common controls, ...), which
// would make every start of Keeper that much slower than a plain window's, although many
// runs never start the target. It is loaded at a start of the target instead, and once
// loaded it stays loaded for the life of the process: a watchdog may be inside it at any
// moment until the end.
//
// Any thread may store the function; a loaded launch only reads it, with no lock. Threads
// that find it missing at the same moment each load the library, which only counts the
// module's references up.
constinit std::atomic<ShellExecuteFunction> loaded_shell_execute{nullptr};

// The shell's library from the system folder only, never through the DLL search path.
// Windows 7 and Vista without the update KB2533623 refuse the search flags
// (ERROR_INVALID_PARAMETER); whether a system takes them shows in whether it has
// AddDllDirectory, which came with them. Without them the library is named by its full
// path in the system folder.
HMODULE LoadShellLibrary() noexcept {
  if (classlib::OptionalSystemFunction<decltype(&::AddDllDirectory)>(
          "kernel32.dll", "AddDllDirectory") != nullptr) {
    return ::LoadLibraryExA("shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  constexpr std::string_view kFile = "\\shell32.dll";
  std::array<char, MAX_PATH> path{};
  const UINT length = ::GetSystemDirectoryA(path.data(), MAX_PATH);
  if (length == 0 || length + kFile.size() >= path.size()) return nullptr;
  std::ranges::copy(kFile, path.begin() + length);
  return ::LoadLibraryExA(path.data(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The shell's ShellExecuteA. Null when the system cannot provide it now (short of memory
// or address space, say): the start then fails silently like any other, and the next one
// tries again.
ShellExecuteFunction LoadedShellExecute() noexcept {
  if (const ShellExecuteFunction loaded = loaded_shell_execute.load(std::memory_order_acquire)) {
    return loaded;
  }
  const HMODULE shell = LoadShellLibrary();
  if (shell == nullptr) return nullptr;
  const auto function = reinterpret_cast<ShellExecuteFunction>(
      reinterpret_cast<void*>(::GetProcAddress(shell, "ShellExecuteA")));
  if (function == nullptr) {
    ::FreeLibrary(shell);
    return nullptr;
  }
  loaded_shell_execute.store(function, std::memory_order_release);
  // cppcheck-suppress resourceLeak ; the library stays loaded for the life of the process
  return function;
}

}  // namespace

bool ProbeTarget() noexcept {
  return ::FindWindowA(kTarget.window_class, kTarget.window_title) != nullptr;
}

void LaunchTarget() noexcept {
  // The library first, whose first load takes long: the hold is read after it, at the
  // last moment before the shell is asked.
  const ShellExecuteFunction shell_execute = LoadedShellExecute();
  if (shell_execute == nullptr) return;
  StartUnlessTheSessionEnds([shell_execute]() noexcept {
    shell_execute(kTarget.owner_window, kTarget.verb, kTarget.file, kTarget.parameters,
                  kTarget.directory, kTarget.show_mode);
  });
}

}  // namespace supervision
