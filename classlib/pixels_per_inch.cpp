#include "classlib/pixels_per_inch.h"

#include "classlib/system_library.h"

namespace classlib {

// Windows 10 has both calls, the older systems neither. The DPI functions' UINT is the
// same number as GetDeviceCaps' int.
using GetDpiForSystemFunction = UINT(WINAPI*)();
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

int SystemPixelsPerInch() noexcept {
  if (const auto get_dpi_for_system =
          OptionalSystemFunction<GetDpiForSystemFunction>("user32.dll", "GetDpiForSystem")) {
    return static_cast<int>(get_dpi_for_system());
  }
  const HDC screen = ::GetDC(nullptr);
  const int pixels_per_inch = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ::ReleaseDC(nullptr, screen);
  return pixels_per_inch > 0 ? pixels_per_inch : kDesignPixelsPerInch;
}

int WindowPixelsPerInch(HWND window) noexcept {
  if (const auto get_dpi_for_window =
          OptionalSystemFunction<GetDpiForWindowFunction>("user32.dll", "GetDpiForWindow")) {
    const auto pixels_per_inch = static_cast<int>(get_dpi_for_window(window));
    if (pixels_per_inch > 0) return pixels_per_inch;
  }
  return SystemPixelsPerInch();
}

}  // namespace classlib
