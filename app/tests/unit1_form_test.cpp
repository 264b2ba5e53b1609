// The main form's resource: app/Unit1.dfm converts to the bytes worked out by
// hand from the encoding, and formconv's output in the build holds them too.

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/form_text.h"
#include "unit1_paths.h"

namespace classlib::formstream {
namespace {

std::string ReadFile(std::string_view path) {
  std::ifstream in{std::string(path), std::ios::binary};
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes as written by hand: numbers are single bytes, strings their
// characters without a length (each length byte is spelled out before it).
struct Piece {
  // Implicit, so that the table reads as plain bytes and strings.
  // cppcheck-suppress noExplicitConstructor
  Piece(int byte) : bytes{static_cast<std::uint8_t>(byte)} {}
  // cppcheck-suppress noExplicitConstructor
  Piece(const char* text) : bytes(text, text + std::string_view(text).size()) {}
  std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Bytes(std::initializer_list<Piece> pieces) {
  std::vector<std::uint8_t> out;
  for (const Piece& piece : pieces) {
    out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
  }
  return out;
}

// clang-format off
std::vector<std::uint8_t> ExpectedUnit1() {
  return Bytes({
    "TPF0",
    6, "TForm1", 5, "Form1",
    4, "Left", 0x03, 0xC0, 0x00,                     // 192: int16
    3, "Top", 0x02, 107,                             // int8
    5, "Width", 0x03, 0x66, 0x03,                    // 870
    6, "Height", 0x03, 0x80, 0x02,                   // 640
    7, "Caption", 0x06, 5, "Form1",
    5, "Color", 0x07, 9, "clBtnFace",
    12, "Font.Charset", 0x07, 15, "DEFAULT_CHARSET",
    10, "Font.Color", 0x07, 12, "clWindowText",
    11, "Font.Height", 0x02, 0xF5,                   // -11
    9, "Font.Name", 0x06, 13, "MS Sans Serif",
    10, "Font.Style", 0x0B, 0x00,                    // empty set
    14, "OldCreateOrder", 0x08,                      // false
    13, "PixelsPerInch", 0x02, 96,
    10, "TextHeight", 0x02, 13,
    0x00,                                            // end of Form1's properties
    7, "TButton", 7, "Button1",
    4, "Left", 0x02, 72,
    3, "Top", 0x02, 72,
    5, "Width", 0x03, 137, 0x00,                     // 137 > 127: int16
    6, "Height", 0x02, 73,
    7, "Caption", 0x06, 7, "Button1",
    8, "TabOrder", 0x02, 0,
    7, "OnClick", 0x07, 12, "Button1Click",
    0x00, 0x00,                                      // no more properties, no children
    7, "TButton", 7, "Button2",
    4, "Left", 0x03, 248, 0x00,
    3, "Top", 0x02, 56,
    5, "Width", 0x03, 193, 0x00,
    6, "Height", 0x02, 73,
    7, "Caption", 0x06, 7, "Button2",
    8, "TabOrder", 0x02, 1,
    7, "OnClick", 0x07, 12, "Button2Click",
    0x00, 0x00,
    0x00,                                            // end of Form1's children
  });
}
// clang-format on

TEST(Unit1FormTest, SourceConvertsToTheHandWorkedBytes) {
  EXPECT_EQ(WriteStream(ParseText(ReadFile(test::kUnit1Text))), ExpectedUnit1());
}

TEST(Unit1FormTest, BuiltResourceHoldsTheHandWorkedBytes) {
  const std::string built = ReadFile(test::kUnit1Binary);
  EXPECT_EQ(std::vector<std::uint8_t>(built.begin(), built.end()), ExpectedUnit1());
}

TEST(Unit1FormTest, ReadsBackAsTheFormWithTwoButtons) {
  const Object form = ReadStream(ExpectedUnit1());
  EXPECT_EQ(form.class_name, "TForm1");
  EXPECT_EQ(form.name, "Form1");
  ASSERT_EQ(form.children.size(), 2U);
  const Object& button1 = form.children[0];
  EXPECT_EQ(button1.name, "Button1");
  EXPECT_EQ(button1.offset, 0xEBU);
  ASSERT_EQ(button1.properties.size(), 7U);
  EXPECT_EQ(button1.properties[2].name, "Width");
  EXPECT_EQ(button1.properties[2].value.Type(), ValueType::kInt16);
  EXPECT_EQ(button1.properties[2].value.AsInteger(), 137);
  EXPECT_EQ(button1.properties[6].value.AsIdentifier(), "Button1Click");
  EXPECT_EQ(form.children[1].properties[0].value.AsInteger(), 248);
}

TEST(Unit1FormTest, PrintsBackAsItsSource) {
  EXPECT_EQ(PrintText(ReadStream(ExpectedUnit1())), ReadFile(test::kUnit1Text));
}

}  // namespace
}  // namespace classlib::formstream
