#pragma once

// The text form of a form stream, as designers keep it in source control:
//
//   object Form1: TForm1          (inherited / inline set the prefix flags,
//     Left = 192                   "Name: Class [3]" a child position,
//     Font.Style = []              "object TClass" an unnamed object)
//     object Button1: TButton
//       OnClick = Button1Click
//     end
//   end
//
// Values: integers (-12, $FF, -$10; decimal or hex, a signed 64-bit range either
// way); strings ('it''s', 'a'#13#10'b', 'Kalkula'#269'ka', pieces joined by +);
// True, False, nil, Null; other words are identifiers (dots allowed); [a, b] sets;
// ( v1 v2 ) lists; { 0A1B } binary; < item [N] ... end > collections.
//
// In a string, a quoted character is the 8-bit character of its byte, and #N is a
// UTF-16 code up to 65535; a character above that is its pair of surrogates
// (#55357#56832), and half a pair alone is an error. A string whose codes all fit a
// byte is a string of up to 255 characters, a long string past that; any code above
// 255 makes it a wide string. The printer writes every string kind so: a UTF-8 string
// as the characters it encodes, so that it reads back as a wide string or, when all its
// characters fit a byte, as an 8-bit string; a wide string whose characters all fit a
// byte reads back as an 8-bit string.
//
// The float kinds the plain text form leaves open carry a suffix right after the
// literal so that every float converts both ways unchanged:
//   1.5     extended (decimal literals carry double precision)
//   1.5s    single           1.5r  double
//   1.5d    date (days)      1.5c  currency (at most 4 decimals, exact)
//   {..}x / {..}s / {..}r / {..}d   a float's raw little-endian bytes, used for
//           values no decimal gives back exactly (NaN, infinities, extended
//           values beyond double precision).
// An integer takes the smallest width that holds it.

#include <string>
#include <string_view>

#include "classlib/exception.h"
#include "classlib/formstream/form_tree.h"

namespace classlib::formstream {

class FormTextError : public classlib::Exception {
 public:
  FormTextError(const std::string& detail, int line, int column);

  [[nodiscard]] int Line() const { return line_; }
  [[nodiscard]] int Column() const { return column_; }
  // The message without the "line L, column C: " that what() starts with.
  [[nodiscard]] const std::string& Detail() const { return detail_; }

 private:
  int line_;
  int column_;
  std::string detail_;
};

// Throws FormTextError naming the line and column (both from 1) of the fault.
Object ParseText(std::string_view text);

// Throws classlib::Exception for trees the text form cannot show (a name or
// identifier that is no valid word, a null inside a list, a wide string holding half
// a UTF-16 pair, a UTF-8 string that is no valid UTF-8, ...).
std::string PrintText(const Object& root);

}  // namespace classlib::formstream
