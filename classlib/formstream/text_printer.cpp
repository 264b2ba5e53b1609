// The text printer: a tree in the text form, indented two spaces a level, long strings
// and binary data cut into lines. Every string kind prints as quoted text and #N codes,
// which read back as an 8-bit string when every code fits a byte and as a wide string
// otherwise.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/formstream/float_text.h"
#include "classlib/formstream/form_text.h"
#include "classlib/formstream/hex.h"
#include "classlib/formstream/text_syntax.h"
#include "classlib/message.h"

namespace classlib::formstream {

using detail::AppendHex;
using detail::DecimalText;
using detail::IsLowSurrogate;
using detail::IsSurrogate;
using detail::IsValidWord;
using detail::KeywordValue;
using detail::LoneSurrogate;
using detail::RawBytes;
using detail::RawFloat;

namespace {

// Counts UTF-16 units of the string, not characters of output: a doubled quote counts once, and a
// code such as #55357 counts once too, so printed lines can be longer.
constexpr std::size_t kStringChunk = 64;
// In bytes, so a full row shows 64 hex digits.
constexpr std::size_t kBinaryChunk = 32;

// Widens each byte to one unit so that 8-bit strings can share PrintChars with the wide ones. The
// step through unsigned char matters where char is signed: byte E9 would otherwise become FFE9 and
// print as #65513 instead of #233.
std::u16string Units(std::string_view bytes) {
  std::u16string units(bytes.size(), u'\0');
  std::transform(bytes.begin(), bytes.end(), units.begin(),
                 [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  return units;
}

// The length of the UTF-8 sequence that `lead` starts, or 0 for a byte that starts none
// (a continuation byte, or a lead byte of forms that are always overlong or past U+10FFFF).
constexpr std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  // 80 to BF are continuation bytes. C0 and C1 could only encode codes below 80, which take a
  // single byte.
  if (lead < 0xC2) {
    return 0;
  }
  if (lead < 0xE0) {
    return 2;
  }
  if (lead < 0xF0) {
    return 3;
  }
  // F5 would start at code 140000, already past the last valid one. F4 can still go too far, which
  // the decoder checks on the finished code.
  return lead < 0xF5 ? 4 : 0;
}

// The UTF-16 of UTF-8 `bytes`, or the index of the first byte that starts no valid
// sequence (a stray continuation byte, an overlong form, a surrogate, a code past
// U+10FFFF, a sequence cut short).
struct Utf16OrFault {
  // After a fault this holds only what was decoded before it, so bad_byte has to be looked at
  // first.
  std::u16string units;
  // Empty when the whole input was valid.
  std::optional<std::size_t> bad_byte;
};

// Decodes one sequence per round: length from the lead byte, then the payload bits, then the
// checks on the finished code. It stops at the first fault.
Utf16OrFault Utf16FromUtf8(std::string_view bytes) {
  // Indexed by sequence length; a smaller code was written with too many bytes. E0 80 AF has
  // length 3 but decodes to 2F, below 800, and is refused.
  constexpr std::array<char32_t, 5> kLeastCode = {0, 0, 0x80, 0x800, 0x10000};
  constexpr char32_t kMaxCode = 0x10FFFF;
  constexpr char32_t kPairBase = 0x10000;
  Utf16OrFault result;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = Utf8SequenceLength(lead);
    // Checked before the inner loop, so that bytes[i + k] stays inside the input when a sequence
    // is cut short. The subtraction cannot wrap because i is below the size here.
    bool valid = length != 0 && length <= bytes.size() - i;
    // The mask keeps the payload bits of the lead: 1F for two bytes, 0F for three, 07 for four.
    // With C3 A9, C3 gives 3, and shifting by six and adding the 29 from A9 gives E9.
    char32_t code = length <= 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      // A continuation byte has 10 as its top two bits. The first one that does not ends the loop,
      // and the half-built code is then discarded.
      valid = (next & 0xC0U) == 0x80U;
      code = (code << 6U) | (next & 0x3FU);
    }
    // The comparison with kPairBase must come before the cast to 16 bits: 1D800 would be cut to
    // D800 and mistaken for a surrogate.
    if (!valid || code < kLeastCode.at(length) || code > kMaxCode ||
        (code < kPairBase && IsSurrogate(static_cast<char16_t>(code)))) {
      // The index of the lead byte, even when a later byte of the sequence is the wrong one.
      result.bad_byte = i;
      return result;
    }
    // Splits the code into a pair: 1F600 less 10000 is F600, whose upper ten bits give D83D and
    // lower ten bits DE00.
    if (code >= kPairBase) {
      code -= kPairBase;
      result.units += static_cast<char16_t>(0xD800U + (code >> 10U));
      result.units += static_cast<char16_t>(0xDC00U + (code & 0x3FFU));
    } else {
      result.units += static_cast<char16_t>(code);
    }
    // The length is at least 1 here, since 0 has already returned as a fault, so the loop always
    // moves on.
    i += length;
  }
  return result;
}

// Walks the tree once and appends to a single string. Anything without a text form throws from
// wherever it is found, and the part already written is lost with the printer, so the caller gets
// a whole text or an exception.
class Printer {
 public:
  std::string PrintRoot(const Object& root) {
    PrintObject(root, 0, root.name);
    // The text is moved out of the member, so a printer is good for one root only.
    return std::move(out_);
  }

 private:
  void Indent(int indent) { out_.append(static_cast<std::size_t>(indent) * 2, ' '); }

  // Stops words that the parser could not read back. Class and object names pass plain as true;
  // property names, identifiers and set elements pass false. The where text is used only in the
  // message.
  static void RequireWord(std::string_view text, bool plain, std::string_view what,
                          std::string_view where) {
    if (!IsValidWord(text, plain)) {
      throw Exception(Cat(where, ": ", what, " '", text, "' has no text form"));
    }
  }

  // The depth serves both as indentation and as nesting level, with the root at 0. The path
  // collects the names from the root down, for error messages only.
  void PrintObject(const Object& object, int depth, const std::string& path) {
    if (depth > kMaxNesting) {
      throw Exception(Cat(path, ": nesting deeper than ", kMaxNesting, " levels"));
    }
    RequireWord(object.class_name, true, "class name", path);
    // An empty name is allowed and leaves out the colon as well, which gives "object TTimer".
    if (!object.name.empty()) {
      RequireWord(object.name, true, "object name", path);
    }
    Indent(depth);
    out_ += object.inherited ? (object.inlined ? "inherited inline " : "inherited ")
                             : (object.inlined ? "inline " : "object ");
    if (!object.name.empty()) {
      out_ += Cat(object.name, ": ");
    }
    out_ += object.class_name;
    // A position of 0 is printed; only a missing one is left out.
    if (object.child_position) {
      out_ += Cat(" [", *object.child_position, "]");
    }
    out_ += '\n';
    // Properties have to come before the children, because the parser refuses a property that
    // follows a child object. They are indented one level more but count as the same nesting
    // depth.
    PrintProperties(object.properties, depth + 1, depth, path);
    for (const Object& child : object.children) {
      PrintObject(child, depth + 1, Cat(path, ".", child.name));
    }
    Indent(depth);
    out_ += "end\n";
  }

  // Indentation and nesting are passed separately because they drift apart: a collection moves its
  // properties in by two levels but adds only one to the nesting.
  void PrintProperties(const std::vector<Property>& properties, int indent, int depth,
                       const std::string& path) {
    for (const Property& property : properties) {
      const std::string where = Cat(path, ".", property.name);
      RequireWord(property.name, false, "property name", where);
      Indent(indent);
      out_ += Cat(property.name, " = ");
      PrintValue(property.value, indent, depth, where);
      out_ += '\n';
    }
  }

  // `depth` counts nesting as the reader does: objects, lists and collections.
  void PrintValue(const Value& value, int indent, int depth, const std::string& where) {
    // Items are checked as they are entered, so an empty list at the deepest level still prints
    // while one with an item throws.
    if (depth > kMaxNesting) {
      throw Exception(Cat(where, ": nesting deeper than ", kMaxNesting, " levels"));
    }
    // There is no default, so a new value type needs its own case here; without one, nothing would
    // be printed after the equals sign.
    switch (value.Type()) {
      case ValueType::kNull:
        out_ += "Null";
        break;
      case ValueType::kNil:
        out_ += "nil";
        break;
      case ValueType::kFalse:
        out_ += "False";
        break;
      case ValueType::kTrue:
        out_ += "True";
        break;
      case ValueType::kInt8:
      case ValueType::kInt16:
      case ValueType::kInt32:
      case ValueType::kInt64:
        // The stored width does not show in the text. The value 5 prints the same from 8 bits as
        // from 64.
        out_ += std::to_string(value.AsInteger());
        break;
      case ValueType::kString:
      case ValueType::kLString:
        PrintChars(Units(value.AsString()), indent);
        break;
      case ValueType::kUtf8String:
        PrintUtf8(value.AsUtf8String(), indent, where);
        break;
      case ValueType::kWString:
        PrintWide(value.AsWideString(), indent, where);
        break;
      case ValueType::kIdent:
        PrintIdentifier(value.AsIdentifier(), where);
        break;
      case ValueType::kSet:
        PrintSet(value.AsSet(), where);
        break;
      case ValueType::kList:
        PrintList(value.AsList(), indent, depth, where);
        break;
      case ValueType::kCollection:
        PrintCollection(value.AsCollection(), indent, depth, where);
        break;
      case ValueType::kBinary:
        // The 0 stands for no suffix, which marks plain binary data; the raw bytes of a float use
        // the same routine with a letter.
        PrintBytes(value.AsBinary(), indent, 0);
        break;
      case ValueType::kExtended:
      case ValueType::kSingle:
      case ValueType::kDouble:
      case ValueType::kDate:
      case ValueType::kCurrency:
        PrintFloat(value, indent);
        break;
    }
  }

  void PrintIdentifier(const std::string& name, const std::string& where) {
    RequireWord(name, false, "identifier", where);
    // A word like True is well formed, so RequireWord lets it pass, but it would come back as a
    // boolean instead of an identifier.
    if (KeywordValue(name)) {
      throw Exception(Cat(where, ": identifier '", name, "' would read back as a keyword"));
    }
    out_ += name;
  }

  void PrintSet(const std::vector<std::string>& elements, const std::string& where) {
    out_ += '[';
    for (std::size_t i = 0; i < elements.size(); ++i) {
      RequireWord(elements[i], false, "set element", where);
      out_ += Cat(i == 0 ? "" : ", ", elements[i]);
    }
    out_ += ']';
  }

  // Each item goes on a line of its own, one level deeper, and the closing parenthesis follows the
  // last one directly. An empty list prints as ().
  void PrintList(const std::vector<Value>& items, int indent, int depth, const std::string& where) {
    out_ += '(';
    for (const Value& item : items) {
      // The parser refuses Null between parentheses, so the text could not be read back.
      if (item.IsNull()) {
        throw Exception(Cat(where, ": a null cannot stand inside a list"));
      }
      out_ += '\n';
      Indent(indent + 1);
      PrintValue(item, indent + 1, depth + 1, where);
    }
    out_ += ')';
  }

  // Each item closes with its own end, and the bracket comes straight after the last of them.
  // Errors inside an item name the path of the collection's property, not the item.
  void PrintCollection(const std::vector<CollectionItem>& items, int indent, int depth,
                       const std::string& where) {
    out_ += '<';
    for (const CollectionItem& item : items) {
      out_ += '\n';
      Indent(indent + 1);
      out_ += "item";
      if (item.index) {
        out_ += Cat(" [", *item.index, "]");
      }
      out_ += '\n';
      PrintProperties(item.properties, indent + 2, depth + 1, where);
      Indent(indent + 1);
      out_ += "end";
    }
    out_ += '>';
  }

  // A UTF-8 string prints as the characters it encodes.
  void PrintUtf8(const std::string& bytes, int indent, const std::string& where) {
    const Utf16OrFault decoded = Utf16FromUtf8(bytes);
    if (decoded.bad_byte) {
      throw Exception(Cat(where, ": UTF-8 string has no valid UTF-8 at byte ", *decoded.bad_byte,
                          ", so it has no text form"));
    }
    PrintChars(decoded.units, indent);
  }

  void PrintWide(const std::u16string& units, int indent, const std::string& where) {
    if (const auto lone = LoneSurrogate(units)) {
      // The cast makes the message show the code as a number.
      throw Exception(Cat(where, ": wide string holds half a UTF-16 pair (code ",
                          static_cast<unsigned>(units[*lone]), " at character ", *lone,
                          "), so it has no text form"));
    }
    PrintChars(units, indent);
  }

  // Printable ASCII goes in quotes, everything else as #N, each UTF-16 code on its own;
  // long text is cut into pieces joined by + at the line ends, never inside a pair.
  void PrintChars(const std::u16string& units, int indent) {
    // Without this an empty string would leave nothing after the equals sign, since the loop below
    // would not run.
    if (units.empty()) {
      out_ += "''";
    }
    // True while a quote is open in the output. Each change between printable and other characters
    // writes one quote mark, which opens or closes as needed.
    bool quoted = false;
    std::size_t in_piece = 0;
    for (const char16_t unit : units) {
      // Tested before a unit is added, so exactly 64 units stay on one line with no dangling plus.
      // The second half of a pair is let through as unit 65, and the cut then comes before the
      // unit after it.
      if (in_piece >= kStringChunk && !IsLowSurrogate(unit)) {
        out_ += quoted ? "' +\n" : " +\n";
        // The open quote was just closed, so the next printable character has to open a new one.
        quoted = false;
        in_piece = 0;
        Indent(indent + 1);
      }
      ++in_piece;
      const bool printable = unit >= u' ' && unit <= u'~';
      if (printable != quoted) {
        out_ += '\'';
        quoted = printable;
      }
      if (!printable) {
        out_ += Cat("#", static_cast<unsigned>(unit));
      } else {
        out_ += static_cast<char>(unit);
        // A quote inside the text is written twice, so that the parser does not take it for the
        // end of the piece.
        if (unit == u'\'') {
          out_ += '\'';
        }
      }
    }
    if (quoted) {
      out_ += '\'';
    }
  }

  // Starts a new row at every 32nd byte, the first one included, so even a short value begins on
  // the line after the brace. Empty data prints as {}.
  void PrintBytes(const std::vector<std::uint8_t>& bytes, int indent, char suffix) {
    out_ += '{';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (i % kBinaryChunk == 0) {
        out_ += '\n';
        Indent(indent + 1);
      }
      AppendHex(out_, bytes[i]);
    }
    out_ += '}';
    if (suffix != 0) {
      out_ += suffix;
    }
  }

  // Decimal when it reads back to the very same bits, raw bytes otherwise.
  void PrintFloat(const Value& value, int indent) {
    // The decimal text comes with whatever suffix it needs and is written as it stands.
    if (const auto decimal = DecimalText(value); decimal) {
      out_ += *decimal;
      return;
    }
    // The suffix after the closing brace tells the parser which float type the bytes belong to.
    const RawFloat raw = RawBytes(value);
    PrintBytes(raw.bytes, indent, raw.suffix);
  }

  // The text so far. Every method appends to it in reading order and none goes back to change it.
  std::string out_;
};

}  // namespace

// Each call has its own printer, so calls share no state.
std::string PrintText(const Object& root) { return Printer().PrintRoot(root); }

}  // namespace classlib::formstream
