#pragma once
// What the listing analysis reads out of a project's listing: the routine table, the module
// list, the variable table and the global names, with the name indexes built from them. One
// set serves every unit of the project; the source analyses only read it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/string_list.h"
#include "support/tuv_strings.h"

namespace vantrel {

// One routine named by the listing.
struct ProcedureItem {
  std::string Name;
  std::string Module;  // base name of the source file; empty when the listing names none
  // Where the routines section places it (the low 29 bits) and the units of program memory it
  // takes; nothing where the section's text is no number (or the size is negative).
  std::optional<std::uint32_t> Address = std::nullopt;
  std::optional<std::uint32_t> Size = std::nullopt;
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

// What a routine's compiled code shows of locals that the variables section does not list.
// The 16-bit cores keep a routine's locals in a frame on the stack, which its code opens with
// "LNK #n", or in working registers, which the compiler notes in the code ("; iBuffer start
// address is: 10 (W5)"); the 8-bit cores keep them in RAM, where the variables section lists
// them, and their code has neither.
struct LocalTrace {
  std::string Routine;  // the routine table's name
  std::string Module;
  bool Frame = false;   // its code opens a frame
  // The register notes in code order: the local's name as the note writes it, its register.
  std::vector<std::pair<std::string, std::string>> Registers;
  // The words of its source markers' text (";Net_Tcp.mpas,125 :: LocalCount := 0;"), in upper
  // case, sorted and distinct; kept only for a routine with a frame.
  std::vector<std::string> MarkerWords;
  friend bool operator==(const LocalTrace&, const LocalTrace&) = default;
};

// The order of ListingTables::LocalTraces: routine name, then module, in ASCII upper case.
inline bool LocalTraceBefore(std::string_view routineA, std::string_view moduleA,
                             std::string_view routineB, std::string_view moduleB) {
  const auto compare = [](std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
      const char x = UpperChar(a[i]);
      const char y = UpperChar(b[i]);
      if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  };
  const int byRoutine = compare(routineA, routineB);
  return byRoutine != 0 ? byRoutine < 0 : compare(moduleA, moduleB) < 0;
}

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

// The ownership search the variable table was resolved with (over the module list and the
// routine table); private to the listing analysis.
class OwnerIndex;

// Where a complete listing analysis found what it read, so that a later reader of the same lines
// (the compiled code's) need not look for it again. Lines are 0-based indexes of the listing's
// lines. Tables filled any other way, or by an analysis that failed, leave LineCount at 0.
struct ListingOrigins {
  std::size_t LineCount = 0;  // the analysed listing's lines; 0: nothing recorded
  // The data lines of the two sections, first and last (0 and 0: no such section).
  std::uint32_t RoutinesFirst = 0, RoutinesLast = 0;
  std::uint32_t VariablesFirst = 0, VariablesLast = 0;
  // Per row of VariableTable, in the table's order: the line it was read from. Kept by the
  // variables section's reader and its sort whether or not the analysis completes.
  std::vector<std::uint32_t> VariableLines;
  // The search the rows were resolved with, kept for names of the section the table left out
  // (hidden, of size 0), which a later reader resolves by the same search.
  std::shared_ptr<const OwnerIndex> Owners;
};

struct ListingTables {
  TProcedureList RoutineTable;
  std::vector<VariableItem> VariableTable;
  // The rows of the constants section that 16-bit listings write after the variables: data
  // kept in program memory, whatever address the data window shows them at. Read by the
  // variables' row rules and resolved by the same ownership; section order. Never globals.
  std::vector<VariableItem> ConstantTable;
  // The rows of size 0 of the variables section: aliases, names the compiler gives a pin or a
  // bit of a register ("0x0005 [0] PWM_SIG"), which take no memory of their own. Section order,
  // resolved by the same ownership; never in VariableTable nor among the globals.
  std::vector<VariableItem> AliasTable;
  // The routines whose code opens a frame or notes a register, in LocalTraceBefore's order.
  std::vector<LocalTrace> LocalTraces;
  std::vector<ModuleItem> ModuleList;
  StringList GlobalNames;

  // Name lookups over RoutineTable, GlobalNames and VariableTable, built after each listing
  // analysis (BuildNameIndexes).
  NameIndexes Lookup;
  ListingOrigins Origins;
};

}  // namespace vantrel
