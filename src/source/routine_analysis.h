#pragma once
// One routine's parameters, locals, eliminated locals, used globals and calls; and the
// routines of the unit that use a global.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "model/routine_results.h"
#include "model/unit_state.h"
#include "support/progress.h"
#include "support/string_list.h"

namespace vantrel {

// The three questions the analysis asks of the listing's tables. The listing tables' own indexes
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

// Builds the tables' name indexes from RoutineTable, GlobalNames and VariableTable. The reload
// calls it after the listing analysis.
void BuildNameIndexes(ListingTables& tables);

// The tables' name indexes when they still hold what the indexes were built from; otherwise
// (or when they were never built) indexes built afresh for this call, leaving the tables as
// they are.
std::shared_ptr<const NameLookup> CurrentNameLookup(const ListingTables& tables);

// Refills the six per-routine lists of results for the routine of the unit that starts at
// startLine.
void AnalyseRoutine(const ListingTables& listing, const UnitState& unit, std::uint32_t startLine,
                    const std::string& routineName, RoutineResults& results);

// The alias of that name (a row of size 0: a pin's or a bit's name), compared trimmed and
// ignoring case as the globals are, or nullptr.
const VariableItem* FindAlias(const ListingTables& listing, std::string_view name);

// Appends to result the unit routines whose used globals hold globalName; for a name that is
// no global but an alias (FindAlias), the routines whose body names it and that declare no
// parameter or local of that name; results holds the
// last routine's lists afterwards. progress hears the routines done after each one, so a
// window can show each entry of result as it comes.
void FindRoutinesUsingGlobal(const ListingTables& listing, const UnitState& unit,
                             const std::string& globalName, StringList& result,
                             RoutineResults& results, const Progress& progress = {});

// The same two with the table lookups given; the lookup must answer for the listing's current
// tables. The two above use CurrentNameLookup.
void AnalyseRoutine(const ListingTables& listing, const UnitState& unit, std::uint32_t startLine,
                    const std::string& routineName, RoutineResults& results,
                    const NameLookup& lookup);
void FindRoutinesUsingGlobal(const ListingTables& listing, const UnitState& unit,
                             const std::string& globalName, StringList& result,
                             RoutineResults& results, const Progress& progress,
                             const NameLookup& lookup);

}  // namespace vantrel
