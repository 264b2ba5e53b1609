#pragma once

#include <string>

namespace classlib {

// A modal box centred on the screen, captioned with the program's title, showing
// `Msg` and one button "OK". Returns once the box is gone, however it went (its button, a
// key, a WM_QUIT, its window destroyed), and raises nothing: what the caller does next
// follows either way. A WM_QUIT that ended the box still ends the caller's message loop.
void ShowMessage(const std::string& Msg) noexcept;

// The same box with the error icon.
void ShowErrorBox(const char* text) noexcept;

}  // namespace classlib
