/*
 * Builds and reads the tagged values of a form tree. Factories pair a ValueType with the variant
 * alternative that stores it, and the As accessors check that tag through Require before they
 * fetch the alternative. Several tags share one alternative, so the tag alone tells a currency
 * from an integer. Integer and String choose the narrowest tag that fits, while StreamReader uses
 * the private constructor to keep the tag it read. Accessors that return references point into the
 * value itself, so the value must outlive their use.
 */
#include "classlib/formstream/form_tree.h"

#include <bit>
#include <limits>
#include <string>
#include <utility>

#include "classlib/exception.h"
#include "classlib/formstream/stream_format.h"
#include "classlib/message.h"

namespace classlib::formstream {

using detail::IsFloatBitsType;
using detail::IsIntegerType;
using detail::kMaxShortString;

Value::Value() : Value(ValueType::kNull, std::monostate{}) {}

// Does not check that tag and data belong together; the caller must pair them. A wrong pair would
// pass Require and then make std::get throw std::bad_variant_access instead of
// classlib::Exception.
Value::Value(ValueType type, Data data) : type_(type), data_(std::move(data)) {}

Value Value::Null() { return {}; }
Value Value::Nil() { return {ValueType::kNil, std::monostate{}}; }
Value Value::Boolean(bool value) {
  return {value ? ValueType::kTrue : ValueType::kFalse, std::monostate{}};
}

// Tries widths from narrow to wide: 127 becomes kInt8, 128 kInt16, 40000 kInt32. The payload is
// int64 whatever the tag, but equality compares tags too, so a 5 read as int16 differs from
// Integer(5).
Value Value::Integer(std::int64_t value) {
  // The unnamed argument only lets T be deduced; its value is not used.
  auto fits = [value]<typename T>(T) {
    return value >= std::numeric_limits<T>::min() && value <= std::numeric_limits<T>::max();
  };
  ValueType type = ValueType::kInt64;
  if (fits(std::int8_t{})) {
    type = ValueType::kInt8;
  } else if (fits(std::int16_t{})) {
    type = ValueType::kInt16;
  } else if (fits(std::int32_t{})) {
    type = ValueType::kInt32;
  }
  return {type, value};
}

Value Value::String(std::string value) {
  // The size must be read before the string is moved away. It counts bytes: 255 still gives
  // kString, 256 gives kLString.
  const ValueType type = value.size() <= kMaxShortString ? ValueType::kString : ValueType::kLString;
  return {type, std::move(value)};
}

Value Value::Identifier(std::string name) { return {ValueType::kIdent, std::move(name)}; }
// Keeps order and duplicates, so the same names in another order compare unequal.
Value Value::Set(std::vector<std::string> elements) {
  return {ValueType::kSet, std::move(elements)};
}
Value Value::List(std::vector<Value> items) { return {ValueType::kList, std::move(items)}; }
Value Value::Collection(std::vector<CollectionItem> items) {
  return {ValueType::kCollection, std::move(items)};
}
Value Value::Binary(std::vector<std::uint8_t> bytes) {
  return {ValueType::kBinary, std::move(bytes)};
}
Value Value::Extended(const ExtendedBytes& bytes) { return {ValueType::kExtended, bytes}; }
Value Value::Single(float value) {
  // Widens the 32-bit pattern into the slot doubles use, with the upper half zero: 1.0f is held as
  // 0x3F800000.
  return {ValueType::kSingle, std::uint64_t{std::bit_cast<std::uint32_t>(value)}};
}
Value Value::Double(double value) {
  return {ValueType::kDouble, std::bit_cast<std::uint64_t>(value)};
}
Value Value::Date(double days) { return {ValueType::kDate, std::bit_cast<std::uint64_t>(days)}; }

// Takes the pattern without passing it through a floating-point type. Extended is refused because
// its ten bytes do not fit in 64 bits.
Value Value::FloatFromBits(ValueType type, std::uint64_t bits) {
  if (!IsFloatBitsType(type)) {
    throw Exception("FloatFromBits needs single, double or date");
  }
  if (type == ValueType::kSingle) {
    // Stray high bits would make equal singles compare unequal and would show up in FloatBits.
    bits &= std::numeric_limits<std::uint32_t>::max();
  }
  return {type, bits};
}

// 1.5 is passed as 15000.
Value Value::Currency(std::int64_t ten_thousandths) {
  return {ValueType::kCurrency, ten_thousandths};
}
Value Value::WideString(std::u16string units) { return {ValueType::kWString, std::move(units)}; }
Value Value::Utf8String(std::string bytes) { return {ValueType::kUtf8String, std::move(bytes)}; }

std::string_view Value::KindName() const {
  switch (type_) {
    case ValueType::kNull:
      return "null";
    case ValueType::kList:
      return "list";
    case ValueType::kInt8:
    case ValueType::kInt16:
    case ValueType::kInt32:
    case ValueType::kInt64:
      return "integer";
    case ValueType::kExtended:
      return "extended";
    case ValueType::kString:
    case ValueType::kLString:
      return "string";
    case ValueType::kIdent:
      return "identifier";
    case ValueType::kFalse:
    case ValueType::kTrue:
      return "boolean";
    case ValueType::kBinary:
      return "binary";
    case ValueType::kSet:
      return "set";
    case ValueType::kNil:
      return "nil";
    case ValueType::kCollection:
      return "collection";
    case ValueType::kSingle:
      return "single";
    case ValueType::kCurrency:
      return "currency";
    case ValueType::kDate:
      return "date";
    case ValueType::kWString:
      return "wide string";
    case ValueType::kUtf8String:
      return "UTF-8 string";
    case ValueType::kDouble:
      return "double";
  }
  return "unknown";
}

bool Value::IsInteger() const { return IsIntegerType(type_); }
bool Value::IsString() const { return type_ == ValueType::kString || type_ == ValueType::kLString; }
bool Value::IsBoolean() const { return type_ == ValueType::kFalse || type_ == ValueType::kTrue; }

// Must run before std::get in each accessor. AsInteger on a nil value throws "expected an integer
// value, found nil".
void Value::Require(bool matches, std::string_view expected) const {
  if (!matches) {
    throw Exception(Cat("expected ", expected, " value, found ", KindName()));
  }
}

std::int64_t Value::AsInteger() const {
  Require(IsInteger(), "an integer");
  return std::get<std::int64_t>(data_);
}
const std::string& Value::AsString() const {
  Require(IsString(), "a string");
  return std::get<std::string>(data_);
}
const std::string& Value::AsIdentifier() const {
  Require(IsIdentifier(), "an identifier");
  return std::get<std::string>(data_);
}
bool Value::AsBoolean() const {
  Require(IsBoolean(), "a boolean");
  // Booleans have no payload, so the tag is the answer.
  return type_ == ValueType::kTrue;
}
const std::vector<std::string>& Value::AsSet() const {
  Require(IsSet(), "a set");
  return std::get<std::vector<std::string>>(data_);
}
const std::vector<Value>& Value::AsList() const {
  Require(IsList(), "a list");
  return std::get<std::vector<Value>>(data_);
}
const std::vector<CollectionItem>& Value::AsCollection() const {
  Require(IsCollection(), "a collection");
  return std::get<std::vector<CollectionItem>>(data_);
}
const std::vector<std::uint8_t>& Value::AsBinary() const {
  Require(IsBinary(), "a binary");
  return std::get<std::vector<std::uint8_t>>(data_);
}
const ExtendedBytes& Value::AsExtended() const {
  Require(type_ == ValueType::kExtended, "an extended");
  return std::get<ExtendedBytes>(data_);
}
float Value::AsSingle() const {
  Require(type_ == ValueType::kSingle, "a single");
  return std::bit_cast<float>(static_cast<std::uint32_t>(std::get<std::uint64_t>(data_)));
}
// The bits alone do not tell the three kinds apart; check Type() before interpreting them. A
// single fills only the low 32 bits.
std::uint64_t Value::FloatBits() const {
  Require(IsFloatBitsType(type_), "a single, double or date");
  return std::get<std::uint64_t>(data_);
}
std::int64_t Value::AsCurrency() const {
  Require(type_ == ValueType::kCurrency, "a currency");
  return std::get<std::int64_t>(data_);
}
const std::u16string& Value::AsWideString() const {
  Require(type_ == ValueType::kWString, "a wide string");
  return std::get<std::u16string>(data_);
}
const std::string& Value::AsUtf8String() const {
  Require(type_ == ValueType::kUtf8String, "a UTF-8 string");
  return std::get<std::string>(data_);
}

}  // namespace classlib::formstream
