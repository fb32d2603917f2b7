#pragma once
// What the listing analysis reads out of a project's listing: the routine table, the module
// list, the variable table and the global names, with the name indexes built from them. One
// set serves every unit of the project; the source analyses only read it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/string_list.h"

namespace vantrel {

// One routine named by the listing.
struct ProcedureItem {
  std::string Name;
  std::string Module;  // base name of the source file; empty when the listing names none
  friend bool operator==(const ProcedureItem&, const ProcedureItem&) = default;
};
using TProcedureList = std::vector<ProcedureItem>;

// One variable named by the listing.
struct VariableItem {
  std::string Name;
  std::uint32_t Size = 0;
  std::uint32_t Address = 0;  // low 29 bits only
  std::string Module;         // owning module or a pseudo-module
  std::string Routine;        // owning routine; empty for a variable of no routine
  friend bool operator==(const VariableItem&, const VariableItem&) = default;
};

// One module: a source file base name or a pseudo-module.
struct ModuleItem {
  std::string Name;
  friend bool operator==(const ModuleItem&, const ModuleItem&) = default;
};

// The pseudo-modules that head every module list.
inline constexpr const char* kUnknownModule = "_Unknown__";
inline constexpr const char* kGlobalModule = "_Global__";
inline constexpr const char* kAllModule = "_All__";
inline constexpr const char* kAllWithoutUnknownModule = "_All__without_Unknown";

// The suffix that marks a parameter's name in the variable table.
inline constexpr const char* kParameterSuffix = " (FARG)";

// The content of the name indexes (hash tables over RoutineTable, GlobalNames and the
// routines of VariableTable) is private to the routine analysis, which builds and uses it.
class NameIndexData;

struct NameIndexes {
  // Empty until built. Shared and never changed once built: a copy of the tables shares it,
  // and a rebuild replaces it.
  std::shared_ptr<const NameIndexData> Data;
};

struct ListingTables {
  TProcedureList RoutineTable;
  std::vector<VariableItem> VariableTable;
  std::vector<ModuleItem> ModuleList;
  StringList GlobalNames;

  // Name lookups over RoutineTable, GlobalNames and VariableTable, built after each listing
  // analysis (BuildNameIndexes).
  NameIndexes Lookup;
};

}  // namespace vantrel
