// Text to binary to text gives the same tree; binary to text to binary gives
// the same bytes. One small form per value type, prefix flag and nesting.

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

// One form as text. Each is run through both parameterized tests, which chain the parser, the
// binary writer, the binary reader and the printer, so a value that any of the four changes shows
// up as a different tree or different bytes.
struct Form {
  std::string_view name;  // cppcheck-suppress unusedStructMember ; names the test case
  std::string_view text;  // cppcheck-suppress unusedStructMember
};

// Holds no state; it only ties the tests to the table of forms.
class RoundTripTest : public testing::TestWithParam<Form> {};

// Checks the binary step by itself first, then prints the tree that came back and parses it again.
// When both checks fail, the binary side is the one to look at first.
TEST_P(RoundTripTest, TextToBinaryToTextKeepsTheTree) {
  const Object parsed = ParseText(GetParam().text);
  const Object read = ReadStream(WriteStream(parsed));
  // The printed tree is built only when the comparison fails.
  EXPECT_EQ(read, parsed) << PrintText(read);
  EXPECT_EQ(ParseText(PrintText(read)), parsed) << PrintText(read);
}

// The starting bytes are the writer's own output for the form. Comparing bytes also catches
// changes that equality of trees might not show, such as another width for a number.
TEST_P(RoundTripTest, BinaryToTextToBinaryKeepsTheBytes) {
  const std::vector<std::uint8_t> bytes = WriteStream(ParseText(GetParam().text));
  const std::string text = PrintText(ReadStream(bytes));
  EXPECT_EQ(WriteStream(ParseText(text)), bytes) << text;
}

// A case shows as its name in test output.
void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

// The forms sit on the edges where an encoding changes. Integers go to the ends of the 8, 16, 32
// and 64-bit ranges or one past them: 127 fits a byte, 32768 no longer fits 16 signed bits. The 38
// bytes of Data print as a row of 32 and a row of 6. Positions include 0, which must not turn into
// no position, and both 32-bit ends. The floats include negative zero, the smallest subnormal
// single, infinities and NaNs, the last two given as raw bytes.
INSTANTIATE_TEST_SUITE_P(
    Forms, RoundTripTest,
    testing::Values(Form{"empty", "object T\nend"}, Form{"integers", R"(object A: T
               Zero = 0  Min8 = -128  Max8 = 127  Min16 = -32768  Over16 = 32768
               Min32 = -2147483648  Over32 = 2147483648  Hex = $7FFFFFFFFFFFFFFF
               Min64 = -9223372036854775808
             end)"},
                    Form{"strings", R"(object A: T
               Empty = ''
               Quote = 'it''s'
               Codes = 'a'#13#10'b'#0#255
               Joined = 'abc' + 'def'
               AtLimit = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'
               Long = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'
             end)"},
                    Form{"wide", R"(object A: T
               Latin = 'Kalkula'#269'ka'
               Cyrillic = #1058#1077#1089#1090' '#1092#1086#1088#1084#1099
               Cjk = #35774#32622 + ' ' +
                 #30005#35805#26412
               Pair = 'h'#8364'llo '#55357 +
                 #56832
               Long = 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'#1078
             end)"},
                    Form{"words", R"(object A: T
               Color = clBtnFace  Link = Form2.Button1  On = True  Off = False
               Ptr = nil  Var = Null
             end)"},
                    Form{"sets",
                         "object A: T\n Empty = []\n Style = [fsBold, fsItalic, fsUnderline]\nend"},
                    Form{"lists", R"(object A: T
               Empty = ()
               Mixed = (1 'two' three True nil [a] {01} 1.5 <> (4 (5)))
             end)"},
                    Form{"binary", R"(object A: T
               Empty = {}
               Data = {00FF7F80 0102030405060708090A0B0C0D0E0F10
                       1112131415161718191A1B1C1D1E1F20 2122}
             end)"},
                    Form{"collections", R"(object A: T
               Empty = <>
               Items = <
                 item
                 end
                 item [7]
                   Caption = 'x'
                   Sub = <
                     item [-70000]
                       Deep = (1)
                     end>
                 end>
             end)"},
                    Form{"floats", R"(object A: T
               Ext = 1.5  Tenth = 0.1  Big = -1.25e300  Zero = 0.0  NegZero = -0.0
               Tiny = 4.9e-324  Sng = 0.1s  SngTiny = 1e-45s  Dbl = 0.1r  Date = 36526.75d
               Money = 12.3456c  Cent = -0.01c  MinMoney = -922337203685477.5808c
               ExtRaw = {0100000000000080FF3F}x  ExtInf = {0000000000000080FF7F}x
               Unnormal = {00000000000000400140}x  Denormal = {01000000000000000000}x
               SngNaN = {0100C07F}s  DblInf = {000000000000F07F}r  DateNaN = {010000000000F8FF}d
             end)"},
                    Form{"prefix_flags", R"(inherited Form1: TForm1 [0]
               inline Frame1: TFrame1 [2147483647]
               end
               inherited inline Frame2: TFrame2
               end
               inherited Edit1: TEdit [-2147483648]
               end
               object TUnnamed
               end
             end)"},
                    Form{"nesting", R"(object Form1: TForm1
               Left = 1
               object Panel1: TPanel
                 object Panel2: TPanel
                   object Button1: TButton
                     OnClick = Button1Click
                   end
                 end
                 object Panel3: TPanel
                 end
               end
             end)"}),
    [](const testing::TestParamInfo<Form>& generated) {
      // The form's name becomes part of the test name, so a new form needs a name of its own made
      // of letters, digits and underscores.
      return std::string(generated.param.name);
    });

// Kinds the text does not tell apart come back as the kind the writer would choose.
TEST(RoundTripTest, LessUsualStringKindsComeBackAsTheUsualOnes) {
  // The value put into the tree and the value expected after it has gone through binary and text.
  struct Case {
    Value stored;
    Value back;
  };
  // What decides is the largest code, not the kind stored. The wide text with U+00E9 fits in bytes
  // and comes back 8-bit, as the byte E9; the UTF-8 text with U+0422 does not fit and comes back
  // wide, its last character as a pair. An empty string has no code above 255, so it comes back
  // 8-bit.
  const Case cases[] = {
      {Value::WideString(u"caf\u00E9"), Value::String("caf\xE9")},
      {Value::WideString(u""), Value::String("")},
      {Value::WideString(std::u16string(300, u'x')), Value::String(std::string(300, 'x'))},
      {Value::Utf8String("caf\xC3\xA9"), Value::String("caf\xE9")},
      {Value::Utf8String("\xD0\xA2\xE8\xAE\xBE\xF0\x9F\x98\x80"),
       Value::WideString(u"\u0422\u8BBE\U0001F600")},
  };
  for (const Case& c : cases) {
    // The tree is built in code because no notation in the text asks for these kinds.
    const Object stored{.class_name = "T", .properties = {{.name = "P", .value = c.stored}}};
    const std::string text = PrintText(ReadStream(WriteStream(stored)));
    EXPECT_EQ(ParseText(text).properties.at(0).value, c.back) << text;
  }
}

// Ext is 1 plus 2 to the power -63: only the lowest of its 64 mantissa bits is set besides the top
// one. Sng is the 7F800000 pattern, infinity. Both must come out as the bytes that went in.
TEST(RoundTripTest, FloatsThatDecimalsCannotCarryPrintRaw) {
  const std::string text = PrintText(ParseText(R"(object A: T
      Ext = {0100000000000080FF3F}x
      Sng = {0000807F}s
      Exact = 0.5
    end)"));
  // The line break after the brace is part of the check, since the printer starts each row of
  // bytes on a new line, one level deeper than the property.
  EXPECT_NE(text.find("Ext = {\n    0100000000000080FF3F}x"), std::string::npos) << text;
  EXPECT_NE(text.find("Sng = {\n    0000807F}s"), std::string::npos) << text;
  // The line break in the search text makes sure that neither a suffix nor further digits follow.
  EXPECT_NE(text.find("Exact = 0.5\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace classlib::formstream
