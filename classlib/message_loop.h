#pragma once

#include <windows.h>

namespace classlib {

// What the application's message loop does with each message it takes from the queue:
// Tab, Shift+Tab, Space and Enter work on every form as in a dialog; the rest is
// translated and dispatched to its window.
void HandleMessage(MSG& message);

// Handles the messages waiting in this thread's queue, as the loop would, and returns. A
// WM_QUIT is left in the queue for the loop that ends on it.
void ProcessMessages();

}  // namespace classlib
