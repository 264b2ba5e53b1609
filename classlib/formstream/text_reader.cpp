// The text reader: the lexer makes tokens of the text, the parser the tree of them.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "classlib/formstream/float_text.h"
#include "classlib/formstream/form_text.h"
#include "classlib/formstream/hex.h"
#include "classlib/formstream/stream_format.h"
#include "classlib/formstream/text_syntax.h"
#include "classlib/message.h"

namespace classlib::formstream {

using detail::EqualsNoCase;
using detail::FloatFromDecimal;
using detail::FloatFromRaw;
using detail::HexByte;
using detail::HexValue;
using detail::IntegerFromDigits;
using detail::IsDigit;
using detail::IsHexDigit;
using detail::IsHighSurrogate;
using detail::IsSurrogate;
using detail::IsWordChar;
using detail::IsWordStart;
using detail::KeywordValue;
using detail::kMaxShortString;
using detail::LoneSurrogate;

// Turns form text into a tree of Object, Property and Value in two passes. Lexer cuts the whole
// text into a vector of tokens, then Parser walks that vector by recursive descent, so a lexical
// error anywhere is reported before a syntax error. Each token carries the place where it starts,
// and both passes raise errors through Fail, which throws FormTextError with a line and column.
// The vector ends in a kEnd token, on which Parser's look-ahead and loops rely to stop. Nesting
// depth is handed down from method to method and checked against kMaxNesting, which bounds the
// recursion.
FormTextError::FormTextError(const std::string& detail, int line, int column)
    : Exception(Cat("line ", line, ", column ", column, ": ", detail)),
      line_(line),
      column_(column),
      detail_(detail) {}

namespace {

constexpr std::uint16_t kMaxCharCode = 0xFFFF;
constexpr char16_t kMaxByte = 0xFF;

// ---------------------------------------------------------------------------
// Lexer: the text to tokens, each with the line and column it starts at.

enum class TokenKind { kEnd, kWord, kInteger, kFloat, kString, kBinary, kSymbol };

// Both numbers count from 1. The column counts bytes, so a tab moves it by one and a multi-byte
// character by as many bytes as it has.
struct Position {
  int line = 1;
  int column = 1;
};

// A #N in a string whose code is half of a UTF-16 pair, and where in the string it stands.
struct Surrogate {
  std::size_t index = 0;
  Position at;
};

// One struct serves all kinds: `kind` decides which fields carry meaning, and the others keep
// their defaults. A suffix of 0 means that none was written.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  Position at;
  std::string text;  // word, symbol, float literal
  char suffix = 0;   // float or binary type suffix
  std::int64_t integer = 0;
  std::u16string units;               // string pieces joined
  std::vector<Surrogate> surrogates;  // in the order of the string
  std::vector<std::uint8_t> bytes;    // binary
};

// Being noreturn lets ParseValue and Located end in a call to Fail without returning a value.
[[noreturn]] void Fail(const std::string& detail, Position at) {
  throw FormTextError(detail, at.line, at.column);
}

// Holds only a view, so the text must outlive the lexer. The tokens own copies of what they need
// and do not depend on it.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : text_(text) {}

  // The kEnd token is pushed before the loop tests for it, so the vector has at least one element
  // even for empty text.
  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    do {
      tokens.push_back(Next());
    } while (tokens.back().kind != TokenKind::kEnd);
    return tokens;
  }

 private:
  // Past the end this gives '\0', which is no word character, digit or symbol, so look-ahead needs
  // no bounds check. A NUL byte in the text looks the same, so loops that must tell the two apart
  // ask AtEnd.
  [[nodiscard]] char At(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }

  // The one place that moves pos_ and here_, which keeps them in step. It must not be called at
  // the end of the text. Only '\n' starts a new line, so CR LF counts as one line break.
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

  // The result may be empty; callers that need at least one character test for that.
  std::string TakeWhile(bool (*accept)(char)) {
    const std::size_t start = pos_;
    while (!AtEnd() && accept(At())) {
      Advance();
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  // A one-letter type suffix glued to a literal, from `allowed`.
  char Suffix(std::string_view allowed, std::string_view what) {
    if (!IsWordChar(At())) {
      return 0;
    }
    const char suffix = At();
    // Suffixes match in lower case only, and just one letter may stand: 1.5s gives 's', while 1.5S
    // and 1.5sd both fail. With an empty `allowed` the call is a pure check that no word character
    // is glued to the literal.
    if (allowed.find(suffix) == std::string_view::npos || IsWordChar(At(1))) {
      Fail(Cat("unexpected '", std::string(1, suffix), "' after ", what), here_);
    }
    Advance();
    return suffix;
  }

  Token Next() {
    SkipSpace();
    Token token;
    // Taken after the space is skipped, so errors point at the token itself.
    token.at = here_;
    if (AtEnd()) {
      return token;
    }
    // The first character decides the kind. A sign belongs to a number only when a digit or '$'
    // follows at once; otherwise '+' becomes the symbol that joins strings, and '-' is refused.
    const char c = At();
    if (IsWordStart(c)) {
      token.kind = TokenKind::kWord;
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
      // Printable ASCII is quoted as it is; control bytes and bytes above '~' are reported by
      // number instead.
      Fail(Cat("unexpected character '", std::string(1, c), "'"), here_);
    } else {
      Fail(Cat("unexpected byte ", HexByte(static_cast<std::uint8_t>(c))), here_);
    }
    return token;
  }

  // A dotted name becomes a single token, Font.Style for instance, so no space may stand around
  // the dot. Each part must begin like a word: A.1 fails.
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
    const std::size_t start = pos_;
    if (At() == '-' || At() == '+') {
      Advance();
    }
    if (At() == '$') {
      Advance();
      const Position digits_at = here_;
      // The digits are only checked for presence here; IntegerSince reads them again from `start`,
      // together with the sign and the '$'.
      if (TakeWhile(IsHexDigit).empty()) {
        Fail("expected hex digits after '$'", digits_at);
      }
      token.kind = TokenKind::kInteger;
      token.integer = IntegerSince(start, token.at);
      // No suffix is allowed because c and d are hex digits themselves: $1cd is one number, and
      // $12G fails at the G.
      Suffix("", "a number");
      return;
    }
    std::string literal(text_.substr(start, pos_ - start));
    literal += TakeWhile(IsDigit);
    bool is_float = false;
    // A dot without a digit after it is left alone: in "1." the number is the integer 1, and Next
    // then refuses the dot.
    if (At() == '.' && IsDigit(At(1))) {
      is_float = true;
      literal += '.';
      Advance();
      literal += TakeWhile(IsDigit);
    }
    // An 'e' counts as an exponent only when digits follow, with or without a sign. In "1e" it is
    // left to Suffix, which refuses it.
    if ((At() == 'e' || At() == 'E') &&
        (IsDigit(At(1)) || ((At(1) == '-' || At(1) == '+') && IsDigit(At(2))))) {
      is_float = true;
      literal += At();
      Advance();
      // Takes the exponent's sign if there is one. For 1.5e-3s the literal ends up as "1.5e-3" and
      // the suffix as 's'.
      if (!IsDigit(At())) {
        literal += At();
        Advance();
      }
      literal += TakeWhile(IsDigit);
    }
    token.suffix = Suffix("scdr", "a number");
    // A suffix alone is enough to make a float: 5c is kFloat with the text "5", while 5 is
    // kInteger.
    if (is_float || token.suffix != 0) {
      token.kind = TokenKind::kFloat;
      token.text = literal;
      return;
    }
    token.kind = TokenKind::kInteger;
    token.integer = IntegerSince(start, token.at);
  }

  // The integer literal from `start` to here: [sign] digits, or [sign] '$' hex digits.
  // Decimal and hexadecimal have the same range, that of a signed 64-bit integer.
  [[nodiscard]] std::int64_t IntegerSince(std::size_t start, Position at) const {
    const std::string_view literal = text_.substr(start, pos_ - start);
    std::string_view digits = literal;
    // front() needs a non-empty view, both here and after the sign is removed. That holds because
    // Number has taken at least one digit before it calls this.
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+') {
      digits.remove_prefix(1);
    }
    const bool hex = digits.front() == '$';
    if (hex) {
      digits.remove_prefix(1);
    }
    // The sign goes in apart from the digits because the negative range reaches one further:
    // -9223372036854775808 fits, the same digits without the sign do not. For the same reason
    // $FFFFFFFFFFFFFFFF is out of range and does not wrap to -1.
    const auto value = IntegerFromDigits(negative, digits, hex ? 16 : 10);
    if (!value) {
      Fail(Cat("number '", literal, "' is out of range"), at);
    }
    return *value;
  }

  // Quoted pieces and #N codes, glued. A quoted character is one 8-bit character, whose
  // code is its byte.
  void String(Token& token) {
    token.kind = TokenKind::kString;
    for (;;) {
      if (At() == '\'') {
        const Position open = here_;
        Advance();
        for (;;) {
          // A quoted piece cannot span lines. The error points at the opening quote, since the end
          // of the line says little about where the mistake began.
          if (AtEnd() || At() == '\n' || At() == '\r') {
            Fail("unterminated string", open);
          }
          // A quote closes the piece unless another follows at once; then the first is skipped and
          // the second is stored, so 'it''s' reads as it's. An empty '' adds nothing.
          if (At() == '\'') {
            Advance();
            if (At() != '\'') {
              break;
            }
          }
          // The step through unsigned char keeps bytes above 127 from being sign-extended: byte E9
          // becomes code 00E9, not FFE9.
          token.units += static_cast<char16_t>(static_cast<unsigned char>(At()));
          Advance();
        }
      } else if (At() == '#') {
        CharacterCode(token);
      } else {
        break;
      }
    }
    Suffix("", "a string");
  }

  // #N or #$N: one UTF-16 code, so up to 65535; a character above that is written as
  // its pair of surrogates.
  void CharacterCode(Token& token) {
    const std::size_t start = pos_;
    const Position hash = here_;
    Advance();
    const bool hex = At() == '$';
    if (hex) {
      Advance();
    }
    const std::string digits = TakeWhile(hex ? IsHexDigit : IsDigit);
    if (digits.empty()) {
      Fail("expected a character code after '#'", hash);
    }
    const auto code = IntegerFromDigits(false, digits, hex ? 16 : 10);
    // An empty result means that the digits overflow even 64 bits, so it shares the message for
    // codes that are too large.
    if (!code || *code > kMaxCharCode) {
      Fail(Cat("character code ", text_.substr(start, pos_ - start),
               " is above 65535: write it as its UTF-16 pair"),
           hash);
    }
    const auto unit = static_cast<char16_t>(*code);
    if (IsSurrogate(unit)) {
      // The size before the append is the index this unit is about to get. Pairing is not checked
      // yet, because the other half may stand in a later piece joined by '+'.
      token.surrogates.push_back({token.units.size(), hash});
    }
    token.units += unit;
  }

  void Binary(Token& token) {
    token.kind = TokenKind::kBinary;
    const Position open = here_;
    Advance();
    int high = -1;  // the pending high nibble, or -1
    for (;;) {
      // Space is skipped before each digit, so it may even split a byte: {4 1} gives the single
      // byte 41 in hex.
      SkipSpace();
      if (AtEnd()) {
        Fail("binary data has no closing '}'", open);
      }
      const char c = At();
      if (c == '}') {
        // A nibble still pending at the brace has no partner, as in {0A1}.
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
// Parser: tokens to the tree.

bool IsObjectKeyword(const Token& token) {
  return token.kind == TokenKind::kWord &&
         (EqualsNoCase(token.text, "object") || EqualsNoCase(token.text, "inherited") ||
          EqualsNoCase(token.text, "inline"));
}

// Owns the tokens and never changes the vector, so references from Peek and Take stay valid while
// next_ moves on. The vector must not be empty and must end in kEnd.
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
  // An index past the end is clamped to the last token, so looking ahead there keeps giving kEnd.
  [[nodiscard]] const Token& Peek(std::size_t ahead = 0) const {
    return tokens_[std::min(next_ + ahead, tokens_.size() - 1)];
  }
  // At the last token next_ stays put, so taking kEnd repeatedly is harmless.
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
    // The root object has depth 0, and a depth equal to kMaxNesting is still accepted.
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
    if (token.text.size() > kMaxShortString) {
      Fail(Cat(what, " is longer than 255 characters"), token.at);
    }
    return token.text;
  }

  std::int64_t Integer(std::string_view what) {
    const Token& token = Take();
    // A number with a fraction, an exponent or a suffix is a kFloat token, so 1.0 is refused where
    // an integer is expected.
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
    // After 'inherited', the word 'inline' is a flag only when another word follows. In "inherited
    // inline: TPanel" a ':' follows, so inline is the object's name.
    if (object.inherited && IsWord("inline") && Peek(1).kind == TokenKind::kWord) {
      object.inlined = true;
      Take();
    }
    // The first word is taken as the class name and moved to `name` only when a ':' follows:
    // "object Button1: TButton" has both, "object TButton" only a class.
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
      // Checked on the 64-bit value, before the cast below could cut it to 32 bits.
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
        // Tested before the property branch, since the object keywords are words too and would
        // otherwise be read as property names.
        object.children.push_back(ParseObject(depth + 1));
      } else if (Peek().kind == TokenKind::kWord) {
        if (!object.children.empty()) {
          Fail("properties must come before the child objects", Peek().at);
        }
        object.properties.push_back(ParseProperty(depth));
      } else {
        // The kEnd token lands here as well, so an object without its 'end' fails rather than
        // looping.
        Fail("expected a property, a child object or 'end'", Peek().at);
      }
    }
  }

  Property ParseProperty(int depth) {
    Property property;
    property.name = Name("a property name", false);
    Expect('=');
    // The depth is passed on unchanged: a plain value sits at its object's level, and only lists
    // and collections add one.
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
        return Located(token, [&token] { return FloatFromDecimal(token.text, token.suffix); });
      case TokenKind::kString:
        return ParseString();
      case TokenKind::kBinary:
        Take();
        // Without a suffix the bytes are the value itself; with one they are the raw form of a
        // float of that type.
        if (token.suffix == 0) {
          return Value::Binary(token.bytes);
        }
        return Located(token, [&token] { return FloatFromRaw(token.suffix, token.bytes); });
      case TokenKind::kWord:
        return WordValue();
      case TokenKind::kSymbol:
        if (token.text == "[") {
          // A set needs no depth, since its elements are names and cannot nest.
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

  // Float text reports its errors without a place: they are the token's.
  template <typename Make>
  static Value Located(const Token& token, Make make) {
    try {
      return make();
    } catch (const Exception& error) {
      Fail(error.Message(), token.at);
    }
  }

  // Pieces joined by + make one string. One whose codes all fit a byte is an 8-bit
  // string; any code above 255 makes it a wide string.
  Value ParseString() {
    const Token& first = Take();
    std::u16string units = first.units;
    std::vector<Surrogate> surrogates = first.surrogates;
    // A '+' is taken only when a string follows. Otherwise it stays in place, and the caller
    // refuses it.
    while (IsSymbol('+') && Peek(1).kind == TokenKind::kString) {
      Take();
      const Token& piece = Take();
      for (const Surrogate& surrogate : piece.surrogates) {
        // Shifts the index from the piece to the joined string: after 'ab', a surrogate at 0 in
        // the next piece moves to 2. This must come before the piece is appended, while
        // units.size() is still the offset.
        surrogates.push_back({units.size() + surrogate.index, surrogate.at});
      }
      units += piece.units;
    }
    // Runs on the joined string, so #55357 + #56832 is a valid pair although neither piece is
    // valid alone.
    RequirePairs(units, surrogates);
    if (std::any_of(units.begin(), units.end(), [](char16_t unit) { return unit > kMaxByte; })) {
      return Value::WideString(std::move(units));
    }
    std::string bytes(units.size(), '\0');
    std::transform(units.begin(), units.end(), bytes.begin(),
                   [](char16_t unit) { return static_cast<char>(unit); });
    return Value::String(std::move(bytes));
  }

  // Each high surrogate must be followed at once by a low one, and each low one preceded
  // by a high one.
  static void RequirePairs(const std::u16string& units, const std::vector<Surrogate>& surrogates) {
    const auto lone = LoneSurrogate(units);
    if (!lone) {
      return;
    }
    // Only a #N gives a code above 255, and each #N that gave a surrogate noted its place.
    const auto half = std::find_if(surrogates.begin(), surrogates.end(),
                                   [&lone](const Surrogate& s) { return s.index == *lone; });
    const auto code = static_cast<unsigned>(units[*lone]);
    // #55357 followed by 'a' or by nothing is reported here. A #56832 with no first half before it
    // falls through to the message below.
    if (IsHighSurrogate(units[*lone])) {
      Fail(Cat("character code ", code,
               " is the first half of a UTF-16 pair, but no second half (56320 to 57343) "
               "follows"),
           half->at);
    }
    Fail(Cat("character code ", code,
             " is the second half of a UTF-16 pair, but no first half (55296 to 56319) comes "
             "before it"),
         half->at);
  }

  Value WordValue() {
    // Keywords win over identifiers, but only as the whole word: True is a boolean, True.X an
    // identifier.
    if (auto keyword = KeywordValue(Peek().text)) {
      Take();
      return std::move(*keyword);
    }
    return Value::Identifier(Name("an identifier", false));
  }

  Value ParseSet() {
    Take();
    std::vector<std::string> elements;
    // Lets [] stand for the empty set. After a comma a name is required, so [a,] fails.
    if (!IsSymbol(']')) {
      elements.push_back(Name("a set element", false));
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
    // Items follow one another without a separator, as in (1 2 3). At the end of the text
    // ParseValue fails, which stops the loop.
    while (!IsSymbol(')')) {
      const Position at = Peek().at;
      items.push_back(ParseValue(depth + 1));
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
      // Checked once per item, so an item without properties is held to the limit too.
      CheckDepth(depth + 1, Peek().at);
      // As in an object, "end = 1" is a property called end, and only a bare 'end' closes the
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

}  // namespace

// The lexer runs to the end before the parser starts, and the parser works on the tokens alone.
Object ParseText(std::string_view text) { return Parser(Lexer(text).Tokens()).ParseRoot(); }

}  // namespace classlib::formstream
