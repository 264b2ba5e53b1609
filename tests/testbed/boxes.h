#pragma once

// Message boxes as they stand on the screen: found, read and closed from outside, for a
// box of another process or of this one.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/testbed/waiting.h"

namespace testbed {

struct Box {
  HWND window = nullptr;
  std::string caption;
  std::string text;                  // the visible text statics, joined by newlines
  std::vector<std::string> buttons;  // the visible buttons' captions, in order
  std::vector<HWND> button_windows;  // the same buttons
  bool has_icon = false;
  RECT icon_rect{};           // where the icon shows, when there is one
  double icon_red_share = 0;  // the error icon is a red disc
  RECT rect{};
};

// True for a dialog box (class "#32770"), which is what message boxes are.
bool IsBox(HWND window);
Box ReadBox(HWND window);
// The visible message boxes of a process.
std::vector<HWND> BoxesOf(DWORD process_id);
// The first box of a process to show within the timeout.
std::optional<Box> WaitForBox(DWORD process_id, std::chrono::milliseconds timeout = kPatience);

enum class CloseBy { kOkClick, kEnter, kEscape, kCloseBox };

// A box of this process as a BoxWatcher saw it.
struct BoxInfo : Box {
  bool found = false;
  bool owner_enabled = true;  // the watched owner's state while the box was open
  bool closed = false;        // by the chosen way, with no help from the watcher
};

// Waits on a thread of its own for a message box of this process, reads it and closes
// it the chosen way, while the test's thread sits in the box's modal loop. Result() waits
// for all that.
class BoxWatcher {
 public:
  BoxWatcher(HWND owner, CloseBy how);
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;
  ~BoxWatcher();

  BoxInfo Result();

 private:
  void Watch(HWND owner, CloseBy how) noexcept;

  BoxInfo info_;  // written by the watcher's thread; read once it has been joined
  std::thread thread_;
};

}  // namespace testbed
