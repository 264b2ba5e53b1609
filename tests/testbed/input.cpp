#include "tests/testbed/input.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "tests/testbed/window_lookup.h"

namespace testbed {

namespace {

// Clicks closer than this to the previous one, within the double-click time, would make
// a double click; moving the next one this far keeps them apart.
constexpr LONG kClickSpreadPx = 6;

// Absolute mouse coordinates run 0..65535 across the screen and the system rounds them
// down to a pixel, so round up to land on the pixel asked for.
LONG ToAbsolute(LONG pixel, int screen_size) {
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + screen_size - 1) / screen_size);
}

void Send(std::vector<INPUT> inputs) {
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT MouseInput(DWORD flags, POINT point) {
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

void MoveMouseTo(POINT screen_point) { Send({MouseInput(MOUSEEVENTF_MOVE, screen_point)}); }

void ClickAt(POINT screen_point) {
  // Clicks come from the test's main thread or from one box watcher at a time.
  static POINT last_click{-1000, -1000};
  if (std::abs(screen_point.x - last_click.x) < kClickSpreadPx &&
      std::abs(screen_point.y - last_click.y) < kClickSpreadPx) {
    screen_point.x += kClickSpreadPx;
  }
  last_click = screen_point;
  MoveMouseTo(screen_point);
  // Let the window under the pointer see it arrive before the button goes down.
  ::Sleep(50);
  Send({MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN, screen_point),
        MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP, screen_point)});
}

void Click(HWND window) { ClickAt(Centre(ScreenRect(window))); }

void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) inputs.push_back(KeyInput(key, 0));
  std::transform(std::rbegin(keys), std::rend(keys), std::back_inserter(inputs),
                 [](WORD key) { return KeyInput(key, KEYEVENTF_KEYUP); });
  Send(std::move(inputs));
}

}  // namespace testbed
