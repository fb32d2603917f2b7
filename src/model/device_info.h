#pragma once
// What Vantrel knows of the target device, as one build holds it: its return stack, where its
// data RAM and its registers lie, how much RAM and ROM it has and in which unit the listing counts
// the ROM. reading/device_table reads these facts from the device table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

enum class StackKind : std::uint8_t {
  Unknown,   // no section gives the device a stack: depth only
  Hardware,  // a fixed number of levels
  Software,  // a stack in RAM: depth only
};

struct DeviceStack {
  StackKind Kind = StackKind::Unknown;
  std::uint32_t Levels = 0;  // for a hardware stack
  std::string Pattern;       // the section (pattern) that gave it
};

// The unit of the listing's routine addresses and sizes.
enum class RomUnit : std::uint8_t {
  Unknown,
  Word12,  // 12-bit instruction words (8-bit baseline)
  Word14,  // 14-bit instruction words (8-bit mid-range and enhanced mid-range)
  Byte,    // bytes (8-bit high-end, 32-bit)
  Pc16,    // program-counter units of the 16-bit cores: two per 24-bit instruction
};

// An inclusive address range, "0x20-0x5F".
struct AddressSpan {
  std::uint32_t First = 0;
  std::uint32_t Last = 0;
  friend bool operator==(const AddressSpan&, const AddressSpan&) = default;
};

struct DeviceInfo {
  std::string Name;  // as the project file names it
  DeviceStack Stack;
  std::optional<std::uint32_t> RamBytes;      // data RAM capacity
  std::vector<AddressSpan> DataRam;           // empty: not known
  std::vector<AddressSpan> Registers;         // special-function registers; used without DataRam
  std::optional<std::uint32_t> DataSpaceEnd;  // at or past it: a constant in program memory
  std::optional<std::uint64_t> RomSize;       // in Unit (64 bits: a 32-bit part may hold 4 GiB)
  RomUnit Unit = RomUnit::Unknown;
  // The keys no matching section gives, in the table's key order ("RamBytes", "RomSize" ...).
  std::vector<std::string> NotInTable;
  // A section names the device itself (no '*' in its name).
  bool Listed = false;
};

}  // namespace vantrel
