/*
 * Narrows the process's DLL search by whichever of two calls kernel32.dll offers at run time.
 */
#include "app/dll_search.h"

#include <windows.h>

#include "classlib/system_library.h"

namespace keeper {

void LoadDllsFromTheSystemFolderOnly() noexcept {
  // Looked up by name because a static import would stop the program loading where the export is
  // absent.
  const auto set_default_dll_directories =
      classlib::OptionalSystemFunction<decltype(&::SetDefaultDllDirectories)>(
          "kernel32.dll", "SetDefaultDllDirectories");
  if (set_default_dll_directories != nullptr) {
    set_default_dll_directories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  } else {
    ::SetDllDirectoryA("");
  }
}

}  // namespace keeper
