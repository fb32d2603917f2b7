#pragma once
// What the analysis of one routine finds: the five lists the window shows and the identifiers
// of the routine's body they come from.

#include <string>
#include <utility>
#include <vector>

#include "support/string_list.h"

namespace vantrel {

// Where the compiled code keeps a local that the variables section does not list: a working
// register ("W5") or the routine's frame on the stack.
inline constexpr const char* kFrameHome = "frame";

struct RoutineResults {
  StringList UsedIdentifiers;
  StringList Parameters;
  StringList LocalVariables;
  // The locals of LocalVariables that only the compiled code shows (16-bit cores), each with
  // where it lives: its register, or kFrameHome. Sorted by name.
  std::vector<std::pair<std::string, std::string>> LocalHomes;
  // The compiler's cells the listing gives the routine ("FLOC_..." rows: intermediate values,
  // which no source declares), apart from its locals.
  StringList CompilerCells;
  StringList EliminatedLocals;
  StringList UsedGlobals;
  StringList CalledRoutines;
};

}  // namespace vantrel
