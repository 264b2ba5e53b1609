/*
 * Converts extended, single, double, date and currency values between Value and text. Decimal
 * literals reach a Value through ParseDecimal or ParseCurrency, while raw bytes are matched to a
 * kind through the kFloatKinds table. In the other direction DecimalText prints a candidate and,
 * for the float kinds, parses it again with FloatFromDecimal; it gives a result only if that
 * yields an equal value, and RawBytes serves the values it turns down. Extended decimals travel
 * through double by way of Widen and Narrow, so their precision is that of a double.
 */
#include "classlib/formstream/float_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

#include "classlib/exception.h"
#include "classlib/formstream/little_endian.h"
#include "classlib/formstream/text_syntax.h"
#include "classlib/message.h"

namespace classlib::formstream::detail {

namespace {

// An exponent field equal to the bias means 2^0: 1.0 is stored as field 16383 with mantissa 2^63.
constexpr int kExtendedBias = 16383;
// The highest exponent field marks infinities and NaNs, which Narrow refuses.
constexpr int kExtendedMaxExponent = 0x7FFF;
constexpr int kMantissaBits = 64;
constexpr std::size_t kMantissaBytes = kMantissaBits / 8;
constexpr std::int64_t kCurrencyScale = 10000;
constexpr std::size_t kCurrencyDecimals = 4;

// Each float kind with the suffix of its decimal and of its raw form, and the size of
// its raw form. A decimal extended has no suffix: it is what a plain literal means.
struct FloatKind {
  ValueType type;
  char decimal_suffix;
  char raw_suffix;
  std::size_t raw_size;
};

// FindKind takes the first match, so raw suffixes and types must stay distinct. The '\0' of
// extended is what DecimalText tests to append nothing, and it lands in the default branch of
// FloatFromDecimal.
constexpr std::array<FloatKind, 4> kFloatKinds = {{
    {ValueType::kExtended, '\0', 'x', sizeof(ExtendedBytes)},
    {ValueType::kSingle, 's', 's', sizeof(float)},
    {ValueType::kDouble, 'r', 'r', sizeof(double)},
    {ValueType::kDate, 'd', 'd', sizeof(double)},
}};

// kField is a member pointer that std::ranges::find uses as a projection, so one table can be
// searched by type or by raw suffix. Currency has no row and therefore throws.
template <auto kField, typename Key>
const FloatKind& FindKind(Key key) {
  const auto* found = std::ranges::find(kFloatKinds, key, kField);
  if (found == kFloatKinds.end()) {
    throw Exception("not an extended, single, double or date");
  }
  return *found;
}

// An x87 extended holding exactly `value` (finite).
ExtendedBytes Widen(double value) {
  ExtendedBytes bytes{};
  const bool negative = std::signbit(value);
  int exponent = 0;
  std::uint64_t mantissa = 0;
  int biased = 0;
  // Zero must skip this block: frexp gives it exponent 0, which would become field 16382, whereas
  // an x87 zero has an all-zero exponent field.
  if (value != 0) {
    const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // Scaling [0.5, 1) by 2^64 gives [2^63, 2^64), which fits 64 bits and sets the explicit
    // leading bit x87 needs. A double has 53 significant bits, so nothing is lost.
    mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, kMantissaBits));
    biased = exponent - 1 + kExtendedBias;
  }
  // The sign is bit 15, above the 15 exponent bits.
  const auto top = static_cast<unsigned>(biased) | (negative ? 0x8000U : 0U);
  StoreLittleEndian(mantissa, std::span(bytes).first<kMantissaBytes>());
  StoreLittleEndian(top, std::span(bytes).subspan<kMantissaBytes>());
  return bytes;
}

// The double an extended holds, if a double holds it exactly.
std::optional<double> Narrow(const ExtendedBytes& bytes) {
  const auto top =
      static_cast<unsigned>(LoadLittleEndian(std::span(bytes).subspan<kMantissaBytes>()));
  const std::uint64_t mantissa = LoadLittleEndian(std::span(bytes).first<kMantissaBytes>());
  const int biased = static_cast<int>(top & 0x7FFF);
  if (biased == kExtendedMaxExponent) {
    return std::nullopt;
  }
  // The mantissa is read as an integer, 2^63 times the significand, hence the extra 63 in the
  // exponent. Its conversion to double may round; the comparison below detects that.
  const double magnitude =
      std::ldexp(static_cast<double>(mantissa), biased - kExtendedBias - (kMantissaBits - 1));
  const double value = (top & 0x8000) != 0 ? -magnitude : magnitude;
  // Widening again and comparing bytes rejects rounded mantissas, underflow and unusual encodings
  // of the same number. The finite test has to come first because Widen requires a finite value.
  if (!std::isfinite(value) || Widen(value) != bytes) {
    return std::nullopt;
  }
  return value;
}

// Parses straight into T, so a single is rounded once from its digits and not first to double.
template <typename T>
T ParseDecimal(std::string_view literal) {
  T value{};
  const char* first = literal.data();
  // std::from_chars accepts a leading minus but no plus, so the plus is stepped over.
  if (!literal.empty() && literal.front() == '+') {
    ++first;
  }
  const auto [end, error] = std::from_chars(first, literal.data() + literal.size(), value);
  // The end pointer is checked too, since from_chars stops quietly at the first character it
  // cannot use.
  if (error != std::errc{} || end != literal.data() + literal.size()) {
    throw Exception(Cat("number '", literal, "' is out of range"));
  }
  return value;
}

// Currency is exact: the digits with the decimal point moved four places right.
std::int64_t ParseCurrency(std::string_view literal) {
  const bool negative = !literal.empty() && literal.front() == '-';
  if (!literal.empty() && (literal.front() == '-' || literal.front() == '+')) {
    literal.remove_prefix(1);
  }
  const std::size_t point = literal.find('.');
  const std::string_view whole = literal.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : literal.substr(point + 1);
  std::optional<std::int64_t> value;
  // "12.5" becomes "12" + "5" + "000" = 125000, and "7" becomes 70000. The size test also keeps
  // the padding count from wrapping below zero.
  if (fraction.size() <= kCurrencyDecimals) {
    const std::string digits = std::string(whole) + std::string(fraction) +
                               std::string(kCurrencyDecimals - fraction.size(), '0');
    value = IntegerFromDigits(negative, digits, 10);
  }
  if (!value) {
    throw Exception(Cat("currency '", literal, "' needs plain digits with at most ",
                        kCurrencyDecimals, " decimals, in range"));
  }
  return *value;
}

// The magnitude is negated as unsigned so that the lowest int64 has one too. For example, -12500
// splits into 1 and 2500, which is trimmed to "25" and gives "-1.25c".
std::string CurrencyText(std::int64_t ten_thousandths) {
  const auto magnitude = ten_thousandths < 0 ? 0 - static_cast<std::uint64_t>(ten_thousandths)
                                             : static_cast<std::uint64_t>(ten_thousandths);
  std::string fraction = std::to_string(magnitude % kCurrencyScale);
  // Leading zeros lost by to_string are restored: 10050 leaves 50, padded to "0050", and prints as
  // "1.005c".
  fraction.insert(0, kCurrencyDecimals - fraction.size(), '0');
  // One digit always stays, so 30000 prints as "3.0c".
  while (fraction.size() > 1 && fraction.back() == '0') {
    fraction.pop_back();
  }
  return Cat(ten_thousandths < 0 ? "-" : "", magnitude / kCurrencyScale, ".", fraction, "c");
}

// The shortest decimal that reads back as `value`, with a point so that it reads as a float.
template <typename T>
std::string Shortest(T value) {
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  std::string text(buffer.data(), result.ptr);
  // "100" becomes "100.0", while "1e+20" is left alone. Callers pass finite numbers only, so no
  // "inf" or "nan" gets here.
  if (text.find_first_of(".e") == std::string::npos) {
    text += ".0";
  }
  return text;
}

// A parse failure counts as not reading back, so DecimalText answers with no value instead of
// throwing.
bool ReadsBack(const std::string& decimal, char suffix, const Value& value) {
  try {
    return FloatFromDecimal(decimal, suffix) == value;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

Value FloatFromDecimal(std::string_view literal, char suffix) {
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

Value FloatFromRaw(char suffix, std::span<const std::uint8_t> bytes) {
  const FloatKind& kind = FindKind<&FloatKind::raw_suffix>(suffix);
  if (bytes.size() != kind.raw_size) {
    throw Exception(Cat("raw float with suffix '", std::string(1, suffix), "' needs ",
                        kind.raw_size, " bytes, not ", bytes.size()));
  }
  if (kind.type == ValueType::kExtended) {
    ExtendedBytes extended{};
    std::copy(bytes.begin(), bytes.end(), extended.begin());
    return Value::Extended(extended);
  }
  // The bits are passed on without going through a floating-point type, which keeps NaN payloads
  // intact.
  return Value::FloatFromBits(kind.type, LoadLittleEndian(bytes));
}

std::optional<std::string> DecimalText(const Value& value) {
  // Currency has to leave before FindKind, which would throw for it. Being an exact integer, it
  // needs no read-back.
  if (value.Type() == ValueType::kCurrency) {
    return CurrencyText(value.AsCurrency());
  }
  const FloatKind& kind = FindKind<&FloatKind::type>(value.Type());
  std::optional<std::string> decimal;
  switch (value.Type()) {
    case ValueType::kExtended:
      if (const auto narrow = Narrow(value.AsExtended()); narrow) {
        decimal = Shortest(*narrow);
      }
      break;
    case ValueType::kSingle:
      if (std::isfinite(value.AsSingle())) {
        decimal = Shortest(value.AsSingle());
      }
      break;
    default:
      // Double and date share this branch through FloatBits, because AsDouble would refuse a date.
      if (const auto number = std::bit_cast<double>(value.FloatBits()); std::isfinite(number)) {
        decimal = Shortest(number);
      }
      break;
  }
  // The suffix is appended only after this check, since FloatFromDecimal takes it separately from
  // the digits.
  if (!decimal || !ReadsBack(*decimal, kind.decimal_suffix, value)) {
    return std::nullopt;
  }
  if (kind.decimal_suffix != 0) {
    *decimal += kind.decimal_suffix;
  }
  return decimal;
}

RawFloat RawBytes(const Value& value) {
  const FloatKind& kind = FindKind<&FloatKind::type>(value.Type());
  if (kind.type == ValueType::kExtended) {
    return {{value.AsExtended().begin(), value.AsExtended().end()}, kind.raw_suffix};
  }
  std::vector<std::uint8_t> bytes(kind.raw_size);
  StoreLittleEndian(value.FloatBits(), bytes);
  return {std::move(bytes), kind.raw_suffix};
}

}  // namespace classlib::formstream::detail
