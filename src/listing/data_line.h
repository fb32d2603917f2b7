#pragma once
// The data lines of the listing's two sections: "0x0030 [2] Motor_Start_speed" holds an
// address, a size in brackets and a name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// Both tables count their entries in 16 bits.
inline constexpr std::size_t kMaxTableEntries = 65536;

struct DataLine {
  std::string_view address;  // the text before the first "[", untrimmed
  std::string_view size;     // the text between the first "[" and the first "]", untrimmed
  std::string_view name;     // everything after the first "]", trimmed, however long
};

// Nothing for a line that lacks "[" or "]". The brackets' positions are held in 8 bits, so a
// first "[" or "]" beyond position 255 is a range error.
std::optional<DataLine> SplitDataLine(std::string_view line);

// The tables keep the low 29 bits of an address.
inline constexpr std::uint64_t kAddressMask = 0x1FFFFFFF;

// A data line's address ("0x0100", "$0100", "256", blanks around it), its low 29 bits; nothing
// for a text that is no number.
std::optional<std::uint32_t> DataLineAddress(std::string_view text);

// A data line's size; nothing for a text that is no number, or a negative one.
std::optional<std::uint32_t> DataLineSize(std::string_view text);

}  // namespace vantrel
