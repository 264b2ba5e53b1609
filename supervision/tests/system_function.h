#pragma once

// The system's own functions, for test hosts that link their own in place of some of them.
//
// A host takes a call of the supervision library by defining the import slot that the call
// goes through (`__imp_Sleep` on 64-bit, `__imp__Sleep@4` on 32-bit): the linker then takes
// the host's slot and not the import library's. The host's function passes the call on to
// the system's, found here. The loader finds it, not GetProcAddress, which a host may have
// taken as well.

#include <windows.h>
#include <winternl.h>

#include <cstring>

extern "C" NTSTATUS NTAPI LdrGetProcedureAddress(HMODULE module, PANSI_STRING name, ULONG ordinal,
                                                 PVOID* address);

namespace hosts {

// `name` exported by the system library `module`, loaded from the system folder if this
// process has not loaded it yet, as a function of type Function; null if there is none.
template <class Function>
Function SystemFunction(const char* module, const char* name) noexcept {
  ANSI_STRING export_name{};
  export_name.Length = static_cast<USHORT>(std::strlen(name));
  export_name.MaximumLength = static_cast<USHORT>(export_name.Length + 1);
  export_name.Buffer = const_cast<char*>(name);
  PVOID address = nullptr;
  const HMODULE library = ::LoadLibraryExA(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr || LdrGetProcedureAddress(library, &export_name, 0, &address) != 0) {
    return nullptr;
  }
  return reinterpret_cast<Function>(address);
}

}  // namespace hosts
