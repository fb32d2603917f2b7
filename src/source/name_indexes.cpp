#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/listing_tables.h"
#include "source/name_keys.h"
#include "source/routine_analysis.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// A set of names under the trimmed, ASCII upper-case comparison, for tables of up to 65,536
// names that are asked once per identifier. Open addressing over one flat array: a lookup
// reads one slot, and the name's bytes only when the full hash agrees, where a node-based set
// would chase a bucket, a node and the name.
class FlatNameSet {
 public:
  explicit FlatNameSet(const std::vector<std::string>& names) {
    std::size_t capacity = 16;
    while (capacity < 2 * names.size()) capacity *= 2;
    slots_.resize(capacity);
    mask_ = capacity - 1;
    for (const std::string& name : names) Insert(TrimView(name));
  }

  bool Contains(std::string_view name) const {
    const std::string_view key = TrimView(name);
    const std::uint64_t hash = UpperHash{}(key);
    for (std::size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.offset == kEmpty) return false;
      if (slot.hash == hash && slot.length == key.size() &&
          EqualsUpper(std::string_view(names_).substr(slot.offset, slot.length), key)) {
        return true;
      }
    }
  }

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  struct Slot {
    std::uint64_t hash = 0;
    std::size_t offset = kEmpty;  // into names_
    std::size_t length = 0;
  };

  void Insert(std::string_view key) {
    if (Contains(key)) return;
    const std::uint64_t hash = UpperHash{}(key);
    std::size_t at = hash & mask_;
    while (slots_[at].offset != kEmpty) at = (at + 1) & mask_;
    slots_[at] = Slot{hash, names_.size(), key.size()};
    names_.append(key);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::string names_;  // the keys, one after the other
};

}  // namespace

// Hash tables over the listing's tables, built from a copy of the names they index. The copy
// also tells whether the tables still hold the same names.
class NameIndexData final : public NameLookup {
 public:
  explicit NameIndexData(const ListingTables& tables)
      : routineNames_(RoutineNamesOf(tables)),
        globalNames_(tables.GlobalNames.Lines()),
        variableRoutines_(VariableRoutinesOf(tables)),
        routines_(routineNames_),
        globals_(globalNames_) {
    // The copies are complete and never change from here on, so views into them stay valid.
    for (std::size_t row = 0; row < variableRoutines_.size(); ++row) {
      variableRows_[variableRoutines_[row]].push_back(static_cast<std::uint32_t>(row));
    }
  }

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

  bool IsRoutine(std::string_view name) const override { return routines_.Contains(name); }
  bool IsGlobal(std::string_view name) const override { return globals_.Contains(name); }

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
  FlatNameSet routines_;  // trimmed names, as IndexOfRoutine compares them
  FlatNameSet globals_;   // trimmed names, as ContainsName compares them
  // Routine (untrimmed, as the parameter and local scan compares it) -> rows in table order.
  std::unordered_map<std::string_view, std::vector<std::uint32_t>, UpperHash, UpperEqual>
      variableRows_;
};

void BuildNameIndexes(ListingTables& tables) {
  tables.Lookup.Data = std::make_shared<const NameIndexData>(tables);
}

std::shared_ptr<const NameLookup> CurrentNameLookup(const ListingTables& tables) {
  if (tables.Lookup.Data && tables.Lookup.Data->BuiltFrom(tables)) return tables.Lookup.Data;
  return std::make_shared<const NameIndexData>(tables);
}

}  // namespace vantrel
