#pragma once
// The table lookups of the routine analysis as plain scans of the model's tables: the
// definition the indexed lookups are held to, in the tests and in the benchmark.

#include <cstddef>
#include <string_view>
#include <vector>

#include "project/model.h"
#include "source/routine_analysis.h"
#include "source/word_matching.h"
#include "support/tuv_strings.h"

namespace vantrel::testing {

class LinearNameLookup final : public NameLookup {
 public:
  explicit LinearNameLookup(const AnalysisModel& model) : model_(model) {}

  bool IsRoutine(std::string_view name) const override {
    return IndexOfRoutine(name, model_.RoutineTable) >= 0;
  }
  bool IsGlobal(std::string_view name) const override {
    return ContainsName(name, model_.GlobalNames);
  }
  void VariableRowsOf(std::string_view routineName, std::vector<std::size_t>& rows) const override {
    rows.clear();
    for (std::size_t row = 0; row < model_.VariableTable.size(); ++row) {
      if (EqualsUpper(model_.VariableTable[row].Routine, routineName)) rows.push_back(row);
    }
  }

 private:
  const AnalysisModel& model_;
};

}  // namespace vantrel::testing
