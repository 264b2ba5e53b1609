#include "classlib/dialogs.h"

#include <windows.h>

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "classlib/program_title.h"
#include "classlib/window_handle.h"

namespace classlib {

namespace {

constexpr char kDialogClass[] = "#32770";

// Set while a box of ours is about to appear on this thread; the hook clears it once it
// has centred the box, so that a box the user moves later stays where it was put.
thread_local bool centre_next_box = false;
// The exit code of a WM_QUIT that a box's modal loop took from this thread's queue while the
// box was open.
thread_local std::optional<WPARAM> quit_taken;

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

LRESULT CALLBACK NoteQuit(int code, WPARAM removal, LPARAM lparam) noexcept {
  const auto* const message = reinterpret_cast<const MSG*>(lparam);
  if (code == HC_ACTION && removal == PM_REMOVE && message->message == WM_QUIT) {
    quit_taken = message->wParam;
  }
  return ::CallNextHookEx(nullptr, code, removal, lparam);
}

// Shows the box modal to the active window, which stays disabled until the box closes;
// with no active window the box disables all of this thread's windows. How the box ended
// is not looked at: MessageBoxA gives 0 for a box destroyed from outside, and some modal
// loops give 0 when a WM_QUIT ends them.
void ShowBox(const char* text, UINT icon) noexcept {
  const DWORD thread = ::GetCurrentThreadId();
  const UniqueHook centre(::SetWindowsHookExA(WH_CBT, &CentreOnActivate, nullptr, thread));
  const UniqueHook quit_watch(::SetWindowsHookExA(WH_GETMESSAGE, &NoteQuit, nullptr, thread));
  const bool outer_centre = std::exchange(centre_next_box, static_cast<bool>(centre));
  const std::optional<WPARAM> outer_quit = std::exchange(quit_taken, std::nullopt);
  const HWND owner = ::GetActiveWindow();
  const bool owner_enabled = owner != nullptr && ::IsWindowEnabled(owner) != FALSE;
  const UINT modality = owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL;
  ::MessageBoxA(owner, text, ProgramTitle().c_str(), MB_OK | icon | modality);
  centre_next_box = outer_centre;
  // Only a box closed by its own button or key enables its owner again; one ended by a
  // WM_QUIT or destroyed from outside leaves it disabled.
  if (owner_enabled && ::IsWindow(owner) && !::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, TRUE);
  }
  // A modal loop ends on WM_QUIT; whether it hands the message on differs between
  // systems. Post it again with its code, so that the loop that called us ends too (where
  // the WM_QUIT is still pending this changes nothing).
  if (quit_taken) ::PostQuitMessage(static_cast<int>(*quit_taken));
  quit_taken = outer_quit;
}

}  // namespace

void ShowMessage(const std::string& Msg) noexcept { ShowBox(Msg.c_str(), 0); }

void ShowErrorBox(const char* text) noexcept { ShowBox(text, MB_ICONERROR); }

}  // namespace classlib
