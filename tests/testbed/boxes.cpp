#include "tests/testbed/boxes.h"

#include <algorithm>

#include "tests/testbed/input.h"
#include "tests/testbed/window_lookup.h"

namespace testbed {

bool IsBox(HWND window) { return ClassName(window) == "#32770"; }

Box ReadBox(HWND window) {
  Box box;
  box.window = window;
  box.caption = WindowText(window);
  box.rect = ScreenRect(window);
  // Paint it now, so that its pixels can be read.
  ::RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  for (const HWND child : ChildrenOfClass(window, "Static")) {
    if (!::IsWindowVisible(child)) continue;
    const auto style = ::GetWindowLongPtrA(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON) {
      // Wine keeps the icon control of a box without an icon, visible but empty.
      if (::SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        box.has_icon = true;
        box.icon_rect = ScreenRect(child);
        box.icon_red_share = RedShare(box.icon_rect);
      }
    } else if (const std::string text = WindowText(child); !text.empty()) {
      box.text += (box.text.empty() ? "" : "\n") + text;
    }
  }
  for (const HWND child : ChildrenOfClass(window, "Button")) {
    if (!::IsWindowVisible(child)) continue;
    box.button_windows.push_back(child);
    box.buttons.push_back(WindowText(child));
  }
  return box;
}

std::vector<HWND> BoxesOf(DWORD process_id) {
  auto windows = VisibleWindowsOf(process_id);
  std::erase_if(windows, [](HWND window) { return !IsBox(window); });
  return windows;
}

std::optional<Box> WaitForBox(DWORD process_id, std::chrono::milliseconds timeout) {
  std::vector<HWND> boxes;
  if (!WaitUntil([&] { return !(boxes = BoxesOf(process_id)).empty(); }, timeout)) {
    return std::nullopt;
  }
  return ReadBox(boxes.front());
}

BoxWatcher::BoxWatcher(HWND owner, CloseBy how)
    : thread_([this, owner, how] { Watch(owner, how); }) {}

BoxWatcher::~BoxWatcher() {
  if (thread_.joinable()) thread_.join();
}

BoxInfo BoxWatcher::Result() {
  if (thread_.joinable()) thread_.join();
  return info_;
}

void BoxWatcher::Watch(HWND owner, CloseBy how) noexcept {
  try {
    const auto box = WaitForBox(::GetCurrentProcessId());
    if (!box) return;
    ::Sleep(200);  // let the box settle where it is going to stay
    info_.owner_enabled = owner == nullptr || ::IsWindowEnabled(owner) != FALSE;
    static_cast<Box&>(info_) = ReadBox(box->window);
    info_.found = true;
    switch (how) {
      case CloseBy::kOkClick:
        if (!info_.button_windows.empty()) Click(info_.button_windows.front());
        break;
      case CloseBy::kEnter:
        PressKeys({VK_RETURN});
        break;
      case CloseBy::kEscape:
        PressKeys({VK_ESCAPE});
        break;
      case CloseBy::kCloseBox:
        ::PostMessageA(info_.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
    info_.closed = WaitUntil([this] { return ::IsWindow(info_.window) == FALSE; });
  } catch (...) {  // NOLINT(bugprone-empty-catch)
    // Reported as a box not closed by the chosen way; the test's thread is freed below.
  }
  // Never leave the test's thread stuck in the box's loop.
  if (!info_.closed && info_.window != nullptr) ::PostMessageA(info_.window, WM_COMMAND, IDOK, 0);
}

}  // namespace testbed
