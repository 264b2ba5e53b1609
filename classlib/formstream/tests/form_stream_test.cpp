// The binary reader's checks and the writer's choices.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/form_text.h"

namespace classlib::formstream {
namespace {

// Checks the binary codec from both sides: what ReadStream refuses and where it says the fault
// lies, and which encoding WriteStream picks when several would do. One broad form, written as
// text and parsed, supplies a valid stream that is then cut at each length. Hand-written byte
// strings supply the malformed streams, with the offset and message each must give. The writer's
// tests compare against exact bytes or read the result back into an equal tree. Byte strings pass
// through Bytes, which copies by length, so zero bytes inside them survive.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A form whose stream holds every value type, prefix flags and nesting.
constexpr std::string_view kEverything = R"(inherited Form1: TForm1 [2]
  I8 = -5
  I16 = 300
  I32 = 70000
  I64 = 5000000000
  Ext = 1.5
  Str = 'it''s'#13#10
  Long = 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +
    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +
    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' +
    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'
  Id = clBtnFace
  No = False
  Yes = True
  Data = {00FF7F}
  Style = [fsBold, fsItalic]
  Ptr = nil
  Var = Null
  Items = <
    item
      Width = 1
    end
    item [4]
      Text = 'x'
    end>
  Sng = 0.25s
  Money = -12.5c
  When = 36526.5d
  Wide = 'h'#8364'llo'
  Dbl = 0.1r
  List = (
    1
    'two'
    (
      3))
  inline Frame1: TFrame1
    object Label1: TLabel
    end
  end
end
)";

// The text form has no UTF-8 string of its own: that one is added to the tree.
std::vector<std::uint8_t> EverythingStream() {
  Object form = ParseText(kEverything);
  // The last character is two bytes in UTF-8 (C3 A9). The property goes in after parsing because
  // text would bring it back as another string kind, and no truncation would then fall inside a
  // UTF-8 value.
  form.properties.push_back({.name = "Utf", .value = Value::Utf8String("caf\xC3\xA9")});
  return WriteStream(form);
}

// Cuts the valid stream at each length from 0 up to one byte short of whole, so the end falls once
// inside or between all of its items: signature, lengths, payloads and list ends.
TEST(FormStreamReaderTest, EveryTruncationThrowsWithAnOffsetInside) {
  const std::vector<std::uint8_t> whole = EverythingStream();
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    // An exact-size copy, so that any read past the end trips AddressSanitizer.
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    try {
      (void)ReadStream(cut);
      // A non-fatal failure, so the loop goes on and reports each length that was accepted, with
      // the size from the trace above.
      ADD_FAILURE() << "a truncated stream was accepted";
    } catch (const FormStreamError& error) {
      // The offset may equal the size: a missing byte is reported at the position where it would
      // have stood, one past the last byte present.
      EXPECT_LE(error.Offset(), size);
      EXPECT_NE(std::string(error.what()).find("offset "), std::string::npos);
    }
  }
  // Shows that the cuts caused the errors above: the same bytes uncut must read.
  EXPECT_NO_THROW((void)ReadStream(whole));
}

struct BadStream {
  std::string_view name;  // cppcheck-suppress unusedStructMember ; names the test case
  // Owns its bytes, since most cases are put together from Head() and a tail in a temporary
  // string.
  std::string bytes;
  // Counted from the first byte of the signature, so the first byte after "TPF0" is 4.
  std::size_t offset;
  // A fragment that the detail text must contain, not the whole message.
  std::string_view message;
};

class FormStreamBadInputTest : public testing::TestWithParam<BadStream> {};

TEST_P(FormStreamBadInputTest, ThrowsWhatAndWhere) {
  const BadStream& bad = GetParam();
  try {
    (void)ReadStream(Bytes(bad.bytes));
    ADD_FAILURE() << "accepted";
  } catch (const FormStreamError& error) {
    EXPECT_EQ(error.Offset(), bad.offset) << error.what();
    EXPECT_NE(error.Detail().find(bad.message), std::string::npos) << error.what();
    // what() must be exactly the offset prefix followed by Detail(), so neither can change without
    // the other.
    EXPECT_EQ(std::string(error.what()),
              "offset " + std::to_string(bad.offset) + ": " + error.Detail());
  }
}

using namespace std::string_literals;

// "TPF0" + "\x01T" + "\x01N": an object T named N, properties from offset 8.
std::string Head() { return "TPF0\x01T\x01N"s; }

// A case shows as its name in test output.
void PrintTo(const BadStream& stream, std::ostream* out) { *out << stream.name; }

// After Head() a property named P takes offsets 8 and 9, its type byte is at 10 and its payload
// starts at 11. In wide_count_overflows the count 0x80000000 at 11 is in two-byte units, so the
// message must give 4294967296 bytes, a product that 32 bits cannot hold. In deep_lists the 102
// list markers fill offsets 10 to 111, and the error is due at the last one. Literals are split
// where a following letter or digit would be taken into a hex escape; the s suffix keeps embedded
// zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormStreamBadInputTest,
    testing::Values(
        BadStream{"signature", "TPF1\x01T\x01N\0\0"s, 0, "signature 'TPF0'"},
        BadStream{"empty", "", 0, "signature 'TPF0'"},
        BadStream{"unknown_type", Head() + "\x01P\x16"s, 10, "unknown value type 0x16"},
        BadStream{"type_0xFF_in_list", Head() + "\x01P\x01\x02\x01\xFF"s, 13,
                  "unknown value type 0xFF"},
        BadStream{"string_too_long",
                  Head() + "\x01P\x06\xC8"
                           "abc"s,
                  11, "200 bytes runs past"},
        BadStream{"long_string_too_long",
                  Head() + "\x01P\x0C\xFF\xFF\xFF\xFF"
                           "ab"s,
                  11, "4294967295 bytes runs past"},
        BadStream{"binary_too_long", Head() + "\x01P\x0A\x05\0\0\0\x01"s, 11, "binary of 5"},
        BadStream{"wide_count_overflows", Head() + "\x01P\x12\0\0\0\x80"s, 11,
                  "wide string of 4294967296 bytes"},
        BadStream{"utf8_too_long", Head() + "\x01P\x14\x02\0\0\0x"s, 11, "UTF-8 string of 2"},
        BadStream{"class_name_too_long", "TPF0\x09TForm"s, 4, "class name of 9"},
        BadStream{"empty_class_name", "TPF0\0\x01N\0\0"s, 4, "empty class name"},
        BadStream{"unknown_flags", "TPF0\xF8\x01T\x01N\0\0"s, 4, "unknown object flags 0x08"},
        BadStream{"child_position_not_integer",
                  "TPF0\xF2\x06\x01"
                  "5\x01T\x01N\0\0"s,
                  5, "child position must be an integer"},
        BadStream{"child_position_too_big", "TPF0\xF2\x13\0\0\0\0\x01\0\0\0\x01T\x01N\0\0"s, 5,
                  "out of range"},
        BadStream{"collection_item_not_list", Head() + "\x01P\x0E\x02\x01\x09"s, 13,
                  "expected a collection item (0x01), found 0x09"},
        BadStream{"collection_junk", Head() + "\x01P\x0E\x06"s, 11,
                  "expected a collection item (0x01), found 0x06"},
        BadStream{"trailing_bytes", Head() + "\0\0\0"s, 10, "1 bytes follow the root object"},
        BadStream{"truncated_int32", Head() + "\x01P\x04\x01\x02"s, 11,
                  "stream ends inside an int32"},
        BadStream{"truncated_children", Head() + "\0"s, 9, "stream ends inside a child list"},
        BadStream{"deep_lists", Head() + "\x01P" + std::string(kMaxNesting + 2, '\x01'), 111,
                  "nesting deeper than 100 levels"}),
    [](const testing::TestParamInfo<BadStream>& generated) {
      // The name becomes part of the test's name, so googletest needs it unique and made of
      // letters, digits and underscores only.
      return std::string(generated.param.name);
    });

// Builds a chain of depth + 1 objects, each the only child of the one before; the root counts as
// depth 0. An object opens inside its parent's child list, so the closing zeros of those lists all
// come together at the end.
std::vector<std::uint8_t> NestedObjects(int depth) {
  std::string bytes = "TPF0";
  for (int i = 0; i <= depth; ++i) {
    bytes +=
        "\x01T\x01"
        "A\0"s;  // class, name, no properties
  }
  // One zero per object ends its child list. With depth 1 there are two objects and two zeros.
  bytes += std::string(static_cast<std::size_t>(depth) + 1, '\0');
  return Bytes(bytes);
}

// Pins the limit from both sides: a chain of 101 objects, the deepest at level 100, reads, and one
// object more is refused.
TEST(FormStreamReaderTest, ObjectNestingHasABound) {
  EXPECT_NO_THROW((void)ReadStream(NestedObjects(kMaxNesting)));
  EXPECT_THROW((void)ReadStream(NestedObjects(kMaxNesting + 1)), FormStreamError);
}

// The stream holds 5 in eight bytes and "ab" behind a four-byte length, both wider than needed.
// The tree must keep those kinds, while writing it again shrinks them, so a read and a write need
// not give back the same bytes.
TEST(FormStreamReaderTest, KeepsTheWireTypeAndAcceptsAnyIntegerWidth) {
  const Object object =
      ReadStream(Bytes(Head() + "\x01P\x13\x05\0\0\0\0\0\0\0\x01Q\x0C\x02\0\0\0ab\0\0"s));
  EXPECT_EQ(object.properties[0].value.Type(), ValueType::kInt64);
  EXPECT_EQ(object.properties[0].value.AsInteger(), 5);
  EXPECT_EQ(object.properties[0].offset, 8U);
  EXPECT_EQ(object.properties[1].value.Type(), ValueType::kLString);
  EXPECT_EQ(object.properties[1].value.AsString(), "ab");
  // The writer makes its own choices: int8 and a short string.
  EXPECT_EQ(WriteStream(object), Bytes(Head() + "\x01P\x02\x05\x01Q\x06\x02"
                                                "ab\0\0"s));
}

TEST(FormStreamWriterTest, PicksTheSmallestIntegerWidth) {
  struct Case {
    std::int64_t value;
    ValueType type;
  };
  // The values stand on either side of each width's limits: 127 still fits int8 and 128 needs
  // int16; -128 fits and -129 does not.
  for (const Case c :
       {Case{0, ValueType::kInt8}, Case{-128, ValueType::kInt8}, Case{127, ValueType::kInt8},
        Case{128, ValueType::kInt16}, Case{-129, ValueType::kInt16}, Case{32767, ValueType::kInt16},
        Case{-32769, ValueType::kInt32}, Case{2147483647, ValueType::kInt32},
        Case{2147483648, ValueType::kInt64}, Case{INT64_MIN, ValueType::kInt64}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Value::Integer(c.value).Type(), c.type);
  }
  // A short string has a one-byte length, so 255 characters is its most and the 256th makes it a
  // long string.
  EXPECT_EQ(Value::String(std::string(255, 'a')).Type(), ValueType::kString);
  EXPECT_EQ(Value::String(std::string(256, 'a')).Type(), ValueType::kLString);
}

TEST(FormStreamWriterTest, WritesPrefixFlagsAndChildPosition) {
  // The prefix is 0xF0 with inherited (1) and child position (2) added, giving 0xF3. The position
  // follows as an ordinary integer value: type 0x02 for int8, then 0xFE for -2.
  Object object{.class_name = "T", .name = "A", .inherited = true, .child_position = -2};
  EXPECT_EQ(WriteStream(object), Bytes("TPF0\xF3\x02\xFE\x01T\x01"
                                       "A\0\0"s));
  // An object without a name still writes its zero length. The three zeros are the empty name, the
  // end of the properties and the end of the children.
  object = {.class_name = "T", .inlined = true};
  EXPECT_EQ(WriteStream(object), Bytes("TPF0\xF4\x01T\0\0\0"s));
}

// A class name of 240 characters has the length byte 0xF0, whose top nibble marks a prefix. The
// writer therefore puts a prefix with no flags before it, and the reader takes the next byte as
// the length.
TEST(FormStreamWriterTest, ClassNameThatWouldReadAsAPrefixGetsAnEmptyPrefix) {
  const Object object{.class_name = std::string(240, 'T')};
  const std::vector<std::uint8_t> bytes = WriteStream(object);
  EXPECT_EQ(bytes[4], 0xF0);
  // The prefix and the length byte are both 0xF0, so it is this round trip that shows both are
  // there. Equality leaves out offsets, which differ between a built tree and one that was read.
  EXPECT_EQ(ReadStream(bytes), object);
}

TEST(FormStreamWriterTest, RefusesWhatTheEncodingCannotHold) {
  // Wraps a value as the one property of an otherwise valid object, so that only the value can be
  // the reason for the refusal.
  const auto with = [](Value value) {
    return Object{.class_name = "T", .properties = {{.name = "P", .value = std::move(value)}}};
  };
  const Object cases[] = {
      Object{},                                                  // no class name
      Object{.class_name = "T", .name = std::string(256, 'n')},  // name too long
      Object{.class_name = "T", .properties = {{.name = ""}}},   // empty property name
      with(Value::List({Value::Null()})),                        // null ends a list
      with(Value::Set({""})),                                    // empty element ends a set
      with(Value::Identifier(std::string(256, 'i'))),
  };
  for (const Object& object : cases) {
    EXPECT_THROW((void)WriteStream(object), Exception);
  }
}

TEST(ValueTest, WrongKindNamesExpectedAndActual) {
  try {
    (void)Value::Integer(5).AsString();
    FAIL() << "no exception";
  } catch (const Exception& error) {
    EXPECT_STREQ(error.what(), "expected a string value, found integer");
  }
  EXPECT_THROW((void)Value::Identifier("x").AsBoolean(), Exception);
  EXPECT_THROW((void)Value::String("x").AsIdentifier(), Exception);
  EXPECT_THROW((void)Value::Boolean(true).AsSet(), Exception);
  // AsString takes short and long strings alike but no wide string, whose UTF-16 units are held in
  // another type.
  EXPECT_THROW((void)Value::WideString(u"x").AsString(), Exception);
  EXPECT_EQ(Value::Currency(1).KindName(), "currency");
}

}  // namespace
}  // namespace classlib::formstream
