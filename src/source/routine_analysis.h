#pragma once
// One routine's parameters, locals, eliminated locals, used globals and calls; and the
// routines of the unit that use a global.

#include <cstdint>
#include <string>

#include "project/model.h"
#include "support/event_pump.h"
#include "support/string_list.h"

namespace vantrel {

// Refills the six per-routine lists of the model.
void AnalyseRoutine(AnalysisModel& model, std::uint32_t startLine, const std::string& routineName);

// Appends to result the unit routines whose used globals hold globalName. Calls
// pump.ProcessEvents() after each routine, so a window can show each entry as it comes.
void FindRoutinesUsingGlobal(AnalysisModel& model, const std::string& globalName,
                             StringList& result, EventPump& pump);

}  // namespace vantrel
