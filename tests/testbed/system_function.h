#pragma once

// The system's own functions, for test programs that link their own in place of some of
// them.
//
// A program takes a call by defining the import slot that the call goes through
// (`__imp_Sleep` on 64-bit, `__imp__Sleep@4` on 32-bit): the linker then takes the
// program's slot and not the import library's. The program's function passes the call on
// to the system's, found here. The loader finds it, not GetProcAddress or LoadLibraryExA,
// which a program may have taken as well. Programs that use this link ntdll.

#include <windows.h>
#include <winternl.h>

#include <cstring>

extern "C" NTSTATUS NTAPI LdrGetProcedureAddress(HMODULE module, PANSI_STRING name, ULONG ordinal,
                                                 PVOID* address);

namespace testbed {

// `name` exported by the system library `module`, which the program imports and so has
// loaded, as a function of type Function; null if there is none.
template <class Function>
Function SystemFunction(const char* module, const char* name) noexcept {
  ANSI_STRING export_name{};
  export_name.Length = static_cast<USHORT>(std::strlen(name));
  export_name.MaximumLength = static_cast<USHORT>(export_name.Length + 1);
  export_name.Buffer = const_cast<char*>(name);
  PVOID address = nullptr;
  const HMODULE library = ::GetModuleHandleA(module);
  if (library == nullptr || LdrGetProcedureAddress(library, &export_name, 0, &address) != 0) {
    return nullptr;
  }
  return reinterpret_cast<Function>(address);
}

}  // namespace testbed
