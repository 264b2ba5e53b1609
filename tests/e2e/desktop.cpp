/*
 * Looks at windows and the screen from outside the process under test, and drives it with real
 * mouse and keyboard input. A click on a window runs from its screen rectangle to the centre, then
 * through a conversion to absolute coordinates into SendInput; key presses end in the same call.
 * The queries keep nothing between calls, while clicking remembers its last position so that the
 * next click can stay clear of it.
 */
#include "tests/e2e/desktop.h"

#include <cstdlib>
#include <utility>

namespace e2e {

namespace {

// Clicks closer than this to the previous one, within the double-click time, would make
// a double click; moving the next one this far keeps them apart.
constexpr LONG kClickSpreadPx = 6;

// Absolute mouse coordinates run 0..65535 across the screen and the system rounds them
// down to a pixel, so round up to land on the pixel asked for.
LONG ToAbsolute(LONG pixel, int screen_size) {
  // Pixel 1 on a 1920-wide screen gives 67455 / 1920 = 35, which maps back to pixel 1; rounding
  // down would give 34 and land on pixel 0. The product is taken in 64 bits because from pixel
  // 32768 on it no longer fits a LONG.
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + screen_size - 1) / screen_size);
}

// One SendInput call for the whole list keeps other input from slipping in between its events.
void Send(std::vector<INPUT> inputs) {
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT MouseInput(DWORD flags, POINT point = {}) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = ToAbsolute(point.x, ::GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = ToAbsolute(point.y, ::GetSystemMetrics(SM_CYSCREEN));
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  return input;
}

INPUT KeyInput(WORD key, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(::MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = flags;
  return input;
}

}  // namespace

std::string WindowText(HWND window) {
  std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(window)) + 1, '\0');
  // The buffer has room for the terminator, which the returned count leaves out; cutting to that
  // count also copes with a length that was reported too high.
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
  RECT rect = ScreenRect(window);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

POINT Centre(const RECT& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

std::vector<HWND> VisibleWindowsOf(DWORD process_id) {
  struct Search {
    DWORD process_id;
    std::vector<HWND> found;
  } search{process_id, {}};
  ::EnumWindows(
      [](HWND window, LPARAM context) CALLBACK -> BOOL {
        auto& s = *reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == s.process_id && ::IsWindowVisible(window)) s.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // The enumeration has finished by now, so the list can be moved out; as a member of search it
  // would otherwise be copied.
  return std::move(search.found);
}

std::vector<HWND> ChildrenOfClass(HWND parent, const char* class_name) {
  struct Search {
    const char* class_name;
    std::vector<HWND> found;
  } search{class_name, {}};
  ::EnumChildWindows(
      parent,
      [](HWND window, LPARAM context) CALLBACK -> BOOL {
        auto& s = *reinterpret_cast<Search*>(context);
        // Window class names ignore case, so the comparison does too. The enumeration also reaches
        // children of children, not just direct ones.
        if (::lstrcmpiA(ClassName(window).c_str(), s.class_name) == 0) s.found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return std::move(search.found);
}

double RedShare(const RECT& screen_rect) {
  const HDC screen = ::GetDC(nullptr);
  long long red = 0;
  long long all = 0;
  for (LONG y = screen_rect.top; y < screen_rect.bottom; ++y) {
    for (LONG x = screen_rect.left; x < screen_rect.right; ++x) {
      const COLORREF pixel = ::GetPixel(screen, x, y);
      ++all;
      // A pixel of (200, 50, 50) counts and white does not. GetPixel returns all bits set where it
      // cannot read, which looks like white here: in the total, but not red.
      if (GetRValue(pixel) > 160 && GetGValue(pixel) < 100 && GetBValue(pixel) < 100) ++red;
    }
  }
  ::ReleaseDC(nullptr, screen);
  return all == 0 ? 0.0 : static_cast<double>(red) / static_cast<double>(all);
}

HWND FocusOf(DWORD thread_id) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is filled in first.
  info.cbSize = sizeof info;
  return ::GetGUIThreadInfo(thread_id, &info) ? info.hwndFocus : nullptr;
}

void ClickAt(POINT screen_point) {
  // Starts far off the screen so that the first click is not shifted. Two clicks at (100, 100)
  // land on x 100 and then 106; a third is 6 away from the last, no longer too close, and lands on
  // 100 again. Elapsed time plays no part.
  static POINT last_click{-1000, -1000};
  if (std::abs(screen_point.x - last_click.x) < kClickSpreadPx &&
      std::abs(screen_point.y - last_click.y) < kClickSpreadPx) {
    screen_point.x += kClickSpreadPx;
  }
  last_click = screen_point;
  Send({MouseInput(MOUSEEVENTF_MOVE, screen_point)});
  // Let the window under the pointer see it arrive before the button goes down.
  ::Sleep(50);
  Send({MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, screen_point),
        MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP, screen_point)});
}

void Click(HWND window) { ClickAt(Centre(ScreenRect(window))); }

void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) inputs.push_back(KeyInput(key, 0));
  // Released in reverse order, so a modifier listed first is held throughout: Ctrl down, A down, A
  // up, Ctrl up.
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
    inputs.push_back(KeyInput(*key, KEYEVENTF_KEYUP));
  }
  Send(std::move(inputs));
}

}  // namespace e2e
