// The binary writer: a tree to its stream, with the encoder's canonical choices.

#include <array>
#include <concepts>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/little_endian.h"
#include "classlib/formstream/stream_format.h"
#include "classlib/message.h"

namespace classlib::formstream {

using detail::kFlagChildPosition;
using detail::kFlagInherited;
using detail::kFlagInline;
using detail::kMaxShortString;
using detail::kPrefixMark;
using detail::kSignature;
using detail::StoreLittleEndian;
using detail::TypeByte;

namespace {

// Turns a tree of objects into the bytes of a form stream, appending front to back to one buffer
// and going back over nothing. Objects, property lists and values are written by methods that call
// one another and pass a depth along, which stops a tree nested too far. The lists carry no count
// and end in a zero byte, so an entry that would itself begin with zero is refused with an
// exception. Integers and strings get their smallest encoding, whatever width or string type the
// value came with.
class StreamWriter {
 public:
  std::vector<std::uint8_t> WriteRoot(const Object& root) {
    // The signature fills the first four bytes, so the root object starts at offset 4.
    out_.assign(kSignature.begin(), kSignature.end());
    WriteObject(root, 0);
    // A member is not moved on return by itself; without the explicit move the whole buffer would
    // be copied.
    return std::move(out_);
  }

 private:
  // The root has depth 0 and a depth equal to kMaxNesting still passes, so a limit of 100 allows
  // 101 objects inside one another.
  static void CheckDepth(int depth) {
    if (depth > kMaxNesting) {
      throw Exception(Cat("form nests deeper than ", kMaxNesting, " levels"));
    }
  }

  void Byte(std::uint8_t byte) { out_.push_back(byte); }
  void Type(ValueType type) { Byte(TypeByte(type)); }

  template <std::integral T>
  void Fixed(T value) {
    std::array<std::uint8_t, sizeof(T)> bytes{};
    // The cast to unsigned keeps the bit pattern: an int8 of -2 is stored as 0xFE.
    StoreLittleEndian(static_cast<std::make_unsigned_t<T>>(value), bytes);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

  void Chars(std::string_view chars) { out_.insert(out_.end(), chars.begin(), chars.end()); }

  void ShortString(std::string_view text, std::string_view what) {
    if (text.size() > kMaxShortString) {
      throw Exception(Cat(what, " '", text.substr(0, 20), "...' is longer than 255 characters"));
    }
    Byte(static_cast<std::uint8_t>(text.size()));
    Chars(text);
  }

  void Length(std::size_t count, std::string_view what) {
    // The check must come before the narrowing below, or a count of 4294967296 would be written as
    // 0.
    if (count > std::numeric_limits<std::uint32_t>::max()) {
      throw Exception(Cat(what, " of ", count, " bytes is too long for the stream"));
    }
    Fixed(static_cast<std::uint32_t>(count));
  }

  void Integer(std::int64_t value) {
    // Value::Integer picks the width, and both the type byte and the payload follow it: 5 is
    // written as 02 05, while 128 already needs an int16.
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
    // An empty class name would be written as a zero byte, which ends the list of children it
    // stands in.
    if (object.class_name.empty()) {
      throw Exception(Cat("object '", object.name, "' has no class name"));
    }
    // The child position counts as present when the optional holds a value, so position 0 sets its
    // flag too.
    const auto flags = static_cast<std::uint8_t>((object.inherited ? kFlagInherited : 0) |
                                                 (object.child_position ? kFlagChildPosition : 0) |
                                                 (object.inlined ? kFlagInline : 0));
    // A class name of 240 characters or more would read as a prefix: an empty
    // prefix in front keeps it a name.
    if (flags != 0 || object.class_name.size() >= kPrefixMark) {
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
    // Ends the child list. A child starts with a prefix or a nonzero name length, so zero is free
    // to mean the end.
    Byte(0);
  }

  void WriteProperties(const std::vector<Property>& properties, int depth) {
    for (const Property& property : properties) {
      // A name's length byte comes first, so an empty name would read as the end of the property
      // list.
      if (property.name.empty()) {
        throw Exception("a property has an empty name");
      }
      ShortString(property.name, "property name");
      WriteValue(property.value, depth);
    }
    Byte(0);
  }

  // Integers and strings return early, because their type byte depends on the content and not on
  // the stored type. The others write their own type byte first and then the payload.
  void WriteValue(const Value& value, int depth) {
    CheckDepth(depth);
    switch (value.Type()) {
      case ValueType::kInt8:
      case ValueType::kInt16:
      case ValueType::kInt32:
      case ValueType::kInt64:
        Integer(value.AsInteger());
        return;
      case ValueType::kString:
      case ValueType::kLString:
        // A value typed as a long string but holding at most 255 characters is still written as a
        // short one.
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
          // The index is optional and brings its own integer type byte, which tells it apart from
          // the list byte that opens the item's properties.
          if (item.index) {
            Integer(*item.index);
          }
          Type(ValueType::kList);
          WriteProperties(item.properties, depth + 1);
        }
        Byte(0);
        break;
      case ValueType::kSingle:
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
        // The count is in UTF-16 units of two bytes each, so a surrogate pair counts as two.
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
