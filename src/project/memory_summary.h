#pragma once
// Where the RAM and the ROM go, from the tables the listing analysis builds.
//
// The compiler overlays the locals of routines that never run at the same time, so the sum of
// the variables' sizes overstates what the device holds; the distinct bytes (the union of
// every [address, address + size)) are what it holds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "support/string_list.h"

namespace vantrel {

struct RamVariable {
  std::string Name;  // without the parameter suffix
  bool Parameter = false;
  std::uint32_t Size = 0;
  std::uint32_t Address = 0;
};

struct RoutineRam {
  std::string Routine;
  std::string Module;
  std::uint64_t Bytes = 0;
  std::vector<RamVariable> Variables;  // table order
};

// The variables of a module that belong to no routine; "_Global__" and "_Unknown__" count as
// modules here.
struct ModuleRam {
  std::string Module;
  std::uint64_t Bytes = 0;
  std::uint64_t DistinctBytes = 0;
  std::uint32_t Variables = 0;
};

struct GlobalRam {
  std::string Name;
  std::string Module;
  std::uint32_t Size = 0;
  std::uint32_t Address = 0;
};

struct RamSummary {
  std::uint64_t Bytes = 0;            // every variable's size summed
  std::uint64_t DistinctBytes = 0;    // the bytes of the union of their address ranges
  std::vector<ModuleRam> ByModule;    // most bytes first; equal ones in first-seen order
  std::vector<RoutineRam> ByRoutine;  // most bytes first; equal ones in first-seen order
  std::vector<GlobalRam> Globals;     // the variables of no routine, table order
};

// Hidden variables never reach the variable table, so they stay out of every figure.
RamSummary SummariseRam(const std::vector<VariableItem>& variableTable);

// The bytes of the union of the ranges [address, address + size).
struct AddressRange {
  std::uint64_t Address = 0;
  std::uint64_t Size = 0;
};
std::uint64_t DistinctBytes(std::vector<AddressRange> ranges);

// The address and size texts of the routines section's data lines, in routine table order.
struct RoutineLocation {
  std::string Address;
  std::string Size;
};
// A data line the listing analysis would refuse ends the list there.
std::vector<RoutineLocation> ReadRoutineLocations(const StringList& listingLines);

struct RomRoutine {
  std::string Name;
  std::string Module;
  std::uint32_t Address = 0;  // low 29 bits, as for variables
  std::uint32_t Size = 0;
};

struct ModuleRom {
  std::string Module;
  std::uint64_t Bytes = 0;
  std::uint32_t Routines = 0;
};

struct RomSummary {
  std::uint64_t Bytes = 0;
  std::vector<ModuleRom> ByModule;      // most bytes first; equal ones in first-seen order
  std::vector<RomRoutine> Routines;     // largest first; equal ones in table order
  std::vector<std::string> Unreadable;  // routines whose address or size does not convert
};

// Address and size convert as the variables' do (hexadecimal after "$", "x" or "0x", else
// decimal); a negative size or a text that does not convert makes the routine unreadable,
// counted nowhere, as does a routine without a location.
RomSummary SummariseRom(const TProcedureList& routineTable,
                        const std::vector<RoutineLocation>& locations);

}  // namespace vantrel
