// The text form: what the parser makes of the notations, where its errors
// point, and what the printer refuses.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/form_text.h"

namespace classlib::formstream {
namespace {

Value ParseOne(std::string_view value_text) {
  const Object object = ParseText("object A: T\n  P = " + std::string(value_text) + "\nend\n");
  return object.properties.at(0).value;
}

TEST(FormTextParseTest, ReadsTheNotations) {
  EXPECT_EQ(ParseOne("$FF").AsInteger(), 255);
  // The sign goes before the dollar mark and applies to the whole hex number: $10 is 16, so this
  // is -16.
  EXPECT_EQ(ParseOne("-$10").AsInteger(), -16);
  EXPECT_EQ(ParseOne("+7").AsInteger(), 7);
  EXPECT_EQ(ParseOne("-9223372036854775808").AsInteger(), INT64_MIN);
  EXPECT_EQ(ParseOne("'it''s'").AsString(), "it's");
  // Quoted pieces and codes join without a plus when they touch. Codes may be decimal or hex:
  // #13#10 is a line break and #$41 is 65, the letter A.
  EXPECT_EQ(ParseOne("'a'#13#10'b'#$41").AsString(), "a\r\nbA");
  // A plus carries a string on to the next line, and it may join a quoted piece to a code as well.
  EXPECT_EQ(ParseOne("'ab' +\n    'cd' + #33").AsString(), "abcd!");
  // Code 233 becomes the single byte E9, not its two-byte UTF-8 form.
  EXPECT_EQ(ParseOne("#233").AsString(), "\xE9");
  EXPECT_EQ(ParseOne("TRUE").AsBoolean(), true);
  EXPECT_EQ(ParseOne("NIL"), Value::Nil());
  EXPECT_EQ(ParseOne("Form2.Button1").AsIdentifier(), "Form2.Button1");
  // Spaces around the elements are dropped and their order is kept.
  EXPECT_EQ(ParseOne("[ a ,b ]").AsSet(), (std::vector<std::string>{"a", "b"}));
  // Hex digits may be in either case, and blanks and line breaks between bytes do not count.
  EXPECT_EQ(ParseOne("{ 0a 1B\n  ff }").AsBinary(), (std::vector<std::uint8_t>{0x0A, 0x1B, 0xFF}));
  // An unsuffixed decimal is an 80-bit float stored low byte first. For 1.5 the last two bytes
  // give the exponent word 3FFF, which stands for 2 to the power 0, and the top mantissa byte C0
  // is binary 1.1.
  EXPECT_EQ(ParseOne("1.5").AsExtended(), (ExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F}));
  // The exponent word is C000 here: 4000 for 2 to the power 1, plus the sign bit. The mantissa is
  // exactly 1, so its top byte is 80.
  EXPECT_EQ(ParseOne("-2e0").AsExtended(), (ExtendedBytes{0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}));
  EXPECT_EQ(ParseOne("0.5s").AsSingle(), 0.5F);
  // Currency is an integer count of ten-thousandths, so 12.3456 is kept as 123456 and the plain 3
  // below as 30000.
  EXPECT_EQ(ParseOne("12.3456c").AsCurrency(), 123456);
  // The lowest currency value is the lowest 64-bit integer divided by 10000. It has to be read
  // without passing through a double, whose 53 bits could not tell it from its neighbours.
  EXPECT_EQ(ParseOne("-922337203685477.5808c").AsCurrency(), INT64_MIN);
  EXPECT_EQ(ParseOne("3c").AsCurrency(), 30000);
  EXPECT_EQ(ParseOne("2.5d"), Value::Date(2.5));
  EXPECT_EQ(ParseOne("1e300r"), Value::Double(1e300));
}

// The ends of each integer range, written both ways; one past them is in the table of errors.
TEST(FormTextParseTest, ReadsIntegersUpToTheEndsOfTheirRange) {
  EXPECT_EQ(ParseOne("9223372036854775807").AsInteger(), INT64_MAX);
  EXPECT_EQ(ParseOne("$7FFFFFFFFFFFFFFF").AsInteger(), INT64_MAX);
  // The magnitude 8000000000000000 is one more than INT64_MAX, so it is in range only because of
  // the minus. The same digits without the sign are an error case further down.
  EXPECT_EQ(ParseOne("-$8000000000000000").AsInteger(), INT64_MIN);
  EXPECT_EQ(ParseOne("-$0").AsInteger(), 0);
  // Child positions are signed 32-bit numbers, so their ends are much closer than those of a
  // property value.
  EXPECT_EQ(ParseText("object A: T [$7FFFFFFF]\nend").child_position, INT32_MAX);
  EXPECT_EQ(ParseText("object A: T [-$80000000]\nend").child_position, INT32_MIN);
  EXPECT_EQ(ParseText("object A: T [-2147483648]\nend").child_position, INT32_MIN);
  EXPECT_EQ(ParseOne("#$FFFF").AsWideString(), u"\uFFFF");
  // FF is the largest code that leaves the string 8-bit.
  EXPECT_EQ(ParseOne("#$FF").AsString(), "\xFF");
}

// A code above 255 anywhere in a string, in any piece, makes all of it a wide string.
TEST(FormTextParseTest, ReadsCodesAbove255AsAWideString) {
  // 269 is hex 10D. The plain letters on either side of it become wide along with it.
  EXPECT_EQ(ParseOne("'Kalkula'#269'ka'").AsWideString(), u"Kalkula\u010Dka");
  EXPECT_EQ(ParseOne("#1058#1077#1089#1090").AsWideString(), u"\u0422\u0435\u0441\u0442");
  // The 233 comes before the first code above 255 and in another piece, yet it must end up as
  // U+00E9 in the wide string, so the kind can only be settled once all pieces are read.
  EXPECT_EQ(ParseOne("'caf'#233 +\n    ' '#$8BBE").AsWideString(), u"caf\u00E9 \u8BBE");
  // 55357 is D83D and 56832 is DE00, the two halves of U+1F600. A pair still counts as one when a
  // plus and a line break come between its halves.
  EXPECT_EQ(ParseOne("#55357 +\n    #56832'!'").AsWideString(), u"\U0001F600!");
  EXPECT_EQ(ParseOne("#$DBFF#$DFFF").AsWideString(), u"\U0010FFFF");
  // 255 still fits a byte, so joining pieces alone does not make a string wide.
  EXPECT_EQ(ParseOne("'x' + #255").Type(), ValueType::kString);
}

TEST(FormTextParseTest, ReadsObjectHeaders) {
  // The lines end in CR LF, the prefix words appear alone and combined, and the last child has a
  // class but no name and upper-case keywords.
  const Object root = ParseText(
      "inherited Form1: TForm1 [3]\r\n"
      "  inline Frame: TFrame1\r\n"
      "  end\r\n"
      "  inherited inline Frame2: TFrame1 [-1]\r\n"
      "  end\r\n"
      "  OBJECT TTimer\r\n"
      "  END\r\n"
      "end\r\n");
  EXPECT_TRUE(root.inherited);
  EXPECT_FALSE(root.inlined);
  EXPECT_EQ(root.child_position, 3);
  ASSERT_EQ(root.children.size(), 3U);
  EXPECT_TRUE(root.children[0].inlined);
  EXPECT_FALSE(root.children[0].inherited);
  EXPECT_TRUE(root.children[1].inherited && root.children[1].inlined);
  EXPECT_EQ(root.children[1].child_position, -1);
  // With no colon in the header, the single word is the class and the name stays empty.
  EXPECT_EQ(root.children[2].class_name, "TTimer");
  EXPECT_EQ(root.children[2].name, "");
}

// The equals sign decides: without it, End would close the object and Object would open a child.
TEST(FormTextParseTest, KeywordFollowedByEqualsIsAProperty) {
  const Object root = ParseText("object A: T\n  End = 1\n  Object = 2\nend");
  ASSERT_EQ(root.properties.size(), 2U);
  EXPECT_EQ(root.properties[0].name, "End");
  EXPECT_EQ(root.properties[1].name, "Object");
}

// One faulty text and where its error must point. Lines and columns count from 1, so an empty text
// fails at 1, 1.
struct TextError {
  std::string_view name;  // cppcheck-suppress unusedStructMember ; names the test case
  std::string text;
  int line;
  int column;
  // Only a part of the expected detail, so the rest of the wording may change without breaking the
  // case.
  std::string_view message;
};

class FormTextErrorTest : public testing::TestWithParam<TextError> {};

// Runs once for each row of the table below. An exception of another type is not caught here and
// fails the case too.
TEST_P(FormTextErrorTest, NamesLineAndColumn) {
  const TextError& bad = GetParam();
  try {
    (void)ParseText(bad.text);
    // Reached only when the parser returns normally. Without it, a faulty text that is accepted
    // would pass unnoticed.
    ADD_FAILURE() << "accepted";
  } catch (const FormTextError& error) {
    // The three checks do not stop at the first failure, so a wrong line, column and message all
    // show in one run.
    EXPECT_EQ(error.Line(), bad.line) << error.what();
    EXPECT_EQ(error.Column(), bad.column) << error.what();
    EXPECT_NE(error.Detail().find(bad.message), std::string::npos) << error.what();
  }
}

// A case shows as its name in test output.
void PrintTo(const TextError& error, std::ostream* out) { *out << error.name; }

// A column names the start of the faulty token, or the exact spot inside it where that is known.
// In {0A1} the brace opens at column 7 and the error is at 11, the closing brace where the missing
// digit shows; in {0G} it is at 9, the G. A CR LF line end must give the same place as a bare LF.
// The deep_lists text grows with kMaxNesting but its column 108 is a fixed number, so a new limit
// needs a new column.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormTextErrorTest,
    testing::Values(
        TextError{"empty", "", 1, 1, "expected 'object'"},
        TextError{"missing_equals", "object A: T\n  Top 107\nend", 2, 7, "expected '='"},
        TextError{"missing_equals_crlf", "object A: T\r\n  Top 107\r\nend", 2, 7, "expected '='"},
        TextError{"unterminated_string", "object A: T\n  P = 'abc\nend", 2, 7, "unterminated"},
        TextError{"odd_hex", "object A: T\n  P = {0A1}\nend", 2, 11, "odd number"},
        TextError{"not_hex", "object A: T\n  P = {0G}\nend", 2, 9, "no hex digit"},
        TextError{"unclosed_binary", "object A: T\n  P = {0A", 2, 7, "no closing"},
        TextError{"code_too_big", "object A: T\n  P = 'a'#70000\nend", 2, 10,
                  "code #70000 is above 65535"},
        TextError{"integer_range", "object A: T\n  P = 99999999999999999999\nend", 2, 7,
                  "number '99999999999999999999' is out of range"},
        TextError{"integer_past_max", "object A: T\n  P = 9223372036854775808\nend", 2, 7,
                  "number '9223372036854775808' is out of range"},
        TextError{"integer_past_min", "object A: T\n  P = -9223372036854775809\nend", 2, 7,
                  "number '-9223372036854775809' is out of range"},
        TextError{"hex_past_max", "object A: T\n  P = $8000000000000000\nend", 2, 7,
                  "number '$8000000000000000' is out of range"},
        TextError{"hex_all_ones", "object A: T\n  P = $FFFFFFFFFFFFFFFF\nend", 2, 7,
                  "number '$FFFFFFFFFFFFFFFF' is out of range"},
        TextError{"hex_past_64_bits", "object A: T\n  P = +$10000000000000000\nend", 2, 7,
                  "number '+$10000000000000000' is out of range"},
        TextError{"hex_past_min", "object A: T\n  P = -$8000000000000001\nend", 2, 7,
                  "number '-$8000000000000001' is out of range"},
        TextError{"hex_item_index",
                  "object A: T\n  P = <\n    item [$FFFFFFFFFFFFFFFF]\n    end>\nend", 3, 11,
                  "is out of range"},
        TextError{"hex_position_past_max", "object A: T [$80000000]\nend", 1, 14,
                  "child position is out of range"},
        TextError{"hex_position_past_min", "object A: T [-$80000001]\nend", 1, 14,
                  "child position is out of range"},
        TextError{"position_past_max", "object A: T [2147483648]\nend", 1, 14,
                  "child position is out of range"},
        TextError{"hex_code_too_big", "object A: T\n  P = #$10000\nend", 2, 7, "above 65535"},
        TextError{"hex_code_past_64_bits", "object A: T\n  P = #$10000000000000000\nend", 2, 7,
                  "above 65535"},
        TextError{"lone_first_half", "object A: T\n  P = 'a'#55357'b'\nend", 2, 10,
                  "code 55357 is the first half"},
        TextError{"lone_first_half_at_end", "object A: T\n  P = #$D83D\nend", 2, 7,
                  "code 55357 is the first half"},
        TextError{"two_first_halves", "object A: T\n  P = #55357#55357#56832\nend", 2, 7,
                  "first half"},
        TextError{"lone_second_half", "object A: T\n  P = 'a' +\n    #56832\nend", 3, 5,
                  "code 56832 is the second half"},
        TextError{"halves_reversed", "object A: T\n  P = #56832#55357\nend", 2, 7, "second half"},
        TextError{"halves_split", "object A: T\n  P = #55357'x'#56832\nend", 2, 7, "first half"},
        TextError{"string_suffix", "object A: T\n  P = 'a'w\nend", 2, 10,
                  "unexpected 'w' after a string"},
        TextError{"bad_suffix", "object A: T\n  P = 1.5q\nend", 2, 10, "unexpected 'q'"},
        TextError{"currency_decimals", "object A: T\n  P = 1.23456c\nend", 2, 7, "currency"},
        TextError{"raw_float_size", "object A: T\n  P = {00}x\nend", 2, 7, "needs 10 bytes"},
        TextError{"property_after_child", "object A: T\n  object B: U\n  end\n  P = 1\nend", 4, 3,
                  "before the child objects"},
        TextError{"null_in_list", "object A: T\n  P = (1 Null)\nend", 2, 10, "Null"},
        TextError{"bad_position", "object A: T [x]\nend", 1, 14, "child position"},
        TextError{"text_after_end", "object A: T\nend\nextra", 3, 1, "follows the root"},
        TextError{"stray_character", "object A: T\n  P = ?\nend", 2, 7, "'?'"},
        TextError{"no_item", "object A: T\n  P = <\n    Q = 1\n  >\nend", 3, 5, "'item'"},
        TextError{"dangling_dot", "object A: T\n  Font. = 1\nend", 2, 8, "after '.'"},
        TextError{"missing_end", "object A: T\n  P = 1\n", 3, 1, "'end'"},
        TextError{"dotted_class", "object A: T.U\nend", 1, 11, "cannot contain '.'"},
        TextError{"utf8_suffix", "object A: T\n  P = #233u\nend", 2, 11,
                  "unexpected 'u' after a string"},
        TextError{"deep_lists",
                  "object A: T\n  P = " + std::string(kMaxNesting + 2, '(') +
                      std::string(kMaxNesting + 2, ')') + "\nend",
                  2, 108, "nesting deeper"}),
    [](const testing::TestParamInfo<TextError>& generated) {
      // Test names may hold only letters, digits and underscores and must be unique within the
      // suite, which the names in the table have to respect. A string_view does not turn into a
      // string by itself.
      return std::string(generated.param.name);
    });

TEST(FormTextPrintTest, RefusesWhatTextCannotShow) {
  // Wraps one value in an otherwise valid object, so that a refusal can come only from the value.
  const auto with = [](Value value) {
    return Object{.class_name = "T", .properties = {{.name = "P", .value = std::move(value)}}};
  };
  // The first two objects have a bad object name and a bad property name; the others have valid
  // names and a single bad value.
  const Object cases[] = {
      Object{.class_name = "T", .name = "two words"},
      Object{.class_name = "T", .properties = {{.name = "1st", .value = Value::Nil()}}},
      with(Value::Identifier("True")),  // would read back as a boolean
      with(Value::Identifier("")),
      with(Value::Set({"a-b"})),
      with(Value::List({Value::Null()})),
      with(Value::WideString(u"ab\xD83D")),         // half a pair
      with(Value::WideString(u"\xDE00\xD83D")),     // halves reversed
      with(Value::Utf8String("caf\xC3")),           // cut short
      with(Value::Utf8String("\xA9")),              // continuation byte first
      with(Value::Utf8String("\xC0\xAF")),          // overlong
      with(Value::Utf8String("\xE0\x80\xAF")),      // overlong
      with(Value::Utf8String("\xED\xA0\x80")),      // a surrogate
      with(Value::Utf8String("\xF4\x90\x80\x80")),  // past U+10FFFF
  };
  for (const Object& object : cases) {
    // Only the exception type is checked, not its wording.
    EXPECT_THROW((void)PrintText(object), Exception) << object.name;
  }
}

// Strings of every kind print as designers write them, without a kind suffix.
TEST(FormTextPrintTest, PrintsEveryStringKindAsQuotedTextAndCodes) {
  // The same characters reach the printer as UTF-16 and as UTF-8: bytes C3 A9 are U+00E9, printed
  // as #233, and E8 AE BE are U+8BBE, printed as #35774.
  const Object object{
      .class_name = "T",
      .properties = {
          {.name = "W", .value = Value::WideString(u"Kalkula\u010Dka \U0001F600")},
          {.name = "U",
           .value = Value::Utf8String("caf\xC3\xA9 \xD0\xA2 \xE8\xAE\xBE \xF0\x9F\x98\x80")},
          {.name = "L", .value = Value::WideString(u"\u00E9t\u00E9")}}};
  // A character above U+FFFF prints as two codes, one per UTF-16 half. A string that starts with a
  // code has no opening quote before it, as the last line shows.
  EXPECT_EQ(PrintText(object),
            "object T\n"
            "  W = 'Kalkula'#269'ka '#55357#56832\n"
            "  U = 'caf'#233' '#1058' '#35774' '#55357#56832\n"
            "  L = #233't'#233\n"
            "end\n");
}

TEST(FormTextPrintTest, EscapesAndSplitsStrings) {
  const Object object{.class_name = "T",
                      .properties = {{.name = "S", .value = Value::String("it's\r\n\xE9")},
                                     {.name = "L", .value = Value::String(std::string(70, 'x'))}}};
  // Seventy characters give a piece of 64 and a rest of 6. The rest is indented one level deeper
  // than the property it belongs to.
  EXPECT_EQ(PrintText(object), "object T\n  S = 'it''s'#13#10#233\n  L = '" + std::string(64, 'x') +
                                   "' +\n    '" + std::string(6, 'x') + "'\nend\n");
  // A pair that straddles the cut stays on one line.
  const Object pair{
      .class_name = "T",
      .properties = {
          {.name = "W", .value = Value::WideString(std::u16string(63, u'x') + u"\U0001F600y")}}};
  // The first half of the pair is unit 64 and the second is unit 65. The piece runs one unit over
  // its limit to keep them together, and the y opens the next line.
  EXPECT_EQ(PrintText(pair),
            "object T\n  W = '" + std::string(63, 'x') + "'#55357#56832 +\n    'y'\nend\n");
}

}  // namespace
}  // namespace classlib::formstream
