#pragma once

// What a user sees and does on the desktop: real mouse and keyboard input through
// SendInput, and read-only views of other processes' windows.

#include <windows.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// Polls `condition` until it holds or `timeout` passes; true when it held.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::Sleep(25);
  }
  return true;
}

std::string WindowText(HWND window);
std::string ClassName(HWND window);
RECT ScreenRect(HWND window);
// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window);
POINT Centre(const RECT& rect);

// Visible top-level windows of one process, in z-order.
std::vector<HWND> VisibleWindowsOf(DWORD process_id);
// Children of `parent` (all levels) of the given window class, visible or not.
std::vector<HWND> ChildrenOfClass(HWND parent, const char* class_name);

// The share, 0 to 1, of the pixels shown in a screen rectangle that are plainly red.
double RedShare(const RECT& screen_rect);

// The window with the keyboard focus in the given GUI thread, or null.
HWND FocusOf(DWORD thread_id);

// A left click at a point in screen coordinates. Successive clicks land a few pixels
// apart so that two of them never count as a double click.
void ClickAt(POINT screen_point);
void Click(HWND window);

// Presses the keys in order and releases them in reverse: {VK_MENU, VK_F4} is Alt+F4.
void PressKeys(std::initializer_list<WORD> keys);

}  // namespace e2e
