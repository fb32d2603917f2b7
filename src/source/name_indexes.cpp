#include "source/name_indexes.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "source/name_keys.h"
#include "source/routine_analysis.h"
#include "support/tuv_strings.h"

namespace vantrel {

// Hash tables over the listing's tables, keyed by views into a copy of the names they were
// built from. The copy also tells whether the model's tables still hold the same names.
class NameIndexData final : public NameLookup {
 public:
  explicit NameIndexData(const AnalysisModel& model) {
    routineNames_.reserve(model.RoutineTable.size());
    for (const ProcedureItem& routine : model.RoutineTable) routineNames_.push_back(routine.Name);
    globalNames_ = model.GlobalNames.Lines();
    variableRoutines_.reserve(model.VariableTable.size());
    for (const VariableItem& variable : model.VariableTable) {
      variableRoutines_.push_back(variable.Routine);
    }

    // The copies are complete and never change from here on, so views into them stay valid.
    routines_.reserve(routineNames_.size());
    for (const std::string& name : routineNames_) routines_.insert(TrimView(name));
    globals_.reserve(globalNames_.size());
    for (const std::string& name : globalNames_) globals_.insert(TrimView(name));
    for (std::size_t row = 0; row < variableRoutines_.size(); ++row) {
      variableRows_[variableRoutines_[row]].push_back(static_cast<std::uint32_t>(row));
    }
  }

  bool BuiltFrom(const AnalysisModel& model) const {
    if (model.RoutineTable.size() != routineNames_.size() ||
        model.GlobalNames.Count() != globalNames_.size() ||
        model.VariableTable.size() != variableRoutines_.size()) {
      return false;
    }
    for (std::size_t i = 0; i < routineNames_.size(); ++i) {
      if (model.RoutineTable[i].Name != routineNames_[i]) return false;
    }
    if (model.GlobalNames.Lines() != globalNames_) return false;
    for (std::size_t i = 0; i < variableRoutines_.size(); ++i) {
      if (model.VariableTable[i].Routine != variableRoutines_[i]) return false;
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
  std::vector<std::string> routineNames_;
  std::vector<std::string> globalNames_;
  std::vector<std::string> variableRoutines_;
  UpperNameSet routines_;  // trimmed names, as IndexOfRoutine compares them
  UpperNameSet globals_;   // trimmed names, as ContainsName compares them
  // Routine (untrimmed, as the parameter and local scan compares it) -> rows in table order.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>, UpperHash, UpperEqual>
      variableRows_;
};

void BuildNameIndexes(AnalysisModel& model) {
  model.Lookup.Data = std::make_shared<const NameIndexData>(model);
}

std::shared_ptr<const NameLookup> CurrentNameLookup(AnalysisModel& model) {
  if (!model.Lookup.Data || !model.Lookup.Data->BuiltFrom(model)) BuildNameIndexes(model);
  return model.Lookup.Data;
}

}  // namespace vantrel
