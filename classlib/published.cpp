#include "classlib/published.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/exception.h"
#include "classlib/formstream/form_tree.h"
#include "classlib/message.h"

namespace classlib {

namespace {

using formstream::Value;

struct NamedColor {
  std::string_view name;
  TColor color;
};

constexpr NamedColor kColors[] = {
    {"clBtnFace", {true, COLOR_BTNFACE}},       {"clWindow", {true, COLOR_WINDOW}},
    {"clWindowText", {true, COLOR_WINDOWTEXT}}, {"clBlack", {false, RGB(0, 0, 0)}},
    {"clWhite", {false, RGB(255, 255, 255)}},
};

struct NamedCharset {
  std::string_view name;
  BYTE charset = DEFAULT_CHARSET;
};

constexpr NamedCharset kCharsets[] = {
    {"ANSI_CHARSET", ANSI_CHARSET},
    {"DEFAULT_CHARSET", DEFAULT_CHARSET},
    {"SYMBOL_CHARSET", SYMBOL_CHARSET},
    {"OEM_CHARSET", OEM_CHARSET},
};

struct NamedStyle {
  std::string_view name;
  bool TFontStyles::*flag = nullptr;
};

constexpr NamedStyle kStyles[] = {
    {"fsBold", &TFontStyles::bold},
    {"fsItalic", &TFontStyles::italic},
    {"fsUnderline", &TFontStyles::underline},
    {"fsStrikeOut", &TFontStyles::strike_out},
};

// The entry of `table` named `name`; an error naming `what` when there is none.
template <class Named, std::size_t kSize>
const Named& Find(const Named (&table)[kSize], const std::string& name, std::string_view what) {
  const auto* found = std::ranges::find(table, name, &Named::name);
  if (found == std::end(table)) throw Exception(Cat("unknown ", what, " '", name, "'"));
  return *found;
}

std::int64_t InRange(std::int64_t number, std::int64_t low, std::int64_t high,
                     std::string_view what) {
  if (number < low || number > high) throw Exception(Cat(what, " ", number, " is out of range"));
  return number;
}

}  // namespace

const PublishedProperty* PublishedClass::FindProperty(std::string_view property) const noexcept {
  for (const PublishedClass* type = this; type != nullptr; type = type->base) {
    const auto found = std::ranges::find(type->properties, property, &PublishedProperty::name);
    if (found != type->properties.end()) return &*found;
  }
  return nullptr;
}

bool PublishedClass::InheritsFrom(const PublishedClass& other) const noexcept {
  for (const PublishedClass* type = this; type != nullptr; type = type->base) {
    if (type == &other) return true;
  }
  return false;
}

int IntegerValue(const Value& value) {
  return static_cast<int>(InRange(value.AsInteger(), INT_MIN, INT_MAX, "value"));
}

TColor ColorValue(const Value& value) {
  if (value.IsInteger()) {
    return {false, static_cast<COLORREF>(InRange(value.AsInteger(), 0, 0xFFFFFF, "colour"))};
  }
  return Find(kColors, value.AsIdentifier(), "colour").color;
}

BYTE CharsetValue(const Value& value) {
  if (value.IsInteger()) {
    return static_cast<BYTE>(InRange(value.AsInteger(), 0, 255, "character set"));
  }
  return Find(kCharsets, value.AsIdentifier(), "character set").charset;
}

TFontStyles FontStylesValue(const Value& value) {
  TFontStyles styles;
  for (const std::string& style : value.AsSet()) {
    styles.*(Find(kStyles, style, "font style").flag) = true;
  }
  return styles;
}

}  // namespace classlib
