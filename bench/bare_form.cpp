// The baseline for Keeper's start-up, size and CPU: the same main window built with nothing
// but Win32 calls. A plain window captioned "Form1" at the form's designed place and size
// (tests/testbed/form1_design.h), in the button face colour, with the two push buttons in
// their places and font; Tab moves between them. Button1 does
// nothing; each press of Button2 starts a thread that looks for the target's window once a
// second, as a watchdog does while the target runs (it never starts the target). Closing
// the window ends the program with status 0.
#include <windows.h>

#include <memory>
#include <type_traits>

#include "supervision/target.h"
#include "tests/testbed/form1_design.h"

namespace {

constexpr char kClassName[] = "KeeperBareForm";

struct FontDeleter {
  void operator()(HFONT font) const noexcept { ::DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

constexpr int kButton2Id = 2;

// A watchdog's loop with the target's window present: probe, then pause.
DWORD WINAPI ProbeLoop(LPVOID) {
  for (;;) {
    static_cast<void>(::FindWindowA(nullptr, supervision::kTarget.window_title));
    ::Sleep(1000);
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == kButton2Id && HIWORD(wparam) == BN_CLICKED) {
        const HANDLE thread = ::CreateThread(nullptr, 0, ProbeLoop, nullptr, 0, nullptr);
        if (thread != nullptr) ::CloseHandle(thread);
      }
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  window_class.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
  window_class.lpszClassName = kClassName;
  if (::RegisterClassA(&window_class) == 0) return 1;

  // The form's font at 96 pixels per inch.
  const UniqueFont font(::CreateFontA(testbed::kForm1FontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                      FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                                      testbed::kForm1FontName));

  const testbed::Placement& place = testbed::kForm1Place;
  const HWND form =
      ::CreateWindowExA(0, kClassName, testbed::kForm1Caption, WS_OVERLAPPEDWINDOW, place.left,
                        place.top, place.width, place.height, nullptr, nullptr, instance, nullptr);
  if (form == nullptr) return 1;
  int id = 1;
  for (const testbed::ButtonDesign& button : testbed::kForm1Buttons) {
    const testbed::Placement& at = button.in_client_area;
    const HWND control = ::CreateWindowExA(
        0, "BUTTON", button.caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, at.left,
        at.top, at.width, at.height, form, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)),
        instance, nullptr);
    ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
  }
  ::ShowWindow(form, show);
  ::UpdateWindow(form);

  MSG message;
  BOOL got = FALSE;
  while ((got = ::GetMessageA(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    if (::IsDialogMessageA(form, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}
