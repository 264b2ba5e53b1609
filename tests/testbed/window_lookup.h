#pragma once

// Finding windows and reading them, in this process or any other. Nothing here changes a
// window.

#include <windows.h>

#include <exception>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace testbed {

// Gathers what a system enumeration hands to its callback, for the one place each kind of
// enumeration is made.
//
// The callback runs inside the system's frames, which no exception may cross: on 32-bit
// mingw-w64 (DWARF unwinding) it cannot pass them and ends in std::terminate. So Add()
// catches whatever storing the item raises, stops the enumeration, and Take() raises it
// again once the system call has returned.
//
// Callbacks are named functions declared CALLBACK and noexcept. On 32-bit, GCC 12 gives a
// captureless lambda's conversion the lambda's own calling convention: an unmarked lambda
// is cdecl and does not convert to a stdcall callback type at all (a compile error, never
// wrong code), and one marked CALLBACK converts to a stdcall function. But GCC and clang
// accept the mark and noexcept only in opposite orders, so a lambda cannot be both here.
template <typename Item>
class Collector {
 public:
  // For the enumeration's context argument.
  [[nodiscard]] LPARAM Context() noexcept { return reinterpret_cast<LPARAM>(this); }
  static Collector& From(LPARAM context) noexcept { return *reinterpret_cast<Collector*>(context); }

  // TRUE to go on; FALSE when the item could not be kept.
  BOOL Add(Item item) noexcept {
    try {
      items_.push_back(std::move(item));
      return TRUE;
    } catch (...) {
      failure_ = std::current_exception();
      return FALSE;
    }
  }

  std::vector<Item> Take() {
    if (failure_) std::rethrow_exception(failure_);
    return std::move(items_);
  }

 private:
  std::vector<Item> items_;
  std::exception_ptr failure_;
};

// Every top-level window, in z-order, visible or not.
std::vector<HWND> TopLevelWindows();
// Every child of `parent`, at all levels, visible or not.
std::vector<HWND> DescendantsOf(HWND parent);

// Top-level windows that are visible now: of all processes, or of one.
std::vector<HWND> VisibleTopLevelWindows();
std::vector<HWND> VisibleWindowsOf(DWORD process_id);
// Top-level windows with this title, visible or not, as FindWindowA matches titles.
std::vector<HWND> TopLevelWindowsTitled(const char* title);
// The process's visible top-level window with this title, or null.
HWND VisibleWindowTitled(DWORD process_id, const char* title);
// Children of `parent` (all levels) of the given window class, visible or not.
std::vector<HWND> ChildrenOfClass(HWND parent, const char* class_name);

// The process that owns the window.
DWORD ProcessOf(HWND window);
std::string WindowText(HWND window);
std::string ClassName(HWND window);
RECT ScreenRect(HWND window);
// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND window);

// Where a window stands: a rectangle as its left and top side, width and height.
struct Placement {
  LONG left;
  LONG top;
  LONG width;
  LONG height;

  friend bool operator==(const Placement&, const Placement&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Placement& placement);
};
Placement PlacementOf(const RECT& rect);
// A placement laid out for 96 pixels per inch, scaled to `pixels_per_inch` as a form is
// scaled: each length by MulDiv(length, pixels_per_inch, 96).
Placement ScaledFrom96(const Placement& design, int pixels_per_inch);
POINT Centre(const RECT& rect);

// The colour shown at a point of the screen.
COLORREF PixelAt(POINT screen_point);
// The screen's pixels per inch (LOGPIXELSY): 96 at 100 %, 144 at 150 %.
int ScreenPixelsPerInch();
// The share, 0 to 1, of the pixels shown in a screen rectangle that are plainly red.
double RedShare(const RECT& screen_rect);

// The window with the keyboard focus in the given GUI thread, or null.
HWND FocusOf(DWORD thread_id);

}  // namespace testbed
