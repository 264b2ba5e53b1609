#pragma once

// Facts of the binary encoding that the value tree, the reader and the writer share.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "classlib/formstream/form_tree.h"

namespace classlib::formstream::detail {

inline constexpr std::string_view kSignature = "TPF0";

// An object starts with a prefix byte when its top nibble is F; the low nibble holds flags.
inline constexpr std::uint8_t kPrefixMark = 0xF0;
inline constexpr std::uint8_t kFlagInherited = 0x01;
inline constexpr std::uint8_t kFlagChildPosition = 0x02;
inline constexpr std::uint8_t kFlagInline = 0x04;
inline constexpr std::uint8_t kUnknownFlags = 0x08;

// Names, identifiers and short strings carry a one-byte length.
inline constexpr std::size_t kMaxShortString = 255;

constexpr bool IsIntegerType(ValueType type) {
  return type == ValueType::kInt8 || type == ValueType::kInt16 || type == ValueType::kInt32 ||
         type == ValueType::kInt64;
}

constexpr bool IsFloatBitsType(ValueType type) {
  return type == ValueType::kSingle || type == ValueType::kDouble || type == ValueType::kDate;
}

constexpr std::uint8_t TypeByte(ValueType type) { return static_cast<std::uint8_t>(type); }

}  // namespace classlib::formstream::detail
