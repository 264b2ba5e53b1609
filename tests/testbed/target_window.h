#pragma once

// A window titled like the target's, as the stand-in target shows it and as tests show one
// of their own.

#include <windows.h>

#include <thread>

namespace testbed {

inline constexpr char kTargetTitle[] = "D:\\Hi\\Zantrel1.exe";

enum class Visibility { kShown, kHidden };

// Makes a top-level window titled like the target's at the given point, shown unless
// asked hidden (as a program that keeps to the notification area hides its window), owned
// by the calling thread; when the window is destroyed, that thread's message loop ends.
// Returns null when the window cannot be made.
HWND CreateTargetWindow(POINT top_left, Visibility visibility = Visibility::kShown);
// Handles the calling thread's messages until WM_QUIT.
void HandleMessagesUntilQuit();

// A target window owned by a thread of its own that handles its messages. Destroyed by
// Close() or at the end of its scope.
class TargetWindow {
 public:
  explicit TargetWindow(Visibility visibility = Visibility::kShown);
  TargetWindow(const TargetWindow&) = delete;
  TargetWindow& operator=(const TargetWindow&) = delete;
  ~TargetWindow();

  void Close();

 private:
  std::thread thread_;
  DWORD thread_id_ = 0;  // written by the thread before it signals that it is ready
};

}  // namespace testbed
