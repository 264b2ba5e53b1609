#pragma once

// Test programs that take the calls of ShellExecuteA. Keeper gets the function from
// GetProcAddress once it has loaded the shell's library, so a program takes them by
// writing a GetProcAddress of its own into its import table (import_slot.h) that hands out
// a stand-in for ShellExecuteA.

#include <windows.h>

#include <shellapi.h>

namespace testbed {

using ShellExecuteFunction = decltype(&::ShellExecuteA);

// From now on, this program's GetProcAddress hands out `stand_in` when asked for
// ShellExecuteA. Call it before any thread asks for it.
void HandOutShellExecute(ShellExecuteFunction stand_in) noexcept;
// The system's ShellExecuteA, which the stand-in passes a call on to; null until this
// program's GetProcAddress has been asked for it.
[[nodiscard]] ShellExecuteFunction SystemShellExecute() noexcept;

}  // namespace testbed
