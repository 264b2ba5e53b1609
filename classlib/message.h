#pragma once

// Building error messages from text and numbers (GCC 12's standard library has no
// std::format). The work is done out of line, so that each message costs a call
// rather than its own copy of the joining and the number conversion.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace classlib {

namespace detail {

// A number's decimal digits, held without allocating.
class Decimal {
 public:
  explicit Decimal(std::int64_t number);
  explicit Decimal(std::uint64_t number);

  explicit operator std::string_view() const { return {digits_.data(), size_}; }

  // A sign and 20 digits hold any 64-bit integer.
  using Digits = std::array<char, 24>;

 private:
  Digits digits_{};
  std::size_t size_ = 0;
};

std::string Join(std::initializer_list<std::string_view> parts);

inline std::string_view Piece(std::string_view text) { return text; }

// Characters and booleans would print as numbers, so they are kept out.
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) Decimal Piece(T number) {
  if constexpr (std::signed_integral<T>) {
    return Decimal(static_cast<std::int64_t>(number));
  } else {
    return Decimal(static_cast<std::uint64_t>(number));
  }
}

}  // namespace detail

// The parts one after another: strings as they are, integers in decimal.
template <typename... Parts>
std::string Cat(const Parts&... parts) {
  return detail::Join({std::string_view(detail::Piece(parts))...});
}

}  // namespace classlib
