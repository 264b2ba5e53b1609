#pragma once

// Floats, dates and currency in the text form. A decimal literal carries a suffix for
// its kind: none for extended, s single, r double, d date, c currency. Values that no
// decimal gives back bit for bit (NaN, infinities, extended values beyond double
// precision) are written as their raw little-endian bytes, suffixed x (extended), s, r
// or d.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/formstream/form_tree.h"

namespace classlib::formstream::detail {

// The value of a decimal literal (sign, digits, fraction, exponent) of the kind `suffix`
// names. Throws classlib::Exception when it is out of range, or for currency when it
// has more than four decimals.
Value FloatFromDecimal(std::string_view literal, char suffix);

// The value that raw bytes of the kind `suffix` names hold. Throws classlib::Exception
// when their count does not fit the kind.
Value FloatFromRaw(char suffix, std::span<const std::uint8_t> bytes);

// The decimal literal of an extended, single, double, date or currency value, suffix
// included, if it reads back to the very same bits.
std::optional<std::string> DecimalText(const Value& value);

// The raw bytes of an extended, single, double or date value, and their suffix.
struct RawFloat {
  std::vector<std::uint8_t> bytes;
  char suffix = 0;
};
RawFloat RawBytes(const Value& value);

}  // namespace classlib::formstream::detail
