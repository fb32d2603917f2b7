#pragma once
// Where the RAM and the ROM go, from the tables the listing analysis builds.
//
// The compiler overlays the locals of routines that never run at the same time, so the sum of
// the variables' sizes overstates what the device holds; the distinct bytes (the union of
// every [address, address + size)) are what it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "reading/device_table.h"
#include "support/integer_parse.h"
#include "support/string_list.h"

namespace vantrel {

struct RamVariable {
  std::string Name;  // without the parameter suffix
  bool Parameter = false;
  std::uint32_t Size = 0;
  std::uint32_t Address = 0;
};

// The user's data RAM of one routine: its parameters and locals, largest first.
struct RoutineRam {
  std::string Routine;
  std::string Module;
  std::uint64_t Bytes = 0;
  std::vector<RamVariable> Variables;
};

// The user's data RAM of a module that belongs to no routine; "_Global__" and "_Unknown__"
// count as modules here.
struct ModuleRam {
  std::string Module;
  std::uint64_t Bytes = 0;
  std::uint64_t DistinctBytes = 0;
  std::uint32_t Variables = 0;
};

// A row of the variables section outside any routine's list: a global of the user's, or one
// of the registers, the compiler's work cells and the constants, which are shown apart.
struct GlobalRam {
  std::string Name;
  std::string Module;
  std::uint32_t Size = 0;
  std::uint32_t Address = 0;
  std::string Routine;  // the routine the listing gives it, if any (a W register parameter)
};

// The rows of one kind: their sizes summed, and the bytes of the union of their ranges.
struct RamKindTotal {
  std::uint64_t Bytes = 0;
  std::uint64_t DistinctBytes = 0;
  std::uint32_t Variables = 0;
};

struct RamSummary {
  std::uint64_t Bytes = 0;                // every row's size summed, of every kind
  std::uint64_t DistinctBytes = 0;        // the bytes of the union of every row's address range
  RamKindTotal Data;                      // data RAM: the user's variables and the work cells
  RamKindTotal WorkCells;                 // the part of Data that the compiler's work cells take
  RamKindTotal Registers;                 // special-function and CPU registers
  RamKindTotal Constants;                 // constants in program memory (both sections')
  std::optional<std::uint32_t> Capacity;  // the device's data RAM, when the table knows it
  std::vector<ModuleRam> ByModule;        // data RAM only; most bytes first, then first-seen order
  std::vector<RoutineRam> ByRoutine;      // data RAM only; most bytes first, then first-seen order
  std::vector<GlobalRam> Globals;         // the user's data RAM of no routine, largest first
  std::vector<GlobalRam> CompilerCells;   // the work cells, largest first
  std::vector<GlobalRam> RegisterVariables;  // largest first
  std::vector<GlobalRam> ConstantVariables;  // both sections' constants, largest first
};

// Hidden variables never reach the variable table, so they stay out of every figure. A row
// named twice by one owner at one address (the 16-bit listings name many registers twice)
// counts once. The rows of the constants section (constantTable) are constants whatever their
// address: the 16-bit parts show program memory through a window inside the data space
// (0x8000 and up), where an address alone would take them for data RAM.
RamSummary SummariseRam(const std::vector<VariableItem>& variableTable,
                        const DeviceInfo& device = {},
                        const std::vector<VariableItem>& constantTable = {});

// One line on "distinct", for wherever distinct bytes are shown.
inline constexpr const char* kDistinctExplained =
    "distinct bytes: each byte counted once, however many variables share it (the compiler "
    "overlays the locals of routines that never run at the same time)";

// used of capacity in whole percent, rounded half up; nothing without a capacity.
std::optional<std::uint64_t> PercentOf(std::uint64_t used, std::optional<std::uint64_t> capacity);
// "data RAM 57 of 64 B (89%)", or "data RAM 57 B" when the capacity is unknown.
std::string DataRamText(const RamSummary& ram);

// Where the stack lives in RAM, the bytes left to it: the device's data RAM less what the
// variables take of it (nothing when the device's data RAM is unknown; 0 when the variables
// already take it all).
std::optional<std::uint64_t> StackRoom(const RamSummary& ram);

// The bytes of the union of the ranges [address, address + size).
struct AddressRange {
  std::uint64_t Address = 0;
  std::uint64_t Size = 0;
};
std::uint64_t DistinctBytes(std::vector<AddressRange> ranges);

struct RomRoutine {
  std::string Name;
  std::string Module;
  std::uint32_t Address = 0;  // low 29 bits, as for variables
  std::uint32_t Size = 0;
};

// Sizes are in the listing's unit: the core's instruction words, bytes or program-counter
// units (see RomUnit).
struct ModuleRom {
  std::string Module;
  std::uint64_t Units = 0;
  std::uint32_t Routines = 0;
};

struct RomSummary {
  std::uint64_t Units = 0;
  RomUnit Unit = RomUnit::Unknown;        // from the device table
  std::optional<std::uint64_t> Capacity;  // the device's program memory, in Unit
  std::vector<ModuleRom> ByModule;        // most units first; equal ones in first-seen order
  std::vector<RomRoutine> Routines;       // largest first; equal ones in table order
  std::vector<std::string> Unreadable;    // routines whose address or size does not convert
};

// From the addresses and sizes the routine table holds (read as the variables' are: hexadecimal
// after "$", "x" or "0x", else decimal); a routine whose address or size is not known is
// unreadable, counted nowhere.
RomSummary SummariseRom(const TProcedureList& routineTable, const DeviceInfo& device = {});

// Units of the listing in bytes of program memory: 12- and 14-bit words as the bits they
// hold, rounded up to whole bytes; three bytes per 24-bit instruction of two program-counter
// units. Nothing for an unknown unit.
std::optional<std::uint64_t> RomBytes(std::uint64_t units, RomUnit unit);
// 1590 units of pc16 -> 795: the instructions of two program-counter units each.
std::uint64_t RomInstructions(std::uint64_t units);
// "674 words (14-bit)", "21,014 B", "1,590 units": an amount in the unit's words.
std::string RomAmountText(std::uint64_t units, RomUnit unit);
// "ROM 674 words (14-bit) of 1,024 (66%) = 1,180 B", "ROM 21,014 B of 32,768 (64%)",
// "ROM 1,590 units = 795 instructions = 2,385 B of 49,152 (5%)", "ROM 120 units (unit
// unknown)".
std::string RomText(const RomSummary& rom);

}  // namespace vantrel
