#pragma once

// The exit statuses of the hosts of Keeper's start-up step, named for the tests that read
// them.

namespace hosts {

// dll_search_host: whether the DLL planted beside it loaded by name.
inline constexpr int kPlantedDllLoaded = 0;
inline constexpr int kPlantedDllNotLoaded = 1;

// windows7_host returns what went otherwise than Windows 7 SP1 as installed allows, as a
// sum of these; 0 when nothing did.
enum Windows7Fault : int {
  kCurrentFolderSearched = 1,  // the start-up step did not call SetDllDirectoryA("")
  kShellNotAskedFor = 2,
  kShellNotByFullPath = 4,  // nor with LOAD_WITH_ALTERED_SEARCH_PATH alone
};
inline constexpr int kEveryWindows7Fault =
    kCurrentFolderSearched | kShellNotAskedFor | kShellNotByFullPath;

}  // namespace hosts
