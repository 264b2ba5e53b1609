#pragma once

namespace keeper {

// Limits the search for DLLs loaded by name, for the rest of the process, to the system
// folder: a DLL placed beside Keeper.exe or in the current folder can then not stand in
// for a system one. The first thing Keeper does; a system without the call keeps its
// default search.
void LoadDllsFromTheSystemFolderOnly() noexcept;

}  // namespace keeper
