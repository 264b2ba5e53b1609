/*
 * Converts a form's object tree to and from its readable text form. ParseText runs in two passes:
 * Lexer splits the whole input into tokens that own their data and carry positions, then Parser
 * descends recursively over that list to build the Object. PrintText walks a tree through Printer,
 * which appends to one output string. The two directions share the number routines, the word rules
 * and the nesting limit, so a change to what one side accepts or writes has to be matched on the
 * other. Parse failures surface as FormTextError with a line and column, print failures as
 * Exception with a property path.
 */
#include "classlib/formstream/form_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "classlib/formstream/message.h"

namespace classlib::formstream {

using detail::Cat;

// The base class gets the message with the position in front, while detail_ keeps the bare text,
// so a caller can show either without taking the message apart.
FormTextError::FormTextError(const std::string& detail, int line, int column)
    : Exception(Cat("line ", line, ", column ", column, ": ", detail)),
      line_(line),
      column_(column),
      detail_(detail) {}

namespace {

constexpr std::size_t kMaxName = 255;
constexpr std::uint16_t kMaxCharCode = 0xFFFF;
constexpr std::uint16_t kMaxByte = 0xFF;
// Counted in character units before escaping, not in printed columns: a unit written as #233 takes
// four columns but counts as one.
constexpr std::size_t kStringChunk = 64;
constexpr std::size_t kBinaryChunk = 32;
// The bias of the 15-bit x87 exponent: a stored 16383 means 2 to the power 0.
constexpr int kExtendedBias = 16383;
// The all-ones exponent, which x87 keeps for infinities and NaNs.
constexpr int kExtendedMaxExponent = 0x7FFF;
// An x87 mantissa stores its leading 1 explicitly, so a normal number has bit 63 set, unlike in a
// double.
constexpr int kMantissaBits = 64;
// Currency is a 64-bit count of ten-thousandths, so 1.5 is held as 15000. This scale and
// kCurrencyDecimals must change together.
constexpr std::int64_t kCurrencyScale = 10000;
constexpr int kCurrencyDecimals = 4;

// ---------------------------------------------------------------------------
// Floats

bool IsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// These tests compare ASCII ranges directly, so the result does not depend on the locale and a
// negative char is simply not matched.
bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Expects a character that IsHexDigit accepts; others give a meaningless number. 'F' gives 5 + 10
// = 15.
int HexValue(char c) {
  if (IsDigit(c)) {
    return c - '0';
  }
  return (c >= 'a' ? c - 'a' : c - 'A') + 10;
}

// Folds just A to Z, and strings of different length compare unequal because both ends are passed
// to std::equal.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// An x87 extended holding exactly `value` (finite).
ExtendedBytes Widen(double value) {
  // Zero keeps this all-zero pattern apart from the sign bit, so -0.0 still differs from 0.0.
  ExtendedBytes bytes{};
  const bool negative = std::signbit(value);
  int exponent = 0;
  std::uint64_t mantissa = 0;
  int biased = 0;
  if (value != 0) {
    const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // Scaling a fraction of at least 0.5 by 2^64 puts its top bit at bit 63 and stays below 2^64,
    // so the cast is exact. For 1.0, frexp gives 0.5 and exponent 1, the mantissa becomes 2^63 and
    // biased becomes 1 - 1 + 16383 = 16383.
    mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits));
    biased = exponent - 1 + kExtendedBias;
  }
  // Bytes go out lowest first whatever the host's byte order: 1.0 ends in 80 FF 3F.
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  }
  const auto top = static_cast<unsigned>(biased) | (negative ? 0x8000U : 0U);
  bytes[8] = static_cast<std::uint8_t>(top);
  bytes[9] = static_cast<std::uint8_t>(top >> 8);
  return bytes;
}

// The double an extended holds, if a double holds it exactly.
std::optional<double> Narrow(const ExtendedBytes& bytes) {
  const unsigned top = bytes[8] | (static_cast<unsigned>(bytes[9]) << 8);
  const int biased = static_cast<int>(top & 0x7FFF);
  std::uint64_t mantissa = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    mantissa |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  }
  // Infinities and NaNs are refused here, so the printer falls back to raw bytes and their payload
  // survives.
  if (biased == kExtendedMaxExponent) {
    return std::nullopt;
  }
  // The mantissa counts as an integer whose top bit weighs 2^63, hence the extra 63 taken off the
  // exponent. For 1.0 this is 2^63 scaled by 2^-63.
  const double magnitude =
      std::ldexp(static_cast<double>(mantissa), biased - kExtendedBias - (kMantissaBits - 1));
  const double value = (top & 0x8000) != 0 ? -magnitude : magnitude;
  // The cast to double above rounds a mantissa of more than 53 significant bits, and ldexp can
  // overflow or lose low bits. Widening the result again and comparing all ten bytes catches each
  // of these, as well as encodings Widen would not produce.
  if (!std::isfinite(value) || Widen(value) != bytes) {
    return std::nullopt;
  }
  return value;
}

template <typename T>
T ParseDecimal(std::string_view literal) {
  T value{};
  const char* first = literal.data();
  // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  if (!literal.empty() && literal.front() == '+') {
    ++first;
  }
  const auto [end, error] = std::from_chars(first, literal.data() + literal.size(), value);
  // The end check matters as much as the error code, because from_chars stops quietly at the first
  // character it cannot use.
  if (error != std::errc{} || end != literal.data() + literal.size()) {
    throw Exception(Cat("number '", literal, "' is out of range"));
  }
  return value;
}

// Works on integers throughout, since going through a double would lose the last digits of large
// amounts. For -1.5, units is 1, fraction_units is 5000 and the result is -15000.
std::int64_t ParseCurrency(std::string_view literal) {
  const bool negative = !literal.empty() && literal.front() == '-';
  if (!literal.empty() && (literal.front() == '-' || literal.front() == '+')) {
    literal.remove_prefix(1);
  }
  const std::size_t point = literal.find('.');
  const std::string_view whole = literal.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : literal.substr(point + 1);
  const auto bad = [&] {
    return Exception(Cat("currency '", literal, "' needs plain digits with at most ",
                         kCurrencyDecimals, " decimals, in range"));
  };
  // An exponent has to be refused explicitly: from_chars would read the 1 of 1e3 and ignore the
  // rest, and the digit loop below would take the letter for a digit.
  if (fraction.size() > kCurrencyDecimals || whole.find_first_of("eE") != std::string_view::npos ||
      fraction.find_first_of("eE") != std::string_view::npos) {
    throw bad();
  }
  std::uint64_t units = 0;
  if (std::from_chars(whole.data(), whole.data() + whole.size(), units).ec != std::errc{}) {
    throw bad();
  }
  std::uint64_t fraction_units = 0;
  // Runs over all four places and treats absent digits as zeros, so .5 gives 5000 and .05 gives
  // 500.
  for (std::size_t i = 0; i < kCurrencyDecimals; ++i) {
    fraction_units = fraction_units * 10 +
                     (i < fraction.size() ? static_cast<std::uint64_t>(fraction[i] - '0') : 0U);
  }
  // The negative side reaches one unit further than the positive side, so the lowest 64-bit value
  // can be read as well.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  // Dividing the limit instead of multiplying units keeps the test itself from overflowing. With
  // 922337203685477.5807, (limit - 5807) / 10000 is exactly 922337203685477, so that largest
  // amount passes and one more unit fails.
  if (units > (limit - fraction_units) / kCurrencyScale) {
    throw bad();
  }
  const std::uint64_t magnitude = units * kCurrencyScale + fraction_units;
  // Negating as unsigned wraps instead of overflowing, which makes a magnitude of 2^63 come out as
  // the lowest signed value.
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

// A float literal (digits, no suffix) of the kind its suffix names.
Value FloatValue(std::string_view literal, char suffix) {
  // Both Parser::ParseFloat and Printer::ReadsBack come through here, so the printer tests a
  // decimal with the very conversion the parser will apply. The default case is a literal with no
  // suffix, which becomes an extended with double precision.
  switch (suffix) {
    case 's':
      return Value::Single(ParseDecimal<float>(literal));
    case 'r':
      return Value::Double(ParseDecimal<double>(literal));
    case 'd':
      return Value::Date(ParseDecimal<double>(literal));
    case 'c':
      return Value::Currency(ParseCurrency(literal));
    default:
      return Value::Extended(Widen(ParseDecimal<double>(literal)));
  }
}

// The suffix of a raw byte block. Here extended is spelled x, because a block without a suffix is
// plain binary; currency has no raw form.
ValueType RawFloatType(char suffix) {
  switch (suffix) {
    case 's':
      return ValueType::kSingle;
    case 'r':
      return ValueType::kDouble;
    case 'd':
      return ValueType::kDate;
    default:
      return ValueType::kExtended;
  }
}

// ---------------------------------------------------------------------------
// Lexer

enum class TokenKind { kEnd, kWord, kInteger, kFloat, kString, kBinary, kSymbol };

// Both counts start at 1, and a column is one byte, so a tab or each byte of a multibyte character
// advances it by one.
struct Position {
  int line = 1;
  int column = 1;
};

// One struct serves all kinds, and which fields mean something depends on kind; the rest keep
// their defaults. Text is copied rather than viewed, so tokens may outlive the source.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  Position at;
  std::string text;  // word, symbol, float literal
  char suffix = 0;   // float, string or binary type suffix
  std::int64_t integer = 0;
  std::u16string units;                // string pieces joined
  std::optional<Position> first_wide;  // first #N above 255
  std::vector<std::uint8_t> bytes;     // binary
};

[[noreturn]] void Fail(const std::string& detail, Position at) {
  throw FormTextError(detail, at.line, at.column);
}

class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // The list always ends with a kEnd token, which Parser relies on when it clamps its lookahead. A
  // lexical error anywhere in the input is therefore reported before any grammar error.
  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    do {
      tokens.push_back(Next());
    } while (tokens.back().kind != TokenKind::kEnd);
    return tokens;
  }

 private:
  // Returns a NUL past the end so that lookahead needs no bounds test. A NUL in the text looks the
  // same, so loops that must tell them apart ask AtEnd as well.
  [[nodiscard]] char At(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }

  // Must not be called at the end of the text, because it reads the current character unchecked.
  // Only the line feed starts a new line, so a CR LF pair counts once.
  void Advance() {
    if (text_[pos_] == '\n') {
      ++here_.line;
      here_.column = 1;
    } else {
      ++here_.column;
    }
    ++pos_;
  }

  void SkipSpace() {
    while (!AtEnd() && (At() == ' ' || At() == '\t' || At() == '\r' || At() == '\n' ||
                        At() == '\f' || At() == '\v')) {
      Advance();
    }
  }

  std::string TakeWhile(bool (*accept)(char)) {
    const std::size_t start = pos_;
    while (!AtEnd() && accept(At())) {
      Advance();
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  // A one-letter type suffix glued to a literal, from `allowed`.
  char Suffix(std::string_view allowed, std::string_view what) {
    // Anything but a letter, digit or underscore ends the literal, and 0 then stands for no
    // suffix.
    if (!IsWordChar(At())) {
      return 0;
    }
    const char suffix = At();
    // The suffix must be a single letter with no word character behind it, so 1.5s passes while
    // 1.5sx fails. An empty allowed list turns this into a check that nothing is glued on.
    if (allowed.find(suffix) == std::string_view::npos || IsWordChar(At(1))) {
      Fail(Cat("unexpected '", std::string(1, suffix), "' after ", what), here_);
    }
    Advance();
    return suffix;
  }

  Token Next() {
    SkipSpace();
    Token token;
    // Set after the white space is skipped, so errors point at the token itself, or for kEnd at
    // the end of the input.
    token.at = here_;
    if (AtEnd()) {
      return token;
    }
    const char c = At();
    if (IsWordStart(c)) {
      token.kind = TokenKind::kWord;
      // A sign belongs to a number only when a digit or $ follows directly. A plus before a quote,
      // # or white space falls through to the symbols, which is how string pieces are joined.
      token.text = Word();
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && (IsDigit(At(1)) || At(1) == '$'))) {
      Number(token);
    } else if (c == '\'' || c == '#') {
      String(token);
    } else if (c == '{') {
      Binary(token);
    } else if (std::string_view("=:[](),<>+").find(c) != std::string_view::npos) {
      token.kind = TokenKind::kSymbol;
      token.text = std::string(1, c);
      Advance();
    } else if (c >= ' ' && c <= '~') {
      Fail(Cat("unexpected character '", std::string(1, c), "'"), here_);
    } else {
      Fail(Cat("unexpected byte ", detail::HexByte(static_cast<unsigned char>(c))), here_);
    }
    return token;
  }

  // Takes a dotted name such as Font.Name as one token. No spaces are allowed around the dots, and
  // Printer's IsValidWord follows the same rule.
  std::string Word() {
    std::string word = TakeWhile(IsWordChar);
    while (At() == '.') {
      Advance();
      if (!IsWordStart(At())) {
        Fail("expected a name after '.'", here_);
      }
      word += '.';
      word += TakeWhile(IsWordChar);
    }
    return word;
  }

  void Number(Token& token) {
    std::string literal;
    if (At() == '-' || At() == '+') {
      literal += At();
      Advance();
    }
    // Hex digits fill a full 64-bit pattern and wrap into the signed result: $FFFFFFFFFFFFFFFF
    // gives -1 and -$80 gives -128.
    if (At() == '$') {
      Advance();
      const Position digits_at = here_;
      const std::string digits = TakeWhile(IsHexDigit);
      std::uint64_t magnitude = 0;
      const auto result =
          std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, 16);
      if (digits.empty() || result.ec != std::errc{}) {
        Fail(digits.empty() ? "expected hex digits after '$'" : "hex number is out of range",
             digits_at);
      }
      token.kind = TokenKind::kInteger;
      token.integer = static_cast<std::int64_t>(literal == "-" ? 0 - magnitude : magnitude);
      // Called just for its check, so that a stray letter as in $12G is reported here instead of
      // starting a new word.
      Suffix("", "a number");
      return;
    }
    literal += TakeWhile(IsDigit);
    bool is_float = false;
    // The point is taken only when a digit follows. In 1. the number ends at 1 and the point is
    // then refused as an unexpected character.
    if (At() == '.' && IsDigit(At(1))) {
      is_float = true;
      literal += '.';
      Advance();
      literal += TakeWhile(IsDigit);
    }
    // Looks up to two characters past the e before taking it, so 1e5 and 1e-5 are floats, while in
    // 1e the letter is left for Suffix to refuse.
    if ((At() == 'e' || At() == 'E') &&
        (IsDigit(At(1)) || ((At(1) == '-' || At(1) == '+') && IsDigit(At(2))))) {
      is_float = true;
      literal += At();
      Advance();
      // The lookahead above guarantees that a non-digit at this place is the exponent's sign.
      if (!IsDigit(At())) {
        literal += At();
        Advance();
      }
      literal += TakeWhile(IsDigit);
    }
    token.suffix = Suffix("scdr", "a number");
    // A suffix alone makes a float, so 5c is a currency although it has no point.
    if (is_float || token.suffix != 0) {
      token.kind = TokenKind::kFloat;
      token.text = literal;
      return;
    }
    token.kind = TokenKind::kInteger;
    token.integer = ParseInteger(literal, token.at);
  }

  static std::int64_t ParseInteger(std::string_view literal, Position at) {
    try {
      // The sign is still part of the literal, so -9223372036854775808 parses although its
      // magnitude alone would not fit.
      return ParseDecimal<std::int64_t>(literal);
    } catch (const Exception& error) {
      Fail(error.Message(), at);
    }
  }

  // Collects quoted runs and # codes that touch each other into one token: 'a'#13#10'b' gives four
  // units. White space ends the token, and joining across it takes a plus in ParseString.
  void String(Token& token) {
    token.kind = TokenKind::kString;
    for (;;) {
      if (At() == '\'') {
        const Position open = here_;
        Advance();
        for (;;) {
          if (AtEnd() || At() == '\n' || At() == '\r') {
            Fail("unterminated string", open);
          }
          // A quote followed by another stands for one quote in the text, and any other quote
          // closes the run. So '' is empty and '''' holds a single quote.
          if (At() == '\'') {
            Advance();
            if (At() != '\'') {
              break;
            }
          }
          // The cast through unsigned char keeps a byte such as 0xE9 at 233 instead of
          // sign-extending it to 0xFFE9.
          token.units += static_cast<char16_t>(static_cast<unsigned char>(At()));
          Advance();
        }
      } else if (At() == '#') {
        const Position hash = here_;
        Advance();
        const bool hex = At() == '$';
        if (hex) {
          Advance();
        }
        const std::string digits = TakeWhile(hex ? IsHexDigit : IsDigit);
        std::uint32_t code = 0;
        const auto result =
            std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (digits.empty() || result.ec != std::errc{} || code > kMaxCharCode) {
          Fail(digits.empty() ? "expected a character code after '#'"
                              : "character code is above 65535",
               hash);
        }
        // Whether a code above 255 is allowed depends on a suffix not yet read, possibly on a
        // later piece, so just its position is noted for ParseString to judge.
        if (code > kMaxByte && !token.first_wide) {
          token.first_wide = hash;
        }
        token.units += static_cast<char16_t>(code);
      } else {
        break;
      }
    }
    token.suffix = Suffix("wu", "a string");
  }

  void Binary(Token& token) {
    token.kind = TokenKind::kBinary;
    const Position open = here_;
    Advance();
    int high = -1;  // the pending high nibble, or -1
    for (;;) {
      // White space is skipped before each digit, even between the two halves of a byte, so the
      // data can be wrapped anywhere. An empty {} gives no bytes.
      SkipSpace();
      if (AtEnd()) {
        Fail("binary data has no closing '}'", open);
      }
      const char c = At();
      if (c == '}') {
        if (high >= 0) {
          Fail("binary data has an odd number of hex digits", here_);
        }
        Advance();
        break;
      }
      if (!IsHexDigit(c)) {
        Fail(Cat("'", std::string(1, c), "' is no hex digit"), here_);
      }
      if (high >= 0) {
        // The first digit of a pair is the high half: 3F gives 0x3F.
        token.bytes.push_back(static_cast<std::uint8_t>((high << 4) | HexValue(c)));
        high = -1;
      } else {
        high = HexValue(c);
      }
      Advance();
    }
    token.suffix = Suffix("xsrd", "binary data");
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Position here_;
};

// ---------------------------------------------------------------------------
// Parser

bool IsObjectKeyword(const Token& token) {
  // The test is on words, so a string 'object' does not count. ParseObject also checks for a
  // following = before it treats such a word as the start of an object.
  return token.kind == TokenKind::kWord &&
         (EqualsNoCase(token.text, "object") || EqualsNoCase(token.text, "inherited") ||
          EqualsNoCase(token.text, "inline"));
}

// Each Parse method starts with next_ on its first token and leaves it just past its last. There
// is no backtracking; Peek(1) settles the places where a keyword may also be a name.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  Object ParseRoot() {
    Object root = ParseObject(0);
    if (Peek().kind != TokenKind::kEnd) {
      Fail("text follows the root object's 'end'", Peek().at);
    }
    return root;
  }

 private:
  [[nodiscard]] const Token& Peek(std::size_t ahead = 0) const {
    // Clamped to the final kEnd token, so looking past the end is harmless but the list must not
    // be empty.
    return tokens_[std::min(next_ + ahead, tokens_.size() - 1)];
  }
  // The reference points into tokens_, which does not change during parsing, so callers may go on
  // using it after next_ has moved. At the end it returns kEnd again and again.
  const Token& Take() {
    const Token& token = Peek();
    next_ = std::min(next_ + 1, tokens_.size() - 1);
    return token;
  }
  [[nodiscard]] bool IsSymbol(char symbol, std::size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kSymbol && Peek(ahead).text[0] == symbol;
  }
  [[nodiscard]] bool IsWord(std::string_view word, std::size_t ahead = 0) const {
    return Peek(ahead).kind == TokenKind::kWord && EqualsNoCase(Peek(ahead).text, word);
  }
  void Expect(char symbol) {
    if (!IsSymbol(symbol)) {
      Fail(Cat("expected '", std::string(1, symbol), "'"), Peek().at);
    }
    Take();
  }

  static void CheckDepth(int depth, Position at) {
    // Limits the recursion, so deeply nested input ends in an error instead of using up the stack.
    // The check runs before a level is descended into.
    if (depth > kMaxNesting) {
      Fail(Cat("nesting deeper than ", kMaxNesting, " levels"), at);
    }
  }

  // A word of at most 255 characters; `plain` refuses dots.
  std::string Name(std::string_view what, bool plain) {
    const Token& token = Take();
    if (token.kind != TokenKind::kWord) {
      Fail(Cat("expected ", what), token.at);
    }
    if (plain && token.text.find('.') != std::string::npos) {
      Fail(Cat(what, " cannot contain '.'"), token.at);
    }
    if (token.text.size() > kMaxName) {
      Fail(Cat(what, " is longer than 255 characters"), token.at);
    }
    return token.text;
  }

  std::int64_t Integer(std::string_view what) {
    const Token& token = Take();
    if (token.kind != TokenKind::kInteger) {
      Fail(Cat("expected ", what), token.at);
    }
    return token.integer;
  }

  Object ParseObject(int depth) {
    const Position at = Peek().at;
    CheckDepth(depth, at);
    if (!IsObjectKeyword(Peek())) {
      Fail("expected 'object', 'inherited' or 'inline'", at);
    }
    Object object;
    object.inherited = EqualsNoCase(Peek().text, "inherited");
    object.inlined = EqualsNoCase(Peek().text, "inline");
    Take();
    // After inherited, the word inline is a modifier only when another word follows. In "inherited
    // inline: TPanel" it is followed by a colon and is taken as the object's name.
    if (object.inherited && IsWord("inline") && Peek(1).kind == TokenKind::kWord) {
      object.inlined = true;
      Take();
    }
    // Which of the two names this is shows only at the next token: in "object Button1: TButton"
    // the colon moves the word to name, and without a colon it stays the class name.
    object.class_name = Name("a name or class name", true);
    if (IsSymbol(':')) {
      Take();
      object.name = std::move(object.class_name);
      object.class_name = Name("a class name", true);
    }
    if (IsSymbol('[')) {
      Take();
      const Position position_at = Peek().at;
      const std::int64_t position = Integer("a child position");
      // The token holds 64 bits but the field holds 32, so the range is tested before the cast to
      // keep it from wrapping.
      if (position < std::numeric_limits<std::int32_t>::min() ||
          position > std::numeric_limits<std::int32_t>::max()) {
        Fail("child position is out of range", position_at);
      }
      object.child_position = static_cast<std::int32_t>(position);
      Expect(']');
    }
    // A keyword followed by '=' is a property of that name.
    for (;;) {
      if (IsWord("end") && !IsSymbol('=', 1)) {
        Take();
        return object;
      }
      if (IsObjectKeyword(Peek()) && !IsSymbol('=', 1)) {
        object.children.push_back(ParseObject(depth + 1));
      } else if (Peek().kind == TokenKind::kWord) {
        // The printer writes all properties before the first child. The tree keeps them in two
        // lists, so a mixed order would be lost, and it is refused instead.
        if (!object.children.empty()) {
          Fail("properties must come before the child objects", Peek().at);
        }
        // A property does not add a level of its own; its value is checked at the depth of the
        // object that holds it.
        object.properties.push_back(ParseProperty(depth));
      } else {
        Fail("expected a property, a child object or 'end'", Peek().at);
      }
    }
  }

  Property ParseProperty(int depth) {
    Property property;
    property.name = Name("a property name", false);
    Expect('=');
    property.value = ParseValue(depth);
    return property;
  }

  Value ParseValue(int depth) {
    const Token& token = Peek();
    CheckDepth(depth, token.at);
    switch (token.kind) {
      case TokenKind::kInteger:
        Take();
        return Value::Integer(token.integer);
      case TokenKind::kFloat:
        Take();
        return ParseFloat(token);
      case TokenKind::kString:
        return ParseString();
      case TokenKind::kBinary:
        Take();
        return BinaryValue(token);
      case TokenKind::kWord:
        return WordValue();
      // An opening bracket chooses the value's kind. Other symbols leave the switch and reach the
      // error below.
      case TokenKind::kSymbol:
        if (token.text == "[") {
          return ParseSet();
        }
        if (token.text == "(") {
          return ParseList(depth);
        }
        if (token.text == "<") {
          return ParseCollection(depth);
        }
        break;
      case TokenKind::kEnd:
        break;
    }
    Fail("expected a value", token.at);
  }

  static Value ParseFloat(const Token& token) {
    try {
      return FloatValue(token.text, token.suffix);
    } catch (const Exception& error) {
      Fail(error.Message(), token.at);
    }
  }

  // Joins pieces such as 'abc' + 'def'w into one value. The suffix on the last piece decides the
  // type of the whole, so the units stay 16 bits wide until it is known.
  Value ParseString() {
    std::u16string units;
    const Token* last = &Take();
    std::optional<Position> first_wide = last->first_wide;
    units += last->units;
    // The plus is taken only when a string follows; otherwise it is left for the caller, which
    // reports it.
    while (IsSymbol('+') && Peek(1).kind == TokenKind::kString) {
      if (last->suffix != 0) {
        Fail("a string's type suffix goes after its last piece", last->at);
      }
      Take();
      last = &Take();
      units += last->units;
      if (!first_wide) {
        first_wide = last->first_wide;
      }
    }
    // Tested before first_wide, since codes above 255 are allowed in a wide string.
    if (last->suffix == 'w') {
      return Value::WideString(std::move(units));
    }
    if (first_wide) {
      Fail("character code above 255 in an 8-bit string (add w for a wide string)", *first_wide);
    }
    std::string bytes(units.size(), '\0');
    // Nothing is lost in this cast: the check above has ruled out units over 255.
    std::transform(units.begin(), units.end(), bytes.begin(),
                   [](char16_t unit) { return static_cast<char>(unit); });
    return last->suffix == 'u' ? Value::Utf8String(std::move(bytes))
                               : Value::String(std::move(bytes));
  }

  static Value BinaryValue(const Token& token) {
    if (token.suffix == 0) {
      return Value::Binary(token.bytes);
    }
    const ValueType type = RawFloatType(token.suffix);
    // The byte count must match the type exactly: ten for x, four for s, eight for r and d.
    const std::size_t size = type == ValueType::kExtended ? 10 : type == ValueType::kSingle ? 4 : 8;
    if (token.bytes.size() != size) {
      Fail(Cat("raw float with suffix '", std::string(1, token.suffix), "' needs ", size,
               " bytes, not ", token.bytes.size()),
           token.at);
    }
    if (type == ValueType::kExtended) {
      ExtendedBytes bytes{};
      std::copy(token.bytes.begin(), token.bytes.end(), bytes.begin());
      return Value::Extended(bytes);
    }
    std::uint64_t bits = 0;
    // Lowest byte first, the reverse of Printer::RawBytes: {0000803F}s gives the bits 0x3F800000,
    // which is 1.0.
    for (std::size_t i = 0; i < size; ++i) {
      bits |= static_cast<std::uint64_t>(token.bytes[i]) << (8 * i);
    }
    return Value::FloatFromBits(type, bits);
  }

  // Constants are matched in any letter case and win over identifiers, which is why
  // PrintIdentifier refuses those four names. This applies to values only, so a property or set
  // element may be called True.
  Value WordValue() {
    const Token& token = Peek();
    if (EqualsNoCase(token.text, "true") || EqualsNoCase(token.text, "false")) {
      Take();
      return Value::Boolean(EqualsNoCase(token.text, "true"));
    }
    if (EqualsNoCase(token.text, "nil")) {
      Take();
      return Value::Nil();
    }
    if (EqualsNoCase(token.text, "null")) {
      Take();
      return Value::Null();
    }
    return Value::Identifier(Name("an identifier", false));
  }

  Value ParseSet() {
    Take();
    std::vector<std::string> elements;
    if (!IsSymbol(']')) {
      elements.push_back(Name("a set element", false));
      // A name is required after each comma, so [a,] is an error while [] is an empty set.
      while (IsSymbol(',')) {
        Take();
        elements.push_back(Name("a set element", false));
      }
    }
    Expect(']');
    return Value::Set(std::move(elements));
  }

  Value ParseList(int depth) {
    Take();
    std::vector<Value> items;
    // Items are separated by white space alone: ('a' 'b') has two items and ('a' + 'b') has one.
    // If the closing bracket is missing, ParseValue fails at the end token and the loop stops.
    while (!IsSymbol(')')) {
      const Position at = Peek().at;
      items.push_back(ParseValue(depth + 1));
      // Printer refuses the same case. The position was saved first because ParseValue has already
      // moved on.
      if (items.back().IsNull()) {
        Fail("Null cannot stand inside a list", at);
      }
    }
    Take();
    return Value::List(std::move(items));
  }

  Value ParseCollection(int depth) {
    Take();
    std::vector<CollectionItem> items;
    while (!IsSymbol('>')) {
      if (!IsWord("item")) {
        Fail("expected 'item' or '>'", Peek().at);
      }
      Take();
      CollectionItem item;
      if (IsSymbol('[')) {
        Take();
        item.index = Integer("an item index");
        Expect(']');
      }
      // Checked for the item itself, so an item without properties still counts as a level.
      CheckDepth(depth + 1, Peek().at);
      // As in ParseObject, end followed by = is a property of that name and does not close the
      // item.
      while (!IsWord("end") || IsSymbol('=', 1)) {
        if (Peek().kind != TokenKind::kWord) {
          Fail("expected a property or 'end'", Peek().at);
        }
        item.properties.push_back(ParseProperty(depth + 1));
      }
      Take();
      items.push_back(std::move(item));
    }
    Take();
    return Value::Collection(std::move(items));
  }

  std::vector<Token> tokens_;
  std::size_t next_ = 0;
};

// ---------------------------------------------------------------------------
// Printer

bool IsValidWord(std::string_view text, bool plain) {
  // True at the beginning and after each dot, where a digit is not allowed. Ending in this state
  // means the text was empty or closed with a dot, so both are refused, and a..b fails at its
  // second dot.
  bool start = true;
  for (const char c : text) {
    if (start ? !IsWordStart(c) : !(IsWordChar(c) || (!plain && c == '.'))) {
      return false;
    }
    start = c == '.';
  }
  return !start;
}

// Lets 8-bit strings share PrintChars with wide ones, giving one unit from 0 to 255 for each byte.
std::u16string Units(std::string_view bytes) {
  std::u16string units(bytes.size(), u'\0');
  std::transform(bytes.begin(), bytes.end(), units.begin(),
                 [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  return units;
}

class Printer {
 public:
  std::string PrintRoot(const Object& root) {
    PrintObject(root, 0, root.name);
    // Moves the buffer out, so a Printer is good for one call.
    return std::move(out_);
  }

 private:
  void Indent(int indent) { out_.append(static_cast<std::size_t>(indent) * 2, ' '); }

  static void RequireWord(std::string_view text, bool plain, std::string_view what,
                          std::string_view where) {
    // Names are checked before they are written, because the lexer would split or reject anything
    // else. The path in the message, such as Form1.Button1.Caption, leads to the place in the
    // tree.
    if (!IsValidWord(text, plain)) {
      throw Exception(Cat(where, ": ", what, " '", text, "' has no text form"));
    }
  }

  void PrintObject(const Object& object, int depth, const std::string& path) {
    if (depth > kMaxNesting) {
      throw Exception(Cat(path, ": nesting deeper than ", kMaxNesting, " levels"));
    }
    RequireWord(object.class_name, true, "class name", path);
    if (!object.name.empty()) {
      RequireWord(object.name, true, "object name", path);
    }
    Indent(depth);
    // Must agree with ParseObject, which accepts the two modifiers only in the order inherited
    // inline.
    out_ += object.inherited ? (object.inlined ? "inherited inline " : "inherited ")
                             : (object.inlined ? "inline " : "object ");
    if (!object.name.empty()) {
      out_ += Cat(object.name, ": ");
    }
    out_ += object.class_name;
    if (object.child_position) {
      out_ += Cat(" [", *object.child_position, "]");
    }
    out_ += '\n';
    PrintProperties(object.properties, depth + 1, depth, path);
    for (const Object& child : object.children) {
      PrintObject(child, depth + 1, Cat(path, ".", child.name));
    }
    Indent(depth);
    out_ += "end\n";
  }

  // Indent and depth are separate because they grow differently: a collection item's properties
  // sit two steps further in but just one nesting level deeper.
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
    if (depth > kMaxNesting) {
      throw Exception(Cat(where, ": nesting deeper than ", kMaxNesting, " levels"));
    }
    // There is no default, so a type added to ValueType needs a case here; without one, nothing
    // would follow the equals sign.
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
        // The integer's width is not written. Text holds the number alone, and the parser hands
        // that to Value::Integer.
        out_ += std::to_string(value.AsInteger());
        break;
      case ValueType::kString:
      case ValueType::kLString:
        PrintChars(Units(value.AsString()), indent, 0);
        break;
      case ValueType::kUtf8String:
        PrintChars(Units(value.AsUtf8String()), indent, 'u');
        break;
      case ValueType::kWString:
        PrintChars(value.AsWideString(), indent, 'w');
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
        PrintBytes(value.AsBinary(), indent, 0);
        break;
      case ValueType::kExtended:
      case ValueType::kSingle:
      case ValueType::kDouble:
      case ValueType::kDate:
        PrintFloat(value, indent);
        break;
      case ValueType::kCurrency:
        PrintCurrency(value.AsCurrency());
        break;
    }
  }

  void PrintIdentifier(const std::string& name, const std::string& where) {
    RequireWord(name, false, "identifier", where);
    constexpr std::array<std::string_view, 4> kReserved = {"true", "false", "nil", "null"};
    // WordValue would turn these words into constants in any letter case, so printing them would
    // silently change the value's type.
    if (std::any_of(kReserved.begin(), kReserved.end(),
                    [&name](std::string_view word) { return EqualsNoCase(name, word); })) {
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

  void PrintList(const std::vector<Value>& items, int indent, int depth, const std::string& where) {
    out_ += '(';
    for (const Value& item : items) {
      if (item.IsNull()) {
        throw Exception(Cat(where, ": a null cannot stand inside a list"));
      }
      // The line break is the separator the parser needs between items, as no comma is written. An
      // empty list prints as ().
      out_ += '\n';
      Indent(indent + 1);
      PrintValue(item, indent + 1, depth + 1, where);
    }
    out_ += ')';
  }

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

  // Printable ASCII goes in quotes, everything else as #N; long text is cut
  // into pieces joined by + at the line ends.
  void PrintChars(const std::u16string& units, int indent, char suffix) {
    if (units.empty()) {
      out_ += "''";
    }
    bool quoted = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
      // Breaks after every 64 units, closing the quote first if one is open. The plus is followed
      // by a line break, so the lexer cannot take it for a number's sign.
      if (i != 0 && i % kStringChunk == 0) {
        out_ += quoted ? "' +\n" : " +\n";
        quoted = false;
        Indent(indent + 1);
      }
      const char16_t unit = units[i];
      const bool printable = unit >= u' ' && unit <= u'~';
      // A quote is written just where printable and other units meet, and the same character opens
      // or closes the run. The units a, 13, 10, b come out as 'a'#13#10'b'.
      if (printable != quoted) {
        out_ += '\'';
        quoted = printable;
      }
      if (!printable) {
        out_ += Cat("#", static_cast<unsigned>(unit));
      } else {
        out_ += static_cast<char>(unit);
        // Doubled so the lexer does not end the run here: it's is written 'it''s'.
        if (unit == u'\'') {
          out_ += '\'';
        }
      }
    }
    if (quoted) {
      out_ += '\'';
    }
    // Written once, after the last piece, which is where ParseString expects it. An empty wide
    // string becomes ''w.
    if (suffix != 0) {
      out_ += suffix;
    }
  }

  void PrintBytes(const std::vector<std::uint8_t>& bytes, int indent, char suffix) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    out_ += '{';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Each line holds 32 bytes, or 64 digits, and the first starts below the brace. Empty data
      // stays {} on one line.
      if (i % kBinaryChunk == 0) {
        out_ += '\n';
        Indent(indent + 1);
      }
      out_ += kDigits[bytes[i] >> 4];
      out_ += kDigits[bytes[i] & 0xF];
    }
    out_ += '}';
    if (suffix != 0) {
      out_ += suffix;
    }
  }

  // Without a precision, std::to_chars gives the shortest digits that read back to the same value.
  // Callers pass finite values only, since inf would become inf.0 here.
  template <typename T>
  static std::string Shortest(T value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    // Without a point or exponent the lexer would read an integer, so 5 is written as 5.0.
    if (text.find_first_of(".e") == std::string::npos) {
      text += ".0";
    }
    return text;
  }

  // Decimal when it reads back to the very same bits, raw bytes otherwise.
  void PrintFloat(const Value& value, int indent) {
    std::optional<std::string> decimal;
    char suffix = 0;
    switch (value.Type()) {
      case ValueType::kExtended:
        // An extended that a double cannot hold exactly, such as 0.1 at full 64-bit precision,
        // leaves decimal empty and is printed as ten raw bytes.
        if (const auto narrow = Narrow(value.AsExtended()); narrow) {
          decimal = Shortest(*narrow);
        }
        suffix = 'x';
        break;
      case ValueType::kSingle:
        if (std::isfinite(value.AsSingle())) {
          decimal = Shortest(value.AsSingle());
        }
        suffix = 's';
        break;
      // PrintValue sends only the four float types here, so this covers double and date, which
      // share the same 64-bit layout.
      default:
        if (std::isfinite(std::bit_cast<double>(value.FloatBits()))) {
          decimal = Shortest(std::bit_cast<double>(value.FloatBits()));
        }
        suffix = value.Type() == ValueType::kDate ? 'd' : 'r';
        break;
    }
    // A decimal extended has no suffix, because x is accepted only after a byte block.
    const char decimal_suffix = suffix == 'x' ? '\0' : suffix;
    if (decimal && ReadsBack(*decimal, decimal_suffix, value)) {
      out_ += *decimal;
      if (decimal_suffix != 0) {
        out_ += decimal_suffix;
      }
      return;
    }
    PrintBytes(RawBytes(value), indent, suffix);
  }

  static bool ReadsBack(const std::string& decimal, char suffix, const Value& value) {
    try {
      // Parses the text again instead of trusting the formatter. A decimal that does not parse
      // counts as a mismatch, which leads to raw bytes and not to a failed print.
      return FloatValue(decimal, suffix) == value;
    } catch (const Exception&) {
      return false;
    }
  }

  // Writes the lowest byte first in the order BinaryValue expects, four bytes for a single and
  // eight for the others.
  static std::vector<std::uint8_t> RawBytes(const Value& value) {
    if (value.Type() == ValueType::kExtended) {
      return {value.AsExtended().begin(), value.AsExtended().end()};
    }
    const std::size_t size = value.Type() == ValueType::kSingle ? 4 : 8;
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<std::uint8_t>(value.FloatBits() >> (8 * i));
    }
    return bytes;
  }

  void PrintCurrency(std::int64_t ten_thousandths) {
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart in the
    // signed type.
    const auto magnitude = ten_thousandths < 0 ? 0 - static_cast<std::uint64_t>(ten_thousandths)
                                               : static_cast<std::uint64_t>(ten_thousandths);
    std::string fraction = std::to_string(magnitude % kCurrencyScale);
    // Restores the leading zeros the remainder lost: 50 ten-thousandths become 0050, then 005
    // after trimming, and print as 0.005c.
    fraction.insert(0, static_cast<std::size_t>(kCurrencyDecimals) - fraction.size(), '0');
    // Stops at one digit, so whole amounts keep a decimal: 10000 prints as 1.0c.
    while (fraction.size() > 1 && fraction.back() == '0') {
      fraction.pop_back();
    }
    // The sign is written separately because the whole part may be zero: -5000 gives -0.5c.
    out_ += Cat(ten_thousandths < 0 ? "-" : "", magnitude / kCurrencyScale, ".", fraction, "c");
  }

  std::string out_;
};

}  // namespace

// The tokens are complete before parsing starts and hold their own copies, so the returned tree
// does not depend on text staying alive.
Object ParseText(std::string_view text) { return Parser(Lexer(text).Tokens()).ParseRoot(); }

// Uses a fresh Printer for each call. If a check throws midway, the partial text is dropped with
// it and the caller gets no output.
std::string PrintText(const Object& root) { return Printer().PrintRoot(root); }

}  // namespace classlib::formstream
