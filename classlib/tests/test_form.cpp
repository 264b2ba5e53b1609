/*
 * Builds a two-button form from form text. StreamOf turns the text into stream bytes, and the
 * constructor hands those to TForm along with the tables that pair names with field types and
 * handlers. The handlers count clicks and keep the sender for a test to inspect.
 */
#include "classlib/tests/test_form.h"

#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/form_text.h"

namespace window_test {

namespace {

// These names repeat the object names in kTestFormText and those passed to Published in the class,
// so a rename has to reach all three.
constexpr classlib::PublishedField kFields[] = {
    classlib::Field<TButton>("Button1"),
    classlib::Field<TButton>("Button2"),
};
constexpr classlib::PublishedMethod kMethods[] = {
    classlib::Method<&TTestForm::Button1Click>("Button1Click"),
    classlib::Method<&TTestForm::Button2Click>("Button2Click"),
};
constexpr classlib::FormClass kTestFormClass{"TTestForm", kFields, kMethods};

}  // namespace

TTestForm::TTestForm(TComponent* Owner, std::span<const std::uint8_t> stream)
    : TForm(Owner, kTestFormClass, stream, "test stream") {}

void TTestForm::Button1Click(TObject* Sender) {
  ++clicks1;
  // Count and sender are stored before raise runs, so they stay set when it throws.
  last_sender = Sender;
  if (raise) raise();
}

void TTestForm::Button2Click(TObject* Sender) {
  ++clicks2;
  last_sender = Sender;
}

const char kTestFormText[] = R"(
object Form: TTestForm
  Left = 100
  Top = 80
  Width = 400
  Height = 300
  Caption = 'Test form'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Button1: TButton
    Left = 16
    Top = 24
    Width = 100
    Height = 30
    Caption = 'First'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 140
    Top = 24
    Width = 110
    Height = 32
    Caption = 'Second'
    TabOrder = 0
    OnClick = Button2Click
  end
end
)";

std::vector<std::uint8_t> StreamOf(std::string_view text) {
  return classlib::formstream::WriteStream(classlib::formstream::ParseText(text));
}

}  // namespace window_test
