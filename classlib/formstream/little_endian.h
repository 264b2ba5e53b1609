#pragma once

// Numbers as little-endian bytes: the order of every multi-byte number in a stream and
// in the raw float notation of the text form.

#include <cstddef>
#include <cstdint>
#include <span>

namespace classlib::formstream::detail {

// The number that `bytes` (at most 8) hold, least significant byte first.
inline std::uint64_t LoadLittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    value |= std::uint64_t{bytes[i]} << (8 * i);
  }
  return value;
}

// The low out.size() bytes (at most 8) of `value`, least significant byte first.
inline void StoreLittleEndian(std::uint64_t value, std::span<std::uint8_t> out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace classlib::formstream::detail
