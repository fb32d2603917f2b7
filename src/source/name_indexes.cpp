#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/listing_tables.h"
#include "source/routine_analysis.h"
#include "support/name_table.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// Trimmed names, as IndexOfRoutine and ContainsName compare them. The set views the names.
NameViewSet<UpperFold> TrimmedNameSet(const std::vector<std::string>& names) {
  NameViewSet<UpperFold> set;
  set.reserve(names.size());
  for (const std::string& name : names) set.insert(TrimView(name));
  return set;
}

}  // namespace

// Hash tables over the listing's tables, built from a copy of the names they index. The copy
// also tells whether the tables still hold the same names. The tables' keys view that copy,
// which never changes once built, so the indexes are shared, never copied or moved.
class NameIndexData final : public NameLookup {
 public:
  explicit NameIndexData(const ListingTables& tables)
      : routineNames_(RoutineNamesOf(tables)),
        globalNames_(tables.GlobalNames.Lines()),
        variableRoutines_(VariableRoutinesOf(tables)),
        routines_(TrimmedNameSet(routineNames_)),
        globals_(TrimmedNameSet(globalNames_)) {
    for (std::size_t row = 0; row < variableRoutines_.size(); ++row) {
      variableRows_[variableRoutines_[row]].push_back(static_cast<std::uint32_t>(row));
    }
  }
  NameIndexData(const NameIndexData&) = delete;
  NameIndexData& operator=(const NameIndexData&) = delete;

  bool BuiltFrom(const ListingTables& tables) const {
    if (tables.RoutineTable.size() != routineNames_.size() ||
        tables.GlobalNames.Count() != globalNames_.size() ||
        tables.VariableTable.size() != variableRoutines_.size()) {
      return false;
    }
    for (std::size_t i = 0; i < routineNames_.size(); ++i) {
      if (tables.RoutineTable[i].Name != routineNames_[i]) return false;
    }
    if (!std::ranges::equal(tables.GlobalNames, globalNames_)) return false;
    for (std::size_t i = 0; i < variableRoutines_.size(); ++i) {
      if (tables.VariableTable[i].Routine != variableRoutines_[i]) return false;
    }
    return true;
  }

  bool IsRoutine(std::string_view name) const override {
    return routines_.contains(TrimView(name));
  }
  bool IsGlobal(std::string_view name) const override { return globals_.contains(TrimView(name)); }

  void VariableRowsOf(std::string_view routineName, std::vector<std::size_t>& rows) const override {
    rows.clear();
    const auto found = variableRows_.find(routineName);
    if (found == variableRows_.end()) return;
    rows.assign(found->second.begin(), found->second.end());
  }

 private:
  static std::vector<std::string> RoutineNamesOf(const ListingTables& tables) {
    std::vector<std::string> names;
    names.reserve(tables.RoutineTable.size());
    for (const ProcedureItem& routine : tables.RoutineTable) names.push_back(routine.Name);
    return names;
  }
  static std::vector<std::string> VariableRoutinesOf(const ListingTables& tables) {
    std::vector<std::string> routines;
    routines.reserve(tables.VariableTable.size());
    for (const VariableItem& variable : tables.VariableTable) routines.push_back(variable.Routine);
    return routines;
  }

  // What the indexes were built from, to tell whether the tables still hold it.
  std::vector<std::string> routineNames_;
  std::vector<std::string> globalNames_;
  std::vector<std::string> variableRoutines_;
  NameViewSet<UpperFold> routines_;  // trimmed names, as IndexOfRoutine compares them
  NameViewSet<UpperFold> globals_;   // trimmed names, as ContainsName compares them
  // Routine (untrimmed, as the parameter and local scan compares it) -> rows in table order.
  NameViewMap<std::vector<std::uint32_t>, UpperFold> variableRows_;
};

void BuildNameIndexes(ListingTables& tables) {
  tables.Lookup.Data = std::make_shared<const NameIndexData>(tables);
}

std::shared_ptr<const NameLookup> CurrentNameLookup(const ListingTables& tables) {
  if (tables.Lookup.Data && tables.Lookup.Data->BuiltFrom(tables)) return tables.Lookup.Data;
  return std::make_shared<const NameIndexData>(tables);
}

}  // namespace vantrel
