#pragma once
// One routine's parameters, locals, eliminated locals, used globals and calls; and the
// routines of the unit that use a global.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/model.h"
#include "support/event_pump.h"
#include "support/string_list.h"

namespace vantrel {

// The three questions the analysis asks of the listing's tables. The model's own indexes
// answer them per name; a plain scan of the tables gives the same answers.
class NameLookup {
 public:
  virtual ~NameLookup() = default;
  // IndexOfRoutine(name, RoutineTable) >= 0.
  virtual bool IsRoutine(std::string_view name) const = 0;
  // ContainsName(name, GlobalNames).
  virtual bool IsGlobal(std::string_view name) const = 0;
  // The VariableTable rows whose Routine equals routineName in ASCII upper case, in table
  // order (rows is emptied first).
  virtual void VariableRowsOf(std::string_view routineName,
                              std::vector<std::size_t>& rows) const = 0;
};

// Builds the model's name indexes from RoutineTable, GlobalNames and VariableTable. The reload
// calls it after the listing analysis.
void BuildNameIndexes(AnalysisModel& model);

// The model's name indexes, rebuilt first when the tables no longer hold what they were built
// from (or they were never built).
std::shared_ptr<const NameLookup> CurrentNameLookup(AnalysisModel& model);

// Refills the six per-routine lists of the model.
void AnalyseRoutine(AnalysisModel& model, std::uint32_t startLine, const std::string& routineName);

// Appends to result the unit routines whose used globals hold globalName. Calls
// pump.ProcessEvents() after each routine, so a window can show each entry as it comes.
void FindRoutinesUsingGlobal(AnalysisModel& model, const std::string& globalName,
                             StringList& result, EventPump& pump);

// The same two with the table lookups given; the lookup must answer for the model's current
// tables. The two above use CurrentNameLookup.
void AnalyseRoutine(AnalysisModel& model, std::uint32_t startLine, const std::string& routineName,
                    const NameLookup& lookup);
void FindRoutinesUsingGlobal(AnalysisModel& model, const std::string& globalName,
                             StringList& result, EventPump& pump, const NameLookup& lookup);

}  // namespace vantrel
