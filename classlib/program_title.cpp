#include "classlib/program_title.h"

#include <windows.h>

#include <array>

namespace classlib {

std::string TitleFromPath(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  const std::size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) path.remove_suffix(path.size() - dot);
  return std::string(path);
}

// A title that cannot be allocated this small ends the process either way.
const std::string& ProgramTitle() noexcept {
  static const std::string title = [] {
    std::array<char, MAX_PATH> path{};
    const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), path.size());
    return TitleFromPath(std::string_view(path.data(), length));
  }();
  return title;
}

}  // namespace classlib
