/*
 * Turns text into 32-bit and 64-bit signed integers, and numbers into text for display. The
 * string-to-integer functions share one template, which builds the value in the unsigned type of
 * the same width and converts to signed only at the end, so no step overflows a signed type. The
 * Try pair returns nothing on failure; the other pair calls it and throws instead.
 */
#include "support/integer_parse.h"

#include <limits>
#include <optional>

#include "support/errors.h"

namespace vantrel {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses into the unsigned bit pattern of a Bits-wide result; nothing for a text that is no
// number of that width.
template <class Signed>
std::optional<Signed> ParseInteger(std::string_view text) {
  using Unsigned = std::make_unsigned_t<Signed>;
  constexpr Unsigned kMaxPositive = static_cast<Unsigned>(std::numeric_limits<Signed>::max());

  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Empty text, a lone sign or a bare prefix such as "$" or "0x" ends here; a lone "0" is no
  // prefix and goes on as decimal.
  if (i >= n) return std::nullopt;

  Unsigned value = 0;
  if (hex) {
    // Above this limit the shift by 4 would push out set bits. Leading zeros never raise the
    // value, so they may exceed the width's digit count.
    constexpr Unsigned kLimit = std::numeric_limits<Unsigned>::max() >> 4;
    for (; i < n; ++i) {
      const int digit = HexDigit(text[i]);
      if (digit < 0 || value > kLimit) return std::nullopt;
      value = static_cast<Unsigned>((value << 4) | static_cast<Unsigned>(digit));
    }
    // Negates modulo the width: "-$1" becomes 0xFFFFFFFF in 32 bits, which reads as -1.
    if (negative) value = static_cast<Unsigned>(Unsigned{0} - value);
    return static_cast<Signed>(value);
  }

  // Decimal: the magnitude may reach max + 1 only for a negative value.
  const Unsigned limit = negative ? kMaxPositive + 1 : kMaxPositive;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<Unsigned>(c - '0');
    // Tests value * 10 + digit <= limit without computing a product that could wrap. With limit
    // 2147483647 and value 214748364, digit 7 passes, while 8 gives 214748363 on the right and
    // fails.
    if (value > (limit - digit) / 10) return std::nullopt;
    value = static_cast<Unsigned>(value * 10 + digit);
  }
  if (negative) return static_cast<Signed>(Unsigned{0} - value);
  return static_cast<Signed>(value);
}

}  // namespace

std::optional<std::int32_t> TryStrToInt32(std::string_view text) {
  return ParseInteger<std::int32_t>(text);
}
std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
  return ParseInteger<std::int64_t>(text);
}

std::int32_t StrToInt32(std::string_view text) {
  const std::optional<std::int32_t> value = TryStrToInt32(text);
  if (!value) throw ConversionError(text);
  return *value;
}
std::int64_t StrToInt64(std::string_view text) {
  const std::optional<std::int64_t> value = TryStrToInt64(text);
  if (!value) throw ConversionError(text);
  return *value;
}

std::string WithThousands(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so positions still to come do not shift: 1234567 becomes 1234,567, then
  // 1,234,567.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::string Plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count).append(" ").append(count == 1 ? one : many);
}

std::string HexText(std::uint64_t value, std::size_t minDigits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  do {
    digits.push_back(kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  if (digits.size() < minDigits) digits.append(minDigits - digits.size(), '0');
  // Digits were gathered lowest first, so the prefix goes on backwards too: 0x24 is "42", padded
  // "4200", then "4200x0", and reversed "0x0024".
  digits.append("x0");
  return {digits.rbegin(), digits.rend()};
}

}  // namespace vantrel
