// A program that loads a DLL of the tests' own, placed beside it, by name:
//   dll_search_host [system-folder-only]
// runs Keeper's first start-up step first when asked to, and returns whether the DLL
// loaded (app/tests/host_status.h).
#include <windows.h>

#include <cstring>

#include "app/dll_search.h"
#include "app/tests/host_status.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "system-folder-only") == 0) {
    keeper::LoadDllsFromTheSystemFolderOnly();
  }
  return ::LoadLibraryA("keeper_planted.dll") != nullptr ? hosts::kPlantedDllLoaded
                                                         : hosts::kPlantedDllNotLoaded;
}
