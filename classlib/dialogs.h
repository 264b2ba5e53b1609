#pragma once

#include <string>

namespace classlib {

// A modal box centred on the screen, captioned with the application's title, showing
// `Msg` and one button "OK". Returns once the box is closed, however that happens.
void ShowMessage(const std::string& Msg);

// The same box with the error icon; never throws, as it reports failures itself.
void ShowErrorBox(const char* text) noexcept;

}  // namespace classlib
