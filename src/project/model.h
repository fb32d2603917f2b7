#pragma once
// All the state of one analysis. The main window owns one; the report command and the tests
// own theirs. The reload fills the listing tables and the source data, an analysis the six
// per-routine lists.

#include <cstdint>
#include <string>
#include <vector>

#include "source/name_indexes.h"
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

// Comment state of each character of a line and, last, the state after it:
// 0 code, 1 inside a brace comment, 2 inside a parenthesis-star comment.
using CommentState = std::uint8_t;
using TLineComments = std::vector<CommentState>;

struct LineStatesEntry {
  CommentState StartState = 0;
  CommentState EndState = 0;
  friend bool operator==(const LineStatesEntry&, const LineStatesEntry&) = default;
};

// The pseudo-modules that head every module list.
inline constexpr const char* kUnknownModule = "_Unknown__";
inline constexpr const char* kGlobalModule = "_Global__";
inline constexpr const char* kAllModule = "_All__";
inline constexpr const char* kAllWithoutUnknownModule = "_All__without_Unknown";

// The suffix that marks a parameter's name in the variable table.
inline constexpr const char* kParameterSuffix = " (FARG)";

struct AnalysisModel {
  // Held by the main window.
  StringList UnitRoutines;
  std::vector<std::uint32_t> UnitRoutineStarts;
  StringList UsedIdentifiers;
  StringList Parameters;
  StringList LocalVariables;
  StringList EliminatedLocals;
  StringList UsedGlobals;
  StringList CalledRoutines;
  TProcedureList RoutineTable;
  std::vector<VariableItem> VariableTable;
  std::vector<ModuleItem> ModuleList;
  StringList ListingLines;
  StringList CallerTableLines;
  StringList HideList;
  StringList GlobalNames;

  // Held by the main unit.
  std::string SavedCaption;
  std::string ProjectFile;
  std::string UnitFile;
  std::string ListingFile;
  std::string CallerTableFile;
  StringList SourceLines;
  bool IsProgramFile = false;
  bool IsUnitFile = false;
  std::vector<LineStatesEntry> LineStates;
  std::string SelectedRoutine;
  std::string SelectedGlobal;

  // Name lookups over RoutineTable, GlobalNames and VariableTable, built after each listing
  // analysis (BuildNameIndexes); the routine analysis rebuilds them when the tables changed.
  NameIndexes Lookup;
};

}  // namespace vantrel
