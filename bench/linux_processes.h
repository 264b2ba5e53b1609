#pragma once

// What Linux knows of the processes of this program's Wine prefix, read from /proc through
// drive Z:. Wine 8 gives no CPU time of other processes (GetProcessTimes reports none), and
// the Wine server, which does much of the work of a window lookup, is no Windows process.

#include <string>

namespace bench {

// The /proc folder (a Windows path) of the Wine server that serves this prefix; empty where
// there is none, as on Windows itself.
std::string WineServerProcFolder();
// The /proc folder of a running Windows program of this prefix, known by its path's file
// name (one program of that name runs at a time); empty where there is none.
std::string ProcFolderOf(const std::string& program_path);
// The CPU time, user and system, of the process whose /proc folder this is, in
// milliseconds, in steps of 10 ms.
double ProcCpuMs(const std::string& folder);

}  // namespace bench
