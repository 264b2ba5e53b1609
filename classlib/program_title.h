#pragma once

#include <string>
#include <string_view>

namespace classlib {

// The program's title, its file's name without the extension: what the application is
// called and what its boxes are captioned with. Read once, on first use.
[[nodiscard]] const std::string& ProgramTitle() noexcept;

// "C:\dir\Keeper.exe" -> "Keeper".
[[nodiscard]] std::string TitleFromPath(std::string_view path);

}  // namespace classlib
