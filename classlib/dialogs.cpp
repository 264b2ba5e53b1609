#include "classlib/dialogs.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <utility>

#include "classlib/application.h"
#include "classlib/system_error.h"
#include "classlib/window_handle.h"

namespace classlib {

namespace {

constexpr char kDialogClass[] = "#32770";

// Set while a box of ours is about to appear on this thread; the hook clears it once it
// has centred the box, so that a box the user moves later stays where it was put.
thread_local bool centre_next_box = false;

void CentreOnScreen(HWND window) noexcept {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  ::SetWindowPos(window, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK CentreOnActivate(int code, WPARAM wparam, LPARAM lparam) noexcept {
  if (code == HCBT_ACTIVATE && centre_next_box) {
    const auto window = reinterpret_cast<HWND>(wparam);
    std::array<char, sizeof kDialogClass + 1> class_name{};
    ::GetClassNameA(window, class_name.data(), static_cast<int>(class_name.size()));
    if (std::strcmp(class_name.data(), kDialogClass) == 0) {
      centre_next_box = false;
      CentreOnScreen(window);
    }
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

// Shows the box modal to the active window, which stays disabled until the box closes;
// with no active window the box disables all of this thread's windows. Returns false
// when the box could not be shown.
bool ShowBox(const char* text, UINT icon) noexcept {
  const UniqueHook hook(
      ::SetWindowsHookExA(WH_CBT, &CentreOnActivate, nullptr, ::GetCurrentThreadId()));
  const bool outer = std::exchange(centre_next_box, static_cast<bool>(hook));
  const HWND owner = ::GetActiveWindow();
  const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
  const int result =
      ::MessageBoxA(owner, text, Application->Title().c_str(), MB_OK | icon | modality);
  centre_next_box = outer;
  return result != 0;
}

}  // namespace

void ShowMessage(const std::string& Msg) {
  if (!ShowBox(Msg.c_str(), 0)) RaiseLastError("MessageBoxA");
}

void ShowErrorBox(const char* text) noexcept { ShowBox(text, MB_ICONERROR); }

}  // namespace classlib
