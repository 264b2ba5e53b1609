/*
 * Shows a window with the target's title, either on the calling thread or, through TargetWindow,
 * on a thread of its own. That thread creates the window, signals the constructor, handles
 * messages until WM_QUIT and then destroys the window. Close asks for that WM_QUIT and joins the
 * thread, so the window's whole life stays on one thread, as Windows requires for DestroyWindow.
 */
#include "tests/testbed/target_window.h"

#include "classlib/unique_handle.h"
#include "classlib/window_handle.h"

namespace testbed {

namespace {

constexpr char kWindowClass[] = "KeeperTargetWindow";
constexpr SIZE kWindowSize{240, 120};
// Where a test's own target window shows: apart from the stand-in's, so neither hides
// the other.
constexpr POINT kTestWindowAt{700, 500};

LRESULT CALLBACK TargetWindowProc(HWND window, UINT message, WPARAM wparam,
                                  LPARAM lparam) noexcept {
  // Turns the window's destruction into the end of the thread's message loop.
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

ATOM RegisterTargetWindowClass() {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = TargetWindowProc;
  window_class.hInstance = ::GetModuleHandleA(nullptr);
  // A system colour is passed as a brush by adding 1 to its index, which keeps index 0 apart from
  // a null brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  return ::RegisterClassA(&window_class);
}

}  // namespace

HWND CreateTargetWindow(POINT top_left, Visibility visibility) {
  // Registered once per process, however many windows the process shows.
  static const ATOM registered = RegisterTargetWindowClass();
  if (registered == 0) return nullptr;
  const DWORD shown = visibility == Visibility::kShown ? WS_VISIBLE : 0;
  return ::CreateWindowA(kWindowClass, kTargetTitle, WS_OVERLAPPEDWINDOW | shown, top_left.x,
                         top_left.y, kWindowSize.cx, kWindowSize.cy, nullptr, nullptr,
                         ::GetModuleHandleA(nullptr), nullptr);
}

void HandleMessagesUntilQuit() {
  MSG message;
  // GetMessage gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on both.
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

TargetWindow::TargetWindow(Visibility visibility) {
  const classlib::UniqueHandle ready(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
  // The lambda borrows the raw event handle. It stays open long enough because the constructor
  // waits for the signal before `ready` is closed.
  thread_ = std::thread([this, visibility, ready = ready.get()] {
    thread_id_ = ::GetCurrentThreadId();
    // Destroyed here once the loop ends, unless the window was closed first.
    const classlib::UniqueWindow window(CreateTargetWindow(kTestWindowAt, visibility));
    ::SetEvent(ready);
    HandleMessagesUntilQuit();
  });
  ::WaitForSingleObject(ready.get(), INFINITE);
}

TargetWindow::~TargetWindow() { Close(); }

void TargetWindow::Close() {
  // Makes a second Close, such as the destructor's after an explicit one, do nothing. If the
  // window was closed by other means, the thread is still joinable and is joined here.
  if (!thread_.joinable()) return;
  ::PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
  thread_.join();
}

}  // namespace testbed
