#pragma once

// A window titled like the target's, as the stand-in target shows it and as tests show one
// of their own.

#include <windows.h>

#include <thread>

namespace testbed {

inline constexpr char kTargetTitle[] = "D:\\Hi\\Zantrel1.exe";

// Shows a visible top-level window titled like the target's at the given point, owned by
// the calling thread; when the window is destroyed, that thread's message loop ends.
// Returns null when the window cannot be made.
HWND CreateTargetWindow(POINT top_left);
// Handles the calling thread's messages until WM_QUIT.
void HandleMessagesUntilQuit();

// A target window owned by a thread of its own that handles its messages. Destroyed by
// Close() or at the end of its scope.
class TargetWindow {
 public:
  TargetWindow();
  TargetWindow(const TargetWindow&) = delete;
  TargetWindow& operator=(const TargetWindow&) = delete;
  ~TargetWindow();

  void Close();

 private:
  std::thread thread_;
  DWORD thread_id_ = 0;  // written by the thread before it signals that it is ready
};

}  // namespace testbed
