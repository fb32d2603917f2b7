#include "listing/data_line.h"

#include "support/errors.h"
#include "support/integer_parse.h"
#include "support/tuv_strings.h"

namespace vantrel {

std::optional<DataLine> SplitDataLine(std::string_view line) {
  const std::size_t open = CheckedU8(Pos("[", line));
  const std::size_t close = CheckedU8(Pos("]", line));
  if (open == 0 || close == 0) return std::nullopt;
  DataLine parts;
  parts.address = line.substr(0, open - 1);
  // "]" before "[" (or right after it) leaves the size empty.
  if (close > open + 1) parts.size = line.substr(open, close - open - 1);
  // The whole rest of the line: a name cut at some width would no longer be the label's, and
  // its routine (or its variable's owner) would be lost without a word.
  parts.name = TrimView(line.substr(close));
  return parts;
}

std::optional<std::uint32_t> DataLineAddress(std::string_view text) {
  const std::optional<std::int64_t> address = TryStrToInt64(TrimView(text));
  if (!address) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(*address) & kAddressMask);
}

std::optional<std::uint32_t> DataLineSize(std::string_view text) {
  const std::optional<std::int32_t> size = TryStrToInt32(TrimView(text));
  if (!size || *size < 0) return std::nullopt;
  return static_cast<std::uint32_t>(*size);
}

}  // namespace vantrel
