#pragma once

namespace keeper {

// Limits the search for DLLs loaded by name, for the rest of the process, to the system
// folder: a DLL placed beside Keeper.exe or in the current folder can then not stand in
// for a system one. The first thing Keeper does. Windows 7 and Vista without the update
// that brings the call (KB2533623) allow less: there the current folder leaves the search.
void LoadDllsFromTheSystemFolderOnly() noexcept;

}  // namespace keeper
