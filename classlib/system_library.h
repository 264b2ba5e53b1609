#pragma once

#include <windows.h>

namespace classlib {

// A function that some of the Windows versions Keeper runs on have and others lack,
// looked up when it is needed; null where the library lacks it. Called directly, it would
// be an import, and the loader refuses to start a program one of whose imports is missing.
// `module` is a library that the program imports, and so has loaded.
template <class Function>
[[nodiscard]] Function OptionalSystemFunction(const char* module, const char* name) noexcept {
  const HMODULE library = ::GetModuleHandleA(module);
  if (library == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

}  // namespace classlib
