/*
 * Pumps messages, offering each to its top-level window's dialog keyboard handling before normal
 * dispatch.
 */
#include "classlib/message_loop.h"

namespace classlib {

void HandleMessage(MSG& message) {
  const HWND root = message.hwnd != nullptr ? ::GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  if (root != nullptr && ::IsDialogMessageA(root, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageA(&message);
}

void ProcessMessages() {
  MSG message{};
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PM_REMOVE has already taken the WM_QUIT, so it is posted again with its exit code.
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    HandleMessage(message);
  }
}

}  // namespace classlib
