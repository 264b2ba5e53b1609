/*
 * Reads the binary form stream into a tree of Objects, writes such a tree back, and implements the
 * Value type that carries property data in both directions. StreamReader moves one cursor over the
 * input and descends from objects to properties to values, reporting bad input with its byte
 * offset. StreamWriter visits the tree in the same order and appends to one buffer. A zero byte
 * ends child lists, property lists, lists, sets and collections, so the writer refuses content
 * that would be taken for that end. Integers and plain strings are written in their smallest
 * encoding, so a round trip can change bytes without changing content.
 */
#include "classlib/formstream/form_stream.h"

#include "classlib/formstream/message.h"

#include <algorithm>
#include <bit>
#include <concepts>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace classlib::formstream {

using detail::Cat;
using detail::HexByte;

namespace {

constexpr std::string_view kSignature = "TPF0";
// The high four bits mark a prefix byte and the low four carry the flags, so 0xF3 means inherited
// with a child position.
constexpr std::uint8_t kPrefixMark = 0xF0;
constexpr std::uint8_t kFlagInherited = 0x01;
constexpr std::uint8_t kFlagChildPosition = 0x02;
constexpr std::uint8_t kFlagInline = 0x04;
// The one flag bit without a meaning here; the reader rejects it instead of dropping it.
constexpr std::uint8_t kUnknownFlags = 0x08;
// The length of a short string is stored in a single byte.
constexpr std::size_t kMaxShortString = 255;

constexpr bool IsIntegerType(ValueType type) {
  return type == ValueType::kInt8 || type == ValueType::kInt16 || type == ValueType::kInt32 ||
         type == ValueType::kInt64;
}

// These kinds keep their data as a 64-bit pattern. Extended is kept as a byte array and currency
// as a signed integer, so neither belongs here.
constexpr bool IsFloatBitsType(ValueType type) {
  return type == ValueType::kSingle || type == ValueType::kDouble || type == ValueType::kDate;
}

constexpr std::uint8_t TypeByte(ValueType type) { return static_cast<std::uint8_t>(type); }

}  // namespace

// Only the low eight bits are shown, always as two digits: 10 gives "0x0A".
std::string detail::HexByte(unsigned byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  return {'0', 'x', kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
}

// ---------------------------------------------------------------------------
// Value

Value::Value() : Value(ValueType::kNull, std::monostate{}) {}

// The tag and the data are taken as given. Whoever calls this must pair them correctly, because
// the accessors pick the variant alternative from the tag alone.
Value::Value(ValueType type, Data data) : type_(type), data_(std::move(data)) {}

Value Value::Null() { return {}; }
Value Value::Nil() { return {ValueType::kNil, std::monostate{}}; }
Value Value::Boolean(bool value) {
  return {value ? ValueType::kTrue : ValueType::kFalse, std::monostate{}};
}

// Chooses the narrowest type that holds the value: 127 is an int8, 128 an int16, 40000 an int32.
// The data stays an int64 whatever the tag, so AsInteger has a single alternative to read. The
// lambda's argument serves only to name the type to test.
Value Value::Integer(std::int64_t value) {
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
  // The size is read before the string is moved from. 255 bytes still make a short string, 256 a
  // long one.
  const ValueType type = value.size() <= kMaxShortString ? ValueType::kString : ValueType::kLString;
  return {type, std::move(value)};
}

Value Value::Identifier(std::string name) { return {ValueType::kIdent, std::move(name)}; }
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
  // The 32 bits of a single sit in the low half of the 64-bit pattern, with the high half zero.
  return {ValueType::kSingle, std::uint64_t{std::bit_cast<std::uint32_t>(value)}};
}
Value Value::Double(double value) {
  return {ValueType::kDouble, std::bit_cast<std::uint64_t>(value)};
}
Value Value::Date(double days) { return {ValueType::kDate, std::bit_cast<std::uint64_t>(days)}; }

Value Value::FloatFromBits(ValueType type, std::uint64_t bits) {
  if (!IsFloatBitsType(type)) {
    throw Exception("FloatFromBits needs single, double or date");
  }
  // Clearing the high half gives the same data that Single stores, so equal singles have equal
  // FloatBits.
  if (type == ValueType::kSingle) {
    bits &= std::numeric_limits<std::uint32_t>::max();
  }
  return {type, bits};
}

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
  // Reached only if type_ holds a number that none of the cases lists.
  return "unknown";
}

bool Value::IsInteger() const { return IsIntegerType(type_); }
bool Value::IsString() const { return type_ == ValueType::kString || type_ == ValueType::kLString; }
bool Value::IsBoolean() const { return type_ == ValueType::kFalse || type_ == ValueType::kTrue; }

// Runs before each std::get, so a wrong kind is reported with both names instead of as
// std::bad_variant_access.
void Value::Require(bool matches, std::string_view expected) const {
  if (!matches) {
    throw Exception(Cat("expected ", expected, " value, found ", KindName()));
  }
}

std::int64_t Value::AsInteger() const {
  // Currency is stored in the same int64 alternative, so the variant alone would not tell the two
  // apart.
  Require(IsInteger(), "an integer");
  return std::get<std::int64_t>(data_);
}
const std::string& Value::AsString() const {
  Require(IsString(), "a string");
  return std::get<std::string>(data_);
}
const std::string& Value::AsIdentifier() const {
  // Strings, identifiers and UTF-8 strings share the std::string alternative; only the type check
  // separates them. The reference returned points into this Value and lasts no longer than its
  // data.
  Require(IsIdentifier(), "an identifier");
  return std::get<std::string>(data_);
}
bool Value::AsBoolean() const {
  Require(IsBoolean(), "a boolean");
  // Booleans carry no data: the type itself is the answer.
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
double Value::AsDouble() const {
  Require(type_ == ValueType::kDouble, "a double");
  return std::bit_cast<double>(std::get<std::uint64_t>(data_));
}
double Value::AsDate() const {
  Require(type_ == ValueType::kDate, "a date");
  return std::bit_cast<double>(std::get<std::uint64_t>(data_));
}
// Gives the stored pattern unchanged, NaN payloads included. For a single only the low 32 bits are
// in use.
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

// The exception text carries the offset, as in "offset 12: empty class name", while detail_ keeps
// the message without it.
FormStreamError::FormStreamError(const std::string& detail, std::size_t offset)
    : Exception(Cat("offset ", offset, ": ", detail)), offset_(offset), detail_(detail) {}

// ---------------------------------------------------------------------------
// Reader

class StreamReader {
 public:
  // The reader only views the bytes, so they must outlive it. The tree it returns owns copies of
  // its strings and data.
  explicit StreamReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Object ReadRoot() {
    // The size test must come first, since std::equal would read four bytes even from a shorter
    // input.
    if (bytes_.size() < kSignature.size() ||
        !std::equal(kSignature.begin(), kSignature.end(), bytes_.begin())) {
      Fail("not a form stream: the signature 'TPF0' is missing", 0);
    }
    pos_ = kSignature.size();
    Object root = ReadObject(0);
    // The root object has to fill the input exactly; leftover bytes are an error.
    if (pos_ != bytes_.size()) {
      Fail(Cat(bytes_.size() - pos_, " bytes follow the root object"), pos_);
    }
    return root;
  }

 private:
  // Being noreturn, it lets ReadValue end in a call to Fail without a return statement.
  [[noreturn]] static void Fail(const std::string& detail, std::size_t offset) {
    throw FormStreamError(detail, offset);
  }

  [[nodiscard]] std::size_t Left() const { return bytes_.size() - pos_; }

  // Comparing with what is left, instead of adding count to pos_, rules out overflow in the sum.
  void Need(std::size_t count, std::string_view what) const {
    if (count > Left()) {
      Fail(Cat("stream ends inside ", what, ": ", count, " bytes needed, ", Left(), " left"), pos_);
    }
  }

  // Bounds the recursion, so deeply nested input ends in an error before it can exhaust the stack.
  // A depth equal to kMaxNesting is still accepted.
  static void CheckDepth(int depth, std::size_t offset) {
    if (depth > kMaxNesting) {
      Fail(Cat("nesting deeper than ", kMaxNesting, " levels"), offset);
    }
  }

  // Fails at the end of the input, so the loops that look for a closing zero byte also stop on a
  // truncated stream.
  [[nodiscard]] std::uint8_t Peek(std::string_view what) const {
    Need(1, what);
    return bytes_[pos_];
  }

  std::uint8_t Byte(std::string_view what) {
    const std::uint8_t byte = Peek(what);
    ++pos_;
    return byte;
  }

  template <std::unsigned_integral T>
  T Unsigned(std::string_view what) {
    Need(sizeof(T), what);
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // The byte is cast to T before the shift, because a shift of up to 56 bits would not fit an
      // int. Bytes 34 12 give 0x1234.
      value |= static_cast<T>(static_cast<T>(bytes_[pos_ + i]) << (8 * i));
    }
    pos_ += sizeof(T);
    return value;
  }

  // Reads the unsigned pattern and reinterprets it as two's complement, so the int8 byte FF
  // becomes -1.
  template <std::signed_integral T>
  T Signed(std::string_view what) {
    return static_cast<T>(Unsigned<std::make_unsigned_t<T>>(what));
  }

  // `count` bytes that a length field at `length_offset` announced.
  std::span<const std::uint8_t> Run(std::uint64_t count, std::size_t length_offset,
                                    std::string_view what) {
    // The comparison is made in 64 bits before the cast to size_t, so a huge count cannot be cut
    // down to a small one. The error points at the length field, where the wrong number stands.
    if (count > Left()) {
      Fail(Cat(what, " of ", count, " bytes runs past the end (", Left(), " left)"), length_offset);
    }
    const auto run = bytes_.subspan(pos_, static_cast<std::size_t>(count));
    pos_ += run.size();
    return run;
  }

  static std::string Chars(std::span<const std::uint8_t> run) { return {run.begin(), run.end()}; }

  // An empty string is a single zero byte, which is why an empty name can serve as the end mark of
  // property lists and sets.
  std::string ShortString(std::string_view what) {
    const std::size_t at = pos_;
    const std::uint8_t length = Byte(what);
    return Chars(Run(length, at, what));
  }

  // The field counts units, not bytes. The product is formed in 64 bits: 0x80000000 units of 2
  // bytes would overflow 32.
  std::span<const std::uint8_t> LongRun(std::string_view what, std::uint64_t unit = 1) {
    const std::size_t at = pos_;
    const std::uint64_t count = Unsigned<std::uint32_t>(what);
    return Run(count * unit, at, what);
  }

  // The order is an optional prefix with its child position, class name, object name, properties,
  // children, and a closing zero byte. Children are one level deeper, while property values start
  // at the depth of their object.
  Object ReadObject(int depth) {
    Object object;
    object.offset = pos_;
    CheckDepth(depth, pos_);
    const std::uint8_t first = Peek("an object");
    // A first byte from 0xF0 up is taken as a prefix, not as the length of a class name;
    // WriteObject puts an empty prefix before names that long.
    if ((first & 0xF0) == kPrefixMark) {
      ++pos_;
      const auto flags = static_cast<std::uint8_t>(first & 0x0F);
      if ((flags & kUnknownFlags) != 0) {
        Fail(Cat("unknown object flags ", HexByte(flags)), object.offset);
      }
      object.inherited = (flags & kFlagInherited) != 0;
      object.inlined = (flags & kFlagInline) != 0;
      if ((flags & kFlagChildPosition) != 0) {
        const std::size_t at = pos_;
        const std::int64_t position = ReadInteger("child position");
        // The position may be stored in any integer type, int64 included, so it has to be checked
        // before it is narrowed.
        if (position < std::numeric_limits<std::int32_t>::min() ||
            position > std::numeric_limits<std::int32_t>::max()) {
          Fail(Cat("child position ", position, " is out of range"), at);
        }
        object.child_position = static_cast<std::int32_t>(position);
      }
    }
    const std::size_t class_at = pos_;
    object.class_name = ShortString("a class name");
    if (object.class_name.empty()) {
      Fail("empty class name", class_at);
    }
    object.name = ShortString("an object name");
    object.properties = ReadProperties(depth);
    // A zero byte cannot start a child, because a child begins with a prefix or with the length of
    // a class name that must not be empty.
    while (Peek("a child list") != 0) {
      object.children.push_back(ReadObject(depth + 1));
    }
    ++pos_;
    return object;
  }

  std::vector<Property> ReadProperties(int depth) {
    std::vector<Property> properties;
    for (;;) {
      const std::size_t at = pos_;
      std::string name = ShortString("a property name");
      // ShortString has already consumed the zero byte, so the cursor stands just past the list.
      if (name.empty()) {
        return properties;
      }
      // The value is read before the name is moved, since ReadValue uses the name in its error
      // messages.
      Value value = ReadValue(depth, name);
      properties.push_back({std::move(name), std::move(value), at});
    }
  }

  std::int64_t ReadInteger(std::string_view what) {
    const std::size_t at = pos_;
    const auto type = static_cast<ValueType>(Byte(what));
    if (!IsIntegerType(type)) {
      Fail(Cat(what, " must be an integer, found value type ", HexByte(TypeByte(type))), at);
    }
    return IntegerPayload(type);
  }

  // Expects the type byte to be consumed already and the type to be an integer one; the default
  // branch therefore stands for int64.
  std::int64_t IntegerPayload(ValueType type) {
    switch (type) {
      case ValueType::kInt8:
        return Signed<std::int8_t>("an int8");
      case ValueType::kInt16:
        return Signed<std::int16_t>("an int16");
      case ValueType::kInt32:
        return Signed<std::int32_t>("an int32");
      default:
        return Signed<std::int64_t>("an int64");
    }
  }

  // The owner is the property name and serves only error messages; items of a list inherit it.
  Value ReadValue(int depth, std::string_view owner) {
    const std::size_t at = pos_;
    CheckDepth(depth, at);
    const std::uint8_t type_byte = Byte("a value type");
    // Checked before the cast so that numbers beyond the last known type do not reach the switch.
    // The Fail after the switch takes whatever no case handles.
    if (type_byte > TypeByte(ValueType::kDouble)) {
      Fail(Cat("unknown value type ", HexByte(type_byte), " for '", owner, "'"), at);
    }
    const auto type = static_cast<ValueType>(type_byte);
    switch (type) {
      case ValueType::kNull:
      case ValueType::kNil:
      case ValueType::kFalse:
      case ValueType::kTrue:
        return {type, std::monostate{}};
      case ValueType::kList: {
        std::vector<Value> items;
        while (Peek("a list") != 0) {
          items.push_back(ReadValue(depth + 1, owner));
        }
        ++pos_;
        return {type, std::move(items)};
      }
      case ValueType::kInt8:
      case ValueType::kInt16:
      case ValueType::kInt32:
      case ValueType::kInt64:
      case ValueType::kCurrency:
        // The type found in the stream is kept even if a narrower one would do: a 5 stored as
        // int32 stays kInt32 until the writer shrinks it.
        return {type, type == ValueType::kCurrency ? Signed<std::int64_t>("a currency")
                                                   : IntegerPayload(type)};
      case ValueType::kExtended: {
        ExtendedBytes bytes{};
        // An extended has a fixed size and no length field, so errors point at the type byte.
        const auto run = Run(bytes.size(), at, "an extended");
        std::copy(run.begin(), run.end(), bytes.begin());
        return {type, bytes};
      }
      case ValueType::kString:
        return {type, ShortString("a string")};
      case ValueType::kIdent:
        return {type, ShortString("an identifier")};
      case ValueType::kLString:
        return {type, Chars(LongRun("a long string"))};
      case ValueType::kUtf8String:
        return {type, Chars(LongRun("a UTF-8 string"))};
      case ValueType::kBinary: {
        const auto run = LongRun("a binary");
        return {type, std::vector<std::uint8_t>(run.begin(), run.end())};
      }
      case ValueType::kWString: {
        const auto run = LongRun("a wide string", 2);
        std::u16string units(run.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
          // Each unit is stored low byte first: 41 00 becomes 0x0041. Surrogates stay separate
          // units and are not checked for pairing.
          units[i] = static_cast<char16_t>(run[2 * i] | (run[2 * i + 1] << 8));
        }
        return {type, std::move(units)};
      }
      case ValueType::kSet: {
        std::vector<std::string> elements;
        for (std::string element = ShortString("a set"); !element.empty();
             element = ShortString("a set")) {
          elements.push_back(std::move(element));
        }
        return {type, std::move(elements)};
      }
      case ValueType::kCollection:
        return {type, ReadCollection(depth)};
      case ValueType::kSingle:
        return {type, std::uint64_t{Unsigned<std::uint32_t>("a single")}};
      case ValueType::kDouble:
      case ValueType::kDate:
        return {type, Unsigned<std::uint64_t>(type == ValueType::kDate ? "a date" : "a double")};
    }
    Fail("unreachable value type", at);
  }

  // An item is an optional integer index, the byte 0x01 and a property list; a zero byte where an
  // item would start ends the collection.
  std::vector<CollectionItem> ReadCollection(int depth) {
    std::vector<CollectionItem> items;
    for (;;) {
      const std::size_t at = pos_;
      const std::uint8_t next = Peek("a collection");
      if (next == 0) {
        ++pos_;
        return items;
      }
      CollectionItem item;
      // The type byte was only peeked at, so ReadInteger can consume it. Without an index the
      // field stays unset, which differs from an index of 0.
      if (IsIntegerType(static_cast<ValueType>(next))) {
        item.index = ReadInteger("a collection item index");
      }
      const std::size_t open_at = pos_;
      if (const std::uint8_t open = Byte("a collection item"); open != TypeByte(ValueType::kList)) {
        Fail(Cat("expected a collection item (0x01), found ", HexByte(open)),
             item.index ? open_at : at);
      }
      item.properties = ReadProperties(depth + 1);
      items.push_back(std::move(item));
    }
  }

  std::span<const std::uint8_t> bytes_;
  // Index of the next unread byte. It advances only after a bounds check and so stays at or below
  // bytes_.size(), which Left relies on for its subtraction.
  std::size_t pos_ = 0;
};

Object ReadStream(std::span<const std::uint8_t> bytes) { return StreamReader(bytes).ReadRoot(); }

// ---------------------------------------------------------------------------
// Writer

namespace {

// Builds the stream in memory and hands it over only when complete; if anything throws, the
// partial bytes go away with the writer.
class StreamWriter {
 public:
  std::vector<std::uint8_t> WriteRoot(const Object& root) {
    out_.assign(kSignature.begin(), kSignature.end());
    WriteObject(root, 0);
    // out_ is a member, so without std::move the whole buffer would be copied.
    return std::move(out_);
  }

 private:
  // Uses the same limit and the same way of counting levels as the reader, so nesting accepted
  // here is also accepted when read. Keep the two in step.
  static void CheckDepth(int depth) {
    if (depth > kMaxNesting) {
      throw Exception(Cat("form nests deeper than ", kMaxNesting, " levels"));
    }
  }

  void Byte(std::uint8_t byte) { out_.push_back(byte); }
  void Type(ValueType type) { Byte(TypeByte(type)); }

  // Writes the low byte first, the mirror of Unsigned in the reader. Shifting the unsigned pattern
  // keeps the sign out of it: -2 as an int16 becomes FE FF.
  template <std::integral T>
  void Fixed(T value) {
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
  }

  void Chars(std::string_view chars) { out_.insert(out_.end(), chars.begin(), chars.end()); }

  void ShortString(std::string_view text, std::string_view what) {
    // Text that is too long is refused, not cut. Empty text is written as a lone zero byte, so
    // callers for whom that would be an end mark test for it beforehand.
    if (text.size() > kMaxShortString) {
      throw Exception(Cat(what, " '", text.substr(0, 20), "...' is longer than 255 characters"));
    }
    Byte(static_cast<std::uint8_t>(text.size()));
    Chars(text);
  }

  // The count is in the caller's units: bytes for strings and binaries, 16-bit units for wide
  // strings.
  void Length(std::size_t count, std::string_view what) {
    if (count > std::numeric_limits<std::uint32_t>::max()) {
      throw Exception(Cat(what, " of ", count, " bytes is too long for the stream"));
    }
    Fixed(static_cast<std::uint32_t>(count));
  }

  // Value::Integer picks the type, so the narrowing casts below lose nothing. 300 becomes the
  // int16 type byte followed by 2C 01.
  void Integer(std::int64_t value) {
    const Value canonical = Value::Integer(value);
    Type(canonical.Type());
    switch (canonical.Type()) {
      case ValueType::kInt8:
        Fixed(static_cast<std::int8_t>(value));
        break;
      case ValueType::kInt16:
        Fixed(static_cast<std::int16_t>(value));
        break;
      case ValueType::kInt32:
        Fixed(static_cast<std::int32_t>(value));
        break;
      default:
        Fixed(value);
        break;
    }
  }

  void WriteObject(const Object& object, int depth) {
    CheckDepth(depth);
    if (object.class_name.empty()) {
      throw Exception(Cat("object '", object.name, "' has no class name"));
    }
    // The optional itself is tested, not the number in it, so a child position of 0 is written
    // too.
    const auto flags = static_cast<std::uint8_t>((object.inherited ? kFlagInherited : 0) |
                                                 (object.child_position ? kFlagChildPosition : 0) |
                                                 (object.inlined ? kFlagInline : 0));
    // A class name of 240 characters or more would read as a prefix: an empty
    // prefix in front keeps it a name.
    if (flags != 0 || object.class_name.size() >= kPrefixMark) {
      // Marker and flags share one byte: inherited and inlined together give 0xF5. The child
      // position must follow directly, where ReadObject looks for it.
      Byte(kPrefixMark | flags);
      if (object.child_position) {
        Integer(*object.child_position);
      }
    }
    ShortString(object.class_name, "class name");
    ShortString(object.name, "object name");
    WriteProperties(object.properties, depth);
    for (const Object& child : object.children) {
      WriteObject(child, depth + 1);
    }
    Byte(0);
  }

  void WriteProperties(const std::vector<Property>& properties, int depth) {
    for (const Property& property : properties) {
      // An empty name would be read as the end of the list, and the bytes after it would be
      // misread as children.
      if (property.name.empty()) {
        throw Exception("a property has an empty name");
      }
      ShortString(property.name, "property name");
      WriteValue(property.value, depth);
    }
    Byte(0);
  }

  void WriteValue(const Value& value, int depth) {
    CheckDepth(depth);
    // Integers and strings are handled first because the type written may differ from the one
    // stored. They must return before the stored type byte goes out below.
    switch (value.Type()) {
      case ValueType::kInt8:
      case ValueType::kInt16:
      case ValueType::kInt32:
      case ValueType::kInt64:
        Integer(value.AsInteger());
        return;
      case ValueType::kString:
      case ValueType::kLString:
        // The length decides, not the stored type: a long string of 10 bytes read from a stream is
        // written back as a short one.
        if (const std::string& text = value.AsString(); text.size() <= kMaxShortString) {
          Type(ValueType::kString);
          ShortString(text, "string");
        } else {
          Type(ValueType::kLString);
          Length(text.size(), "long string");
          Chars(text);
        }
        return;
      default:
        break;
    }
    Type(value.Type());
    switch (value.Type()) {
      case ValueType::kList:
        for (const Value& item : value.AsList()) {
          // Only items of a list are affected; as the value of a property a null is written like
          // any other type byte.
          if (item.IsNull()) {
            throw Exception("a null cannot stand inside a list: it would end the list");
          }
          WriteValue(item, depth + 1);
        }
        Byte(0);
        break;
      case ValueType::kExtended:
        out_.insert(out_.end(), value.AsExtended().begin(), value.AsExtended().end());
        break;
      case ValueType::kIdent:
        ShortString(value.AsIdentifier(), "identifier");
        break;
      case ValueType::kBinary:
        Length(value.AsBinary().size(), "binary");
        out_.insert(out_.end(), value.AsBinary().begin(), value.AsBinary().end());
        break;
      case ValueType::kSet:
        for (const std::string& element : value.AsSet()) {
          if (element.empty()) {
            throw Exception("a set element is empty: it would end the set");
          }
          ShortString(element, "set element");
        }
        Byte(0);
        break;
      case ValueType::kCollection:
        for (const CollectionItem& item : value.AsCollection()) {
          if (item.index) {
            Integer(*item.index);
          }
          // The list type byte serves as the opening mark of an item. Each item is closed by the
          // zero byte from WriteProperties, the collection by the one after the loop.
          Type(ValueType::kList);
          WriteProperties(item.properties, depth + 1);
        }
        Byte(0);
        break;
      case ValueType::kSingle:
        // The cast selects the four-byte form; for a single the upper half of the pattern is zero.
        Fixed(static_cast<std::uint32_t>(value.FloatBits()));
        break;
      case ValueType::kDouble:
      case ValueType::kDate:
        Fixed(value.FloatBits());
        break;
      case ValueType::kCurrency:
        Fixed(value.AsCurrency());
        break;
      case ValueType::kWString:
        // The number of units is written, not of bytes; the reader multiplies it by two.
        Length(value.AsWideString().size(), "wide string");
        for (const char16_t unit : value.AsWideString()) {
          Fixed(static_cast<std::uint16_t>(unit));
        }
        break;
      case ValueType::kUtf8String:
        Length(value.AsUtf8String().size(), "UTF-8 string");
        Chars(value.AsUtf8String());
        break;
      default:  // null, nil, false, true: the type byte says it all
        break;
    }
  }

  std::vector<std::uint8_t> out_;
};

}  // namespace

std::vector<std::uint8_t> WriteStream(const Object& root) { return StreamWriter().WriteRoot(root); }

}  // namespace classlib::formstream
