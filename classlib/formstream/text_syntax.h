#pragma once

// The lexical rules of the text form that its reader, its printer and float text share:
// which characters make a word, which words are values, how an integer's digits read,
// which character codes pair up.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "classlib/formstream/form_tree.h"

namespace classlib::formstream::detail {

constexpr bool IsWordStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c); }
constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
constexpr int HexValue(char c) {
  if (IsDigit(c)) {
    return c - '0';
  }
  return (c >= 'a' ? c - 'a' : c - 'A') + 10;
}

// A UTF-16 code for a character above 65535 is a pair: a high surrogate, then a low one.
constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t unit) { return IsHighSurrogate(unit) || IsLowSurrogate(unit); }

// The index of the first surrogate in `units` that is not half of a pair.
inline std::optional<std::size_t> LoneSurrogate(std::u16string_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      ++i;
    } else if (IsSurrogate(units[i])) {
      return i;
    }
  }
  return std::nullopt;
}

// Keywords and names are not case-sensitive.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// A word as the reader takes it: a name, or with `plain` false also dotted names
// (Font.Style, Form2.Button1).
inline bool IsValidWord(std::string_view text, bool plain) {
  bool start = true;
  for (const char c : text) {
    if (start ? !IsWordStart(c) : !IsWordChar(c) && (plain || c != '.')) {
      return false;
    }
    start = c == '.';
  }
  return !start;
}

// The value a keyword stands for (True, False, nil, Null), or none for any other word.
inline std::optional<Value> KeywordValue(std::string_view word) {
  if (EqualsNoCase(word, "true") || EqualsNoCase(word, "false")) {
    return Value::Boolean(EqualsNoCase(word, "true"));
  }
  if (EqualsNoCase(word, "nil")) {
    return Value::Nil();
  }
  if (EqualsNoCase(word, "null")) {
    return Value::Null();
  }
  return std::nullopt;
}

// The signed 64-bit integer that unsigned `digits` in `base` make, or none when the
// digits are not all digits or the number is out of range.
inline std::optional<std::int64_t> IntegerFromDigits(bool negative, std::string_view digits,
                                                     int base) {
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t magnitude = 0;
  const char* end = digits.data() + digits.size();
  // The digits' end bounds the parse; nothing reads up to a terminator.
  // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
  const auto result = std::from_chars(digits.data(), end, magnitude, base);
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (result.ec != std::errc{} || result.ptr != end || magnitude > limit) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

}  // namespace classlib::formstream::detail
