#pragma once

#include <windows.h>

namespace classlib {

// Forms are laid out in pixels of a 96-PPI screen: Windows' 100 %.
inline constexpr int kDesignPixelsPerInch = 96;

// The screen's pixels per inch as the system gives them to a window about to be made:
// GetDpiForSystem where Windows has it (10 and later), else the screen's LOGPIXELSY.
[[nodiscard]] int SystemPixelsPerInch() noexcept;

// A window's pixels per inch: GetDpiForWindow where Windows has it (10 and later), which
// follows the monitor the window is on, else the system's.
[[nodiscard]] int WindowPixelsPerInch(HWND window) noexcept;

// A length of `length` pixels at `from` pixels per inch, in pixels at `to`: rounded to the
// nearest, as MulDiv rounds.
[[nodiscard]] inline int ScaledLength(int length, int to, int from) noexcept {
  return ::MulDiv(length, to, from);
}

}  // namespace classlib
