#include "tests/testbed/shell_execute_slot.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "tests/testbed/import_slot.h"

namespace testbed {

namespace {

// Set before any thread asks for ShellExecuteA.
ShellExecuteFunction handed_out = nullptr;
decltype(&::GetProcAddress) system_get_proc_address = nullptr;
// Stored by the first thread that asks, read by every stand-in call.
std::atomic<ShellExecuteFunction> system_shell_execute{nullptr};

FARPROC WINAPI HandingOutGetProcAddress(HMODULE module, LPCSTR name) {
  const FARPROC found = system_get_proc_address(module, name);
  const bool by_ordinal = reinterpret_cast<std::uintptr_t>(name) >> 16 == 0;
  if (found == nullptr || by_ordinal || std::strcmp(name, "ShellExecuteA") != 0) return found;
  system_shell_execute.store(
      reinterpret_cast<ShellExecuteFunction>(reinterpret_cast<void*>(found)));
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(handed_out));
}

}  // namespace

void HandOutShellExecute(ShellExecuteFunction stand_in) noexcept {
  handed_out = stand_in;
  system_get_proc_address =
      ReplaceImport("kernel32.dll", "GetProcAddress", &HandingOutGetProcAddress);
}

ShellExecuteFunction SystemShellExecute() noexcept { return system_shell_execute.load(); }

}  // namespace testbed
