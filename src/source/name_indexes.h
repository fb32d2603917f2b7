#pragma once
// The name indexes the model carries between reloads. Their content (hash tables over
// RoutineTable, GlobalNames and the routines of VariableTable) is private to the routine
// analysis; routine_analysis.h builds and uses them.

#include <memory>

namespace vantrel {

class NameIndexData;

struct NameIndexes {
  // Empty until built. Shared and never changed once built: a copy of the model shares it,
  // and a rebuild replaces it.
  std::shared_ptr<const NameIndexData> Data;
};

}  // namespace vantrel
