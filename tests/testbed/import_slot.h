#pragma once

// Test programs that take the calls of a system function: to record them, to refuse them,
// or to make the system look like another Windows version.
//
// A program's calls of a system function go through a slot of its import table, which the
// loader fills with the function's address. A program that writes a function of its own
// into the slot takes those calls: its own and those of every library linked into it. The
// table has the same layout on 32-bit and 64-bit Windows, so this works alike on both.

#include <windows.h>

#include <cstring>

#include "tests/testbed/program_info.h"

namespace testbed {

// Puts `replacement` in the slots through which this program calls `name` of the system
// library `module`, and returns what they held: the system's function. Null when the
// program does not import that function.
template <class Function>
Function ReplaceImport(const char* module, const char* name, Function replacement) noexcept {
  auto* const base = reinterpret_cast<BYTE*>(::GetModuleHandleA(nullptr));
  const IMAGE_DATA_DIRECTORY& imports =
      ProgramHeaders().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  Function system = nullptr;
  for (auto* library =
           reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    if (::lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), module) != 0) continue;
    const auto* entry =
        reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; entry->u1.AddressOfData != 0; ++entry, ++slot) {
      if (IMAGE_SNAP_BY_ORDINAL(entry->u1.Ordinal)) continue;
      const auto* const named =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + entry->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(named->Name), name) != 0) continue;
      DWORD protection = 0;
      ::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
      system = reinterpret_cast<Function>(slot->u1.Function);
      slot->u1.Function = reinterpret_cast<decltype(slot->u1.Function)>(replacement);
      ::VirtualProtect(slot, sizeof *slot, protection, &protection);
    }
  }
  return system;
}

}  // namespace testbed
