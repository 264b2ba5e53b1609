#include "app/dll_search.h"

#include <windows.h>

namespace keeper {

void LoadDllsFromTheSystemFolderOnly() noexcept {
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace keeper
