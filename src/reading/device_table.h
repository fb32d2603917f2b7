#pragma once
// What Vantrel knows of the target device: its return stack, where its data RAM and its
// registers lie, how much RAM and ROM it has and in which unit the listing counts the ROM. The
// facts come from Devices.ini beside the executable, which users may edit for devices it does
// not know. Its sections are device-name patterns, the first matching section giving each key,
// so a device's own section sits above the family rule that fills in what it leaves out.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/device_info.h"
#include "model/listing_tables.h"
#include "support/ini_document.h"

namespace vantrel {

// The table's file beside the executable.
inline constexpr const char* kDeviceTableFileName = "Devices.ini";
// The value of Stack that marks a stack in RAM.
inline constexpr const char* kSoftwareStackValue = "software";
// The section of the older table (PATTERN=LEVELS entries), still read where it appears.
inline constexpr const char* kReturnStackSection = "ReturnStack";
// Warnings shown of a damaged table; the rest are counted.
inline constexpr std::size_t kMaxDeviceTableWarnings = 20;

// The parsed table: the document as read and which of its sections or entries are rules.
struct DeviceTable {
  IniDocument Document;
  struct Rule {
    std::uint32_t Section = 0;  // index into Document.Sections()
    // An entry of the older [ReturnStack] section (PATTERN=LEVELS), or -1 for a section rule.
    std::int32_t Entry = -1;
  };
  std::vector<Rule> Rules;            // file order: the first match gives each key
  std::vector<std::string> Warnings;  // the first kMaxDeviceTableWarnings, then a count
  std::size_t WarningCount = 0;       // every malformed entry
  // How the file was read when that must be said, each naming the file: why a file that is
  // there was not read (a folder, a pipe that gave nothing), or where a NUL ended its text.
  std::vector<std::string> ReadingNotes;
};

// The table beside the executable.
std::string DefaultDeviceTablePath();

// Reads the table from the bytes of an INI file. Never throws for any content: a malformed
// entry is skipped with a warning that quotes it as written, and a later section may give its
// key.
DeviceTable ParseDeviceTable(std::string_view bytes);
// The table read from a file; a missing or unreadable file gives an empty table, with the
// reason in ReadingNotes when something is there. UTF-16 is decoded. A pipe or FIFO (a shell's
// "<(command)") is read to its end: the user named it; one that gives no bytes is refused, never
// read as an empty table. Each warning starts with the file it is about: the path as given, or
// kDeviceTableFileName for the table beside the executable ("bad.ini: [PIC18F*] \"RamBytes=x\":
// ...").
DeviceTable ReadDeviceTable(const std::string& file);

// True when name matches pattern: '*' matches any run of characters, other characters match
// themselves ignoring the case of the letters a to z. Linear in the two lengths.
bool MatchesDevicePattern(std::string_view pattern, std::string_view name);

// Each key from the first matching rule that gives it. An empty name matches nothing.
DeviceInfo LookUpDevice(const DeviceTable& table, std::string_view deviceName);

// What a row of the variables section occupies.
enum class RamKind : std::uint8_t {
  Data,      // the user's data RAM
  WorkCell,  // the compiler's work registers and saved context: data RAM, shown apart
  Register,  // special-function and CPU registers
  Constant,  // a constant in program memory
};

// R0-R15, the compiler's "___save..." context cells and its FLOC work cells.
bool IsCompilerWorkCell(std::string_view name);

// Constants at or past the data space's end; then registers are what lies outside DataRam
// when that is known, else what lies in Registers; the rest is data RAM (work cells by name,
// and R16-R31 when they have no owner, as the compiler names its own).
RamKind ClassifyVariable(const DeviceInfo& device, const VariableItem& variable);

// "word14" and the like, as the table writes the units.
std::string_view RomUnitName(RomUnit unit);

}  // namespace vantrel
