#pragma once
// What the analysis of one routine finds: the five lists the window shows and the identifiers
// of the routine's body they come from.

#include "support/string_list.h"

namespace vantrel {

struct RoutineResults {
  StringList UsedIdentifiers;
  StringList Parameters;
  StringList LocalVariables;
  StringList EliminatedLocals;
  StringList UsedGlobals;
  StringList CalledRoutines;
};

}  // namespace vantrel
