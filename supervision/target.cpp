#include "supervision/target.h"

#include <shellapi.h>

namespace supervision {

namespace {

using ShellExecuteFunction = decltype(&::ShellExecuteA);

// The shell's library brings a dozen more with it (COM, the common controls, ...), which
// would make every start of Keeper that much slower than a plain window's, although many
// runs never start the target. It is loaded at the first start instead, and stays loaded
// for the life of the process: a watchdog may be inside it at any moment until the end.
// Null when the system cannot provide it; the start then fails silently, like any other.
ShellExecuteFunction LoadShellExecute() noexcept {
  const HMODULE shell = ::LoadLibraryA("shell32.dll");
  if (shell == nullptr) return nullptr;
  return reinterpret_cast<ShellExecuteFunction>(
      reinterpret_cast<void*>(::GetProcAddress(shell, "ShellExecuteA")));
}

}  // namespace

bool ProbeTarget() noexcept {
  return ::FindWindowA(kTarget.window_class, kTarget.window_title) != nullptr;
}

void LaunchTarget() noexcept {
  // Loaded once, whichever thread starts the target first.
  static const ShellExecuteFunction shell_execute = LoadShellExecute();
  if (shell_execute == nullptr) return;
  shell_execute(kTarget.owner_window, kTarget.verb, kTarget.file, kTarget.parameters,
                kTarget.directory, kTarget.show_mode);
}

}  // namespace supervision
