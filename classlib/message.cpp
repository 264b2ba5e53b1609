#include "classlib/message.h"

#include <charconv>
#include <concepts>

namespace classlib::detail {

namespace {

// Writes the digits at the start of `out` and says how many there are.
template <std::integral T>
std::size_t WriteDigits(Decimal::Digits& out, T number) {
  const auto result = std::to_chars(out.data(), out.data() + out.size(), number);
  return static_cast<std::size_t>(result.ptr - out.data());
}

}  // namespace

Decimal::Decimal(std::int64_t number) : size_(WriteDigits(digits_, number)) {}
Decimal::Decimal(std::uint64_t number) : size_(WriteDigits(digits_, number)) {}

std::string Join(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) {
    size += part.size();
  }
  std::string out;
  out.reserve(size);
  for (const std::string_view part : parts) {
    out += part;
  }
  return out;
}

}  // namespace classlib::detail
