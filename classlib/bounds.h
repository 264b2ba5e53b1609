#pragma once

#include <windows.h>

namespace classlib {

// Where a window stands: for a form its outer rectangle on the screen, for a control its
// rectangle in the parent's client area. Pixels.
struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

inline void MoveWindowTo(HWND window, const Bounds& bounds) {
  ::SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace classlib
