#pragma once
// The table lookups of the routine analysis as plain scans of the listing tables: the
// definition the indexed lookups are held to, in the tests and in the benchmark.

#include <cstddef>
#include <string_view>
#include <vector>

#include "model/listing_tables.h"
#include "source/routine_analysis.h"
#include "source/word_matching.h"
#include "support/tuv_strings.h"

namespace vantrel::testing {

class LinearNameLookup final : public NameLookup {
 public:
  explicit LinearNameLookup(const ListingTables& tables) : tables_(tables) {}

  bool IsRoutine(std::string_view name) const override {
    return IndexOfRoutine(name, tables_.RoutineTable) >= 0;
  }
  bool IsGlobal(std::string_view name) const override {
    return ContainsName(name, tables_.GlobalNames);
  }
  void VariableRowsOf(std::string_view routineName, std::vector<std::size_t>& rows) const override {
    rows.clear();
    for (std::size_t row = 0; row < tables_.VariableTable.size(); ++row) {
      if (EqualsUpper(tables_.VariableTable[row].Routine, routineName)) rows.push_back(row);
    }
  }

 private:
  const ListingTables& tables_;
};

}  // namespace vantrel::testing
