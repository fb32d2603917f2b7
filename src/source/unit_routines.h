#pragma once
// The unit's routines, their start lines and their display order.

#include <string>
#include <string_view>

#include "project/model.h"

namespace vantrel {

// The name of a path without folder and without its last extension.
std::string UnitBaseNameOf(std::string_view path);

void LocateUnitRoutines(AnalysisModel& model);
void SortUnitRoutines(AnalysisModel& model);

}  // namespace vantrel
