#pragma once

#include <windows.h>

namespace supervision {

// The one program Keeper keeps running. Every value is built in and constant: the title
// of the target's window, and how the shell is asked to start it. The file and its
// extension travel as two arguments ("Zantrel1", "exe"); the window title holds the
// whole path with the extension.
struct TargetDescriptor {
  const char* window_title;
  const char* window_class;
  HWND owner_window;
  const char* verb;
  const char* file;
  const char* parameters;
  const char* directory;
  int show_mode;
};

inline constexpr TargetDescriptor kTarget{
    .window_title = "D:\\Hi\\Zantrel1.exe",
    .window_class = nullptr,
    .owner_window = nullptr,
    .verb = "open",
    .file = "Zantrel1",
    .parameters = "exe",
    .directory = "D:\\Hi\\",
    .show_mode = SW_SHOW,
};

// True when a window titled like the target's exists. A failed lookup counts as absent.
// Keeps no state: safe on any thread, any number at once.
[[nodiscard]] bool ProbeTarget() noexcept;

// Asks the shell to start the target and returns when the shell does, without waiting for
// the target; that takes as long as the shell takes to find and create the program, and
// the first call loads the shell's library. Starts nothing while the Windows session may be
// ending (StartUnlessTheSessionEnds, session.h). Whether the start succeeded is not
// examined: a failed start is simply tried again by whoever calls this next.
void LaunchTarget() noexcept;

}  // namespace supervision
