#pragma once
// The integer parser the listing's numbers go through: leading spaces (code 32 only), an
// optional sign, then decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X",
// and nothing after the digits. Hexadecimal digits give the bit pattern of the result (read as
// two's complement); only a value needing more bits than the result has fails. A decimal value
// beyond the signed range fails. Failures throw ConversionError with the text as given.

#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

namespace vantrel {

std::int32_t StrToInt32(std::string_view text);
std::int64_t StrToInt64(std::string_view text);

// The same, with nothing instead of a ConversionError: for readers that take a text that is no
// number as unknown, where a listing could hold tens of thousands of them.
std::optional<std::int32_t> TryStrToInt32(std::string_view text);
std::optional<std::int64_t> TryStrToInt64(std::string_view text);

// 3104 -> "3,104": figures shown to people, grouped by thousands.
std::string WithThousands(std::uint64_t value);

// "1 byte", "2 bytes": a count and the word that goes with it.
std::string Plural(std::uint64_t count, std::string_view one, std::string_view many);

// "0x0024", "0x1F00A": "0x" and upper-case hexadecimal digits, at least minDigits of them.
std::string HexText(std::uint64_t value, std::size_t minDigits = 4);

}  // namespace vantrel
