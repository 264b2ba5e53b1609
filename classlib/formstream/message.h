#pragma once

// Message building for the codec's errors (the standard library here has no
// std::format yet).

#include <concepts>
#include <string>
#include <string_view>

namespace classlib::formstream::detail {

inline void Append(std::string& out, std::string_view text) { out += text; }

template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void Append(std::string& out, T number) {
  out += std::to_string(number);
}

template <typename... Parts>
std::string Cat(const Parts&... parts) {
  std::string out;
  (Append(out, parts), ...);
  return out;
}

// "0x0A": how bytes appear in messages.
std::string HexByte(unsigned byte);

}  // namespace classlib::formstream::detail
