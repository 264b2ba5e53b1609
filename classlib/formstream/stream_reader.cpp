// The binary reader: a stream to its tree, every byte checked against the end.

#include <algorithm>
#include <concepts>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/hex.h"
#include "classlib/formstream/little_endian.h"
#include "classlib/formstream/stream_format.h"
#include "classlib/message.h"

namespace classlib::formstream {

using detail::HexByte;
using detail::IsIntegerType;
using detail::kFlagChildPosition;
using detail::kFlagInherited;
using detail::kFlagInline;
using detail::kPrefixMark;
using detail::kSignature;
using detail::kUnknownFlags;
using detail::LoadLittleEndian;
using detail::TypeByte;

// what() reads like "offset 12: empty class name", while the bare detail and the offset stay
// available separately.
FormStreamError::FormStreamError(const std::string& detail, std::size_t offset)
    : Exception(Cat("offset ", offset, ": ", detail)), offset_(offset), detail_(detail) {}

// Walks the bytes with one forward cursor, pos_, which moves past data only after a check against
// the end. ReadObject, ReadProperties, ReadValue and ReadCollection call one another and hand down
// a depth that bounds the recursion. The input is only viewed, so it must stay alive during the
// read; the finished tree holds copies.
class StreamReader {
 public:
  explicit StreamReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Object ReadRoot() {
    if (!IsFormStream(bytes_)) {
      Fail("not a form stream: the signature 'TPF0' is missing", 0);
    }
    // The cursor starts after the signature but still counts from the start of the stream, as do
    // the offsets in errors and in the tree.
    pos_ = kSignature.size();
    Object root = ReadObject(0);
    if (pos_ != bytes_.size()) {
      Fail(Cat(bytes_.size() - pos_, " bytes follow the root object"), pos_);
    }
    return root;
  }

 private:
  [[noreturn]] static void Fail(const std::string& detail, std::size_t offset) {
    throw FormStreamError(detail, offset);
  }

  // Cannot wrap below zero, since pos_ stays at or below the size.
  [[nodiscard]] std::size_t Left() const { return bytes_.size() - pos_; }

  // Compares with what is left instead of adding count to pos_, a sum that could overflow.
  void Need(std::size_t count, std::string_view what) const {
    if (count > Left()) {
      Fail(Cat("stream ends inside ", what, ": ", count, " bytes needed, ", Left(), " left"), pos_);
    }
  }

  // The root is level 0, so level 100 is accepted and 101 refused.
  static void CheckDepth(int depth, std::size_t offset) {
    if (depth > kMaxNesting) {
      Fail(Cat("nesting deeper than ", kMaxNesting, " levels"), offset);
    }
  }

  // Leaves the cursor in place, so callers can test for an end marker or prefix and still read the
  // byte afterwards.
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
    // Has to precede subspan, whose behaviour is undefined past the end.
    Need(sizeof(T), what);
    const auto value = static_cast<T>(LoadLittleEndian(bytes_.subspan(pos_, sizeof(T))));
    pos_ += sizeof(T);
    return value;
  }

  // Reads the same width unsigned, then converts as two's complement: the byte 0xFF as int8 gives
  // -1.
  template <std::signed_integral T>
  T Signed(std::string_view what) {
    return static_cast<T>(Unsigned<std::make_unsigned_t<T>>(what));
  }

  // `count` bytes that a length field at `length_offset` announced.
  std::span<const std::uint8_t> Run(std::uint64_t count, std::size_t length_offset,
                                    std::string_view what) {
    if (count > Left()) {
      Fail(Cat(what, " of ", count, " bytes runs past the end (", Left(), " left)"), length_offset);
    }
    // The cast cannot truncate, because count is already known to be no larger than Left().
    const auto run = bytes_.subspan(pos_, static_cast<std::size_t>(count));
    pos_ += run.size();
    return run;
  }

  static std::string Chars(std::span<const std::uint8_t> run) { return {run.begin(), run.end()}; }

  // An overrun is reported at the length byte. Length 0 gives an empty string, which property
  // lists and sets use as their end marker.
  std::string ShortString(std::string_view what) {
    const std::size_t at = pos_;
    const std::uint8_t length = Byte(what);
    return Chars(Run(length, at, what));
  }

  // The length field counts units, not bytes. Multiplying in 64 bits keeps 0xFFFFFFFF units of 2
  // bytes at 8589934590 instead of wrapping to a small run that would pass the check.
  std::span<const std::uint8_t> LongRun(std::string_view what, std::uint64_t unit = 1) {
    const std::size_t at = pos_;
    const std::uint64_t count = Unsigned<std::uint32_t>(what);
    return Run(count * unit, at, what);
  }

  // Reads an optional prefix, the class name, the object name, properties up to an empty name,
  // then children up to a zero byte.
  Object ReadObject(int depth) {
    Object object;
    object.offset = pos_;
    CheckDepth(depth, pos_);
    const std::uint8_t first = Peek("an object");
    // The same position holds either a prefix or the class name's length. 0xF1 means inherited,
    // while 0x07 is a seven-byte class name and stays unread for ShortString. An unprefixed class
    // name therefore cannot exceed 239 bytes.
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
        // The position is stored as a tagged integer of any width, int64 included, hence the range
        // check before narrowing.
        const std::int64_t position = ReadInteger("child position");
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
    // A child starts with a prefix or a nonzero name length, so a zero byte can only be the end of
    // the list.
    while (Peek("a child list") != 0) {
      object.children.push_back(ReadObject(depth + 1));
    }
    ++pos_;
    return object;
  }

  // Keeps stream order and repeated names. Values are read at the owning object's depth.
  std::vector<Property> ReadProperties(int depth) {
    std::vector<Property> properties;
    for (;;) {
      const std::size_t at = pos_;
      std::string name = ShortString("a property name");
      if (name.empty()) {
        return properties;
      }
      // ReadValue only views the name for its messages, so the name may be moved out only after
      // this call.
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

  std::int64_t IntegerPayload(ValueType type) {
    switch (type) {
      case ValueType::kInt8:
        return Signed<std::int8_t>("an int8");
      case ValueType::kInt16:
        return Signed<std::int16_t>("an int16");
      case ValueType::kInt32:
        return Signed<std::int32_t>("an int32");
      default:
        // Stands for kInt64; callers pass integer types only.
        return Signed<std::int64_t>("an int64");
    }
  }

  // The owner is used only to name the property in the unknown-type error, and list items pass on
  // the name of the property that holds them.
  Value ReadValue(int depth, std::string_view owner) {
    const std::size_t at = pos_;
    CheckDepth(depth, at);
    const std::uint8_t type_byte = Byte("a value type");
    // Type bytes run without gaps from 0 to kDouble, so one comparison makes the cast below yield
    // a named enumerator.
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
        // Zero ends the list, which is why a null cannot be an item. The bytes 01 02 05 00 give a
        // list holding the int8 5.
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
        return {type, type == ValueType::kCurrency ? Signed<std::int64_t>("a currency")
                                                   : IntegerPayload(type)};
      case ValueType::kExtended: {
        ExtendedBytes bytes{};
        // An extended has no length field, so an overrun is reported at the type byte.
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
        // The run is twice the unit count, so it is always even. Joining the bytes one pair at a
        // time avoids depending on host byte order or alignment: 41 00 gives u'A'.
        std::u16string units(run.size() / 2, u'\0');
        for (std::size_t i = 0; i < units.size(); ++i) {
          units[i] = static_cast<char16_t>(LoadLittleEndian(run.subspan(2 * i, 2)));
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

  // Each item is an optional tagged index, the byte 0x01 and a property list; a zero byte ends the
  // collection. After the type byte, 02 03 01 00 00 gives one item with index 3 and no properties.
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
      if (IsIntegerType(static_cast<ValueType>(next))) {
        item.index = ReadInteger("a collection item index");
      }
      const std::size_t open_at = pos_;
      if (const std::uint8_t open = Byte("a collection item"); open != TypeByte(ValueType::kList)) {
        Fail(Cat("expected a collection item (0x01), found ", HexByte(open)),
             item.index ? open_at : at);
      }
      // Going one level down here is what makes nested collections reach the depth limit.
      item.properties = ReadProperties(depth + 1);
      items.push_back(std::move(item));
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

bool IsFormStream(std::span<const std::uint8_t> bytes) {
  // The size test must come first: this form of std::equal does not check the end of the second
  // range.
  return bytes.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

Object ReadStream(std::span<const std::uint8_t> bytes) { return StreamReader(bytes).ReadRoot(); }

}  // namespace classlib::formstream
