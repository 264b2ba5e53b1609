#pragma once

// The tree a form stream holds: objects with typed properties and child objects. The
// binary codec (form_stream.h) and the text form (form_text.h) both read into it and
// write from it. A value read from a stream keeps the kind it was stored as (an int16,
// a long string); values built here take the kind the writer would choose.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace classlib::formstream {

enum class ValueType : std::uint8_t {
  kNull = 0x00,
  kList,
  kInt8,
  kInt16,
  kInt32,
  kExtended,
  kString,
  kIdent,
  kFalse,
  kTrue,
  kBinary,
  kSet,
  kLString,
  kNil,
  kCollection,
  kSingle,
  kCurrency,
  kDate,
  kWString,
  kInt64,
  kUtf8String,
  kDouble
};

// Nesting of objects, lists and collections deeper than this is refused: real
// forms stay far below it, and it keeps recursion off the end of the stack.
inline constexpr int kMaxNesting = 100;

// The 10 raw bytes of an x87 extended float, kept as read so that binary round
// trips are exact whatever the bits.
using ExtendedBytes = std::array<std::uint8_t, 10>;

struct Property;
class Value;
class StreamReader;

struct CollectionItem {
  std::optional<std::int64_t> index;
  std::vector<Property> properties;

  friend bool operator==(const CollectionItem&, const CollectionItem&) = default;
};

class Value {
 public:
  // Null: a variant's Null, written as 0x00 (never inside a list).
  Value();

  static Value Null();
  static Value Nil();
  static Value Boolean(bool value);
  static Value Integer(std::int64_t value);  // smallest width that holds it
  static Value String(std::string value);    // string, or long string past 255
  static Value Identifier(std::string name);
  static Value Set(std::vector<std::string> elements);
  static Value List(std::vector<Value> items);
  static Value Collection(std::vector<CollectionItem> items);
  static Value Binary(std::vector<std::uint8_t> bytes);
  static Value Extended(const ExtendedBytes& bytes);
  static Value Single(float value);
  static Value Double(double value);
  static Value Date(double days);  // days since 1899-12-30, fraction = time of day
  // Single, double or date from its IEEE bit pattern (the low 32 bits for single).
  static Value FloatFromBits(ValueType type, std::uint64_t bits);
  static Value Currency(std::int64_t ten_thousandths);  // the value times 10000
  static Value WideString(std::u16string units);
  static Value Utf8String(std::string bytes);

  [[nodiscard]] ValueType Type() const { return type_; }
  [[nodiscard]] std::string_view KindName() const;

  [[nodiscard]] bool IsNull() const { return type_ == ValueType::kNull; }
  [[nodiscard]] bool IsInteger() const;
  [[nodiscard]] bool IsString() const;
  [[nodiscard]] bool IsIdentifier() const { return type_ == ValueType::kIdent; }
  [[nodiscard]] bool IsBoolean() const;
  [[nodiscard]] bool IsSet() const { return type_ == ValueType::kSet; }
  [[nodiscard]] bool IsList() const { return type_ == ValueType::kList; }
  [[nodiscard]] bool IsCollection() const { return type_ == ValueType::kCollection; }
  [[nodiscard]] bool IsBinary() const { return type_ == ValueType::kBinary; }

  // Each As*() throws classlib::Exception naming the expected and actual kind.
  [[nodiscard]] std::int64_t AsInteger() const;
  [[nodiscard]] const std::string& AsString() const;
  [[nodiscard]] const std::string& AsIdentifier() const;
  [[nodiscard]] bool AsBoolean() const;
  [[nodiscard]] const std::vector<std::string>& AsSet() const;
  [[nodiscard]] const std::vector<Value>& AsList() const;
  [[nodiscard]] const std::vector<CollectionItem>& AsCollection() const;
  [[nodiscard]] const std::vector<std::uint8_t>& AsBinary() const;
  [[nodiscard]] const ExtendedBytes& AsExtended() const;
  [[nodiscard]] float AsSingle() const;
  // The bit pattern of a single, double or date: exact even for NaN payloads.
  [[nodiscard]] std::uint64_t FloatBits() const;
  [[nodiscard]] std::int64_t AsCurrency() const;  // ten-thousandths
  [[nodiscard]] const std::u16string& AsWideString() const;
  [[nodiscard]] const std::string& AsUtf8String() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  friend class StreamReader;  // keeps the width and string kind it read

  // Floats are held as bit patterns: passing them through x87 registers could
  // quieten a signalling NaN and break an exact round trip.
  using Data =
      std::variant<std::monostate, std::int64_t, std::uint64_t, std::string,
                   std::vector<std::string>, std::vector<Value>, std::vector<CollectionItem>,
                   std::vector<std::uint8_t>, ExtendedBytes, std::u16string>;

  Value(ValueType type, Data data);

  void Require(bool matches, std::string_view expected) const;

  ValueType type_;
  Data data_;
};

// Offsets say where an item starts in the stream it was read from (0 when built
// otherwise). They are not part of an item's content, so equality ignores them.
struct Property {
  std::string name;
  Value value;
  std::size_t offset = 0;

  friend bool operator==(const Property& a, const Property& b) {
    return a.name == b.name && a.value == b.value;
  }
};

struct Object {
  std::string class_name;
  std::string name;
  bool inherited = false;
  bool inlined = false;
  std::optional<std::int32_t> child_position;
  std::vector<Property> properties;
  std::vector<Object> children;
  std::size_t offset = 0;

  friend bool operator==(const Object& a, const Object& b) {
    return a.class_name == b.class_name && a.name == b.name && a.inherited == b.inherited &&
           a.inlined == b.inlined && a.child_position == b.child_position &&
           a.properties == b.properties && a.children == b.children;
  }
};

}  // namespace classlib::formstream
