/*
 * Looks up windows and reads their text, class, place, pixels and focus. Enumerated windows are
 * gathered by a Collector, and narrower lookups filter a wider one: the visible windows of a
 * process come from all visible ones, and those from all top-level ones. Titles are instead
 * matched by the system's own search. Screen readings borrow the screen's device context through a
 * wrapper that gives it back at the end of the scope.
 */
#include "tests/testbed/window_lookup.h"

#include <algorithm>

#include "classlib/unique_handle.h"

namespace testbed {

namespace {

// ReleaseDC wants the window that GetDC was given, null for the whole screen; UniqueResource takes
// a function of the handle alone.
int ReleaseScreenDc(HDC dc) noexcept { return ::ReleaseDC(nullptr, dc); }
using UniqueScreenDc = classlib::UniqueResource<HDC, ReleaseScreenDc>;

BOOL CALLBACK AddWindow(HWND window, LPARAM context) noexcept {
  return Collector<HWND>::From(context).Add(window);
}

}  // namespace

DWORD ProcessOf(HWND window) {
  DWORD process_id = 0;
  ::GetWindowThreadProcessId(window, &process_id);
  return process_id;
}

std::vector<HWND> TopLevelWindows() {
  Collector<HWND> windows;
  ::EnumWindows(AddWindow, windows.Context());
  // Throws here if AddWindow could not store a window, so a list cut short is not returned as
  // complete.
  return windows.Take();
}

std::vector<HWND> DescendantsOf(HWND parent) {
  Collector<HWND> windows;
  ::EnumChildWindows(parent, AddWindow, windows.Context());
  return windows.Take();
}

std::vector<HWND> VisibleTopLevelWindows() {
  auto windows = TopLevelWindows();
  std::erase_if(windows, [](HWND window) { return ::IsWindowVisible(window) == FALSE; });
  return windows;
}

std::vector<HWND> VisibleWindowsOf(DWORD process_id) {
  auto windows = VisibleTopLevelWindows();
  std::erase_if(windows, [process_id](HWND window) { return ProcessOf(window) != process_id; });
  return windows;
}

std::vector<HWND> TopLevelWindowsTitled(const char* title) {
  std::vector<HWND> windows;
  // Each search resumes behind the window found last, in z-order, until none is left.
  for (HWND window = ::FindWindowExA(nullptr, nullptr, nullptr, title); window != nullptr;
       window = ::FindWindowExA(nullptr, window, nullptr, title)) {
    windows.push_back(window);
  }
  return windows;
}

HWND VisibleWindowTitled(DWORD process_id, const char* title) {
  for (const HWND window : TopLevelWindowsTitled(title)) {
    if (ProcessOf(window) == process_id && ::IsWindowVisible(window)) return window;
  }
  return nullptr;
}

std::vector<HWND> ChildrenOfClass(HWND parent, const char* class_name) {
  auto windows = DescendantsOf(parent);
  std::erase_if(windows, [class_name](HWND window) {
    return ::lstrcmpiA(ClassName(window).c_str(), class_name) != 0;
  });
  return windows;
}

std::string WindowText(HWND window) {
  // One more than the length leaves room for the terminating null, which GetWindowTextA writes but
  // does not count; resizing to its result drops it, and a failed call, returning 0, gives an
  // empty string.
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::string ClassName(HWND window) {
  char name[256] = {};
  return {name, static_cast<std::size_t>(::GetClassNameA(window, name, sizeof name))};
}

RECT ScreenRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

RECT RectInParent(HWND window) {
  // A RECT is laid out as two POINTs, so mapping two points converts both corners in one call.
  RECT rect = ScreenRect(window);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::ostream& operator<<(std::ostream& out, const Placement& placement) {
  return out << "(" << placement.left << "," << placement.top << ") " << placement.width << "x"
             << placement.height;
}

Placement PlacementOf(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

Placement ScaledFrom96(const Placement& design, int pixels_per_inch) {
  const auto scaled = [pixels_per_inch](LONG length) {
    // MulDiv rounds to the nearest whole number: 15 at 144 pixels per inch is 22.5 and becomes 23.
    return ::MulDiv(length, pixels_per_inch, 96);
  };
  return {scaled(design.left), scaled(design.top), scaled(design.width), scaled(design.height)};
}

POINT Centre(const RECT& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

COLORREF PixelAt(POINT screen_point) {
  const UniqueScreenDc screen(::GetDC(nullptr));
  return ::GetPixel(screen.get(), screen_point.x, screen_point.y);
}

int ScreenPixelsPerInch() {
  const UniqueScreenDc screen(::GetDC(nullptr));
  return ::GetDeviceCaps(screen.get(), LOGPIXELSY);
}

double RedShare(const RECT& screen_rect) {
  const UniqueScreenDc screen(::GetDC(nullptr));
  long long red = 0;
  long long all = 0;
  for (LONG y = screen_rect.top; y < screen_rect.bottom; ++y) {
    for (LONG x = screen_rect.left; x < screen_rect.right; ++x) {
      const COLORREF pixel = ::GetPixel(screen.get(), x, y);
      ++all;
      // GetPixel returns CLR_INVALID for a point it cannot read; its colour bytes are all 255, so
      // it adds to the total but not to the red.
      if (GetRValue(pixel) > 160 && GetGValue(pixel) < 100 && GetBValue(pixel) < 100) ++red;
    }
  }
  return all == 0 ? 0.0 : static_cast<double>(red) / static_cast<double>(all);
}

HWND FocusOf(DWORD thread_id) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is set beforehand.
  info.cbSize = sizeof info;
  return ::GetGUIThreadInfo(thread_id, &info) ? info.hwndFocus : nullptr;
}

}  // namespace testbed
