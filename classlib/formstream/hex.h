#pragma once

// Hexadecimal digits, as the text form writes binary data and as messages show bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace classlib::formstream::detail {

inline constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Two upper-case digits, high nibble first.
inline void AppendHex(std::string& out, std::uint8_t byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

// "0x0A": how bytes appear in messages.
inline std::string HexByte(std::uint8_t byte) {
  std::string text = "0x";
  AppendHex(text, byte);
  return text;
}

}  // namespace classlib::formstream::detail
