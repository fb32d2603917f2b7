// The variables section: the variable table, its order and the owner of every variable.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "listing/analyse_listing.h"
#include "listing/data_line.h"
#include "listing/variable_owners.h"
#include "support/errors.h"
#include "support/integer_parse.h"
#include "support/name_table.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// Removes one leading "_".
std::string_view Stripped(std::string_view text) {
  return StartsWith(text, "_") ? text.substr(1) : text;
}

// Removes the first count characters, all of them when the text is shorter.
std::string_view Cut(std::string_view text, std::size_t count) {
  return count >= text.size() ? std::string_view() : text.substr(count);
}

// Parameters, locals and string constants carry a prefix the owner search must look past:
// "FARG_Start_pwm" -> "Start_pwm (FARG)", "FLOC_main_i" -> "main_i_FLOC",
// "?lstr1_Motor" -> "Motor_?lstr1".
std::string RewritePrefix(std::string_view name) {
  if (StartsWith(name, "FARG_")) return std::string(name.substr(5)) + kParameterSuffix;
  if (StartsWith(name, "FLOC_")) {
    std::string local = std::string(name.substr(5)) + "_FLOC";
    if (StartsWith(local, "_")) local.erase(0, 1);
    return local;
  }
  if (StartsWith(name, "?lstr")) {
    const std::size_t at = Pos("_", name);
    if (at != 0) {
      const std::size_t p = CheckedU8(at);
      std::string result(name.substr(p));
      result += '_';
      result += name.substr(0, p - 1);
      return result;
    }
  }
  return std::string(name);
}

}  // namespace

// The best routine of one upper-case key: the longest stored name, the first in table order
// among equally long ones.
struct RoutineChoice {
  std::uint32_t length = 0;
  std::uint32_t index = 0;
};

static bool IsBetter(const RoutineChoice& candidate, const RoutineChoice& best) {
  return candidate.length > best.length ||
         (candidate.length == best.length && candidate.index < best.index);
}

// The owner search looks up every "_"-terminated piece of a variable's name in these instead of
// comparing the name with every module and every routine. The keys are the upper-case names,
// kept one after another in one buffer that the tables view: tens of thousands of routine names
// would otherwise each be a string of their own, twice.
class OwnerIndex {
 public:
  OwnerIndex(const std::vector<ModuleItem>& modules, const TProcedureList& routines)
      : moduleCount_(modules.size()), routineCount_(routines.size()) {
    std::size_t total = 0;
    for (const ModuleItem& module : modules) total += module.Name.size();
    for (const ProcedureItem& routine : routines) total += routine.Name.size();
    // Reserved whole, so that appending never moves the names the tables already view.
    upperNames_.reserve(total);
    modules_.reserve(modules.size());
    routinesAsIs_.reserve(routines.size());
    routinesStripped_.reserve(routines.size());
    for (std::size_t i = 0; i < modules.size(); ++i) {
      // The first of equal keys stays.
      modules_.try_emplace(AppendUpper(modules[i].Name), static_cast<std::uint32_t>(i));
    }
    for (std::size_t j = 0; j < routines.size(); ++j) {
      const RoutineChoice choice{static_cast<std::uint32_t>(routines[j].Name.size()),
                                 static_cast<std::uint32_t>(j)};
      const std::string_view upper = AppendUpper(routines[j].Name);
      AddRoutine(routinesAsIs_, upper, choice);
      AddRoutine(routinesStripped_, Stripped(upper), choice);
    }
  }
  // The tables view this object's own buffer.
  OwnerIndex(const OwnerIndex&) = delete;
  OwnerIndex& operator=(const OwnerIndex&) = delete;

  // Whether it was built over tables of these sizes: a cheap check that it belongs to them.
  bool Fits(const ListingTables& tables) const {
    return tables.ModuleList.size() == moduleCount_ && tables.RoutineTable.size() == routineCount_;
  }

  // The module entry whose upper-case name is key, or nullptr.
  const std::uint32_t* Module(std::string_view upperKey) const { return Find(modules_, upperKey); }
  // Names that begin with "_" are matched against the routine names as they are, all others
  // against the routine names without their leading "_".
  const RoutineChoice* Routine(bool nameHasLeadingUnderscore, std::string_view upperKey) const {
    return Find(nameHasLeadingUnderscore ? routinesAsIs_ : routinesStripped_, upperKey);
  }

 private:
  std::string_view AppendUpper(std::string_view name) {
    const std::size_t at = upperNames_.size();
    for (const char c : name) upperNames_.push_back(UpperChar(c));
    return std::string_view(upperNames_).substr(at);
  }

  static void AddRoutine(NameViewMap<RoutineChoice>& table, std::string_view key,
                         RoutineChoice choice) {
    auto [stored, isNew] = table.try_emplace(key, choice);
    // Routines come in table order, so a later one wins only by a longer stored name.
    if (!isNew && choice.length > stored->second.length) stored->second = choice;
  }

  template <class Value>
  static const Value* Find(const NameViewMap<Value>& table, std::string_view key) {
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
  }

  std::size_t moduleCount_ = 0;
  std::size_t routineCount_ = 0;
  std::string upperNames_;
  NameViewMap<std::uint32_t> modules_;
  NameViewMap<RoutineChoice> routinesAsIs_;
  NameViewMap<RoutineChoice> routinesStripped_;
};

namespace {

void ResolveOne(VariableItem& variable, const std::vector<ModuleItem>& modules,
                const TProcedureList& routines, const OwnerIndex& index, std::string& upperName) {
  std::string name = std::move(variable.Name);
  UpperInto(name, upperName);
  const std::string_view upper = upperName;
  const bool leadingUnderscore = StartsWith(upper, "_");
  const std::string_view strippedName = Stripped(name);
  const std::string_view strippedUpper = Stripped(upper);

  // Module match: the longest module whose name and a "_" begin the stripped name. All
  // modules of one length that match share the upper-case key, so the index gives the first.
  std::string_view bestModule;
  for (std::size_t q = strippedUpper.size(); q-- > 1;) {
    if (strippedUpper[q] != '_') continue;
    if (const std::uint32_t* found = index.Module(strippedUpper.substr(0, q))) {
      bestModule = modules[*found].Name;
      break;
    }
  }

  // Routine match: the routine and a "_" either begin the name or stand right after the
  // module and its "_" - there only if that is their first occurrence in the name.
  RoutineChoice best;
  std::size_t bestPosition = 0;
  const auto consider = [&](std::size_t start, std::size_t end) {
    const RoutineChoice* found = index.Routine(leadingUnderscore, upper.substr(start, end - start));
    if (found == nullptr || found->length == 0 || !IsBetter(*found, best)) return;
    if (start != 0 && upper.find(upper.substr(start, end + 1 - start)) != start) return;
    best = *found;
    bestPosition = start + 1;
  };
  for (std::size_t q = 0; q < upper.size(); ++q) {
    if (upper[q] == '_') consider(0, q);
  }
  if (!bestModule.empty()) {
    const std::size_t start = bestModule.size() + 1;
    for (std::size_t q = start; q < upper.size(); ++q) {
      if (upper[q] == '_') consider(start, q);
    }
  }
  const std::string_view bestRoutine =
      best.length == 0 ? std::string_view() : std::string_view(routines[best.index].Name);

  const std::size_t moduleLength = bestModule.size();
  const std::string_view routineStripped = Stripped(bestRoutine);
  if (!bestModule.empty() && !bestRoutine.empty()) {
    if (bestPosition == moduleLength + 2) {
      const std::string afterModule(Cut(strippedName, moduleLength + 1));
      variable.Name = std::string(Cut(Stripped(afterModule), routineStripped.size() + 1));
      variable.Module = std::string(bestModule);
      variable.Routine = std::string(routineStripped);
    } else if (moduleLength > bestRoutine.size()) {
      variable.Name = std::string(Cut(strippedName, moduleLength + 1));
      variable.Module = std::string(bestModule);
    } else {
      variable.Name = std::string(Cut(strippedName, routineStripped.size() + 1));
      variable.Module = routines[best.index].Module;
      variable.Routine = std::string(routineStripped);
    }
  } else if (!bestModule.empty()) {
    variable.Name = std::string(Cut(strippedName, moduleLength + 1));
    variable.Module = std::string(bestModule);
  } else if (!bestRoutine.empty()) {
    variable.Name = std::string(Cut(strippedName, routineStripped.size() + 1));
    variable.Module = routines[best.index].Module;
    variable.Routine = std::string(routineStripped);
  } else {
    variable.Name = std::move(name);
  }

  // Nothing owns it: "_flag" is a global of the program, "flag2" of no known module.
  if (variable.Module.empty() && variable.Routine.empty()) {
    if (StartsWith(variable.Name, "_") || StartsWith(variable.Name, "?")) {
      variable.Name.erase(0, 1);
      variable.Module = kGlobalModule;
    } else {
      variable.Module = kUnknownModule;
    }
  }
}

}  // namespace

void ReadVariableSection(const StringList& listingLines, const StringList& hideList,
                         ListingTables& tables) {
  tables.VariableTable.clear();
  ReadVariableSection(listingLines, LocateSection(listingLines, kVariablesHeader), hideList,
                      tables);
}

namespace {

// The rows of a section in the variables' format: "0x0030 [2] Motor_Start_speed" holds an
// address, a size in brackets and a name. A hidden name is left out before its size is read, a
// size of 0 or less leaves the row out; lines, when given, receive each row's line, and
// aliases, when given, the rows of size 0 whose address is a number (an alias that is not
// stops nothing: the rows of size 0 were never read further).
void ReadRows(const StringList& listingLines, const SectionRange& range, const StringList& hideList,
              std::vector<VariableItem>& rows, std::vector<std::uint32_t>* lines,
              std::vector<VariableItem>* aliases) {
  if (range.FirstDataLine == 0 || range.LastDataLine == 0 ||
      range.LastDataLine < range.FirstDataLine) {
    return;
  }
  std::optional<ListIndex> hidden;
  if (!hideList.Empty()) hidden.emplace(hideList);

  const std::vector<std::string_view>& all = listingLines.Views();
  std::size_t i = range.FirstDataLine;
  std::string_view field;  // the part being read, for the failure's location
  try {
    for (; i <= range.LastDataLine; ++i) {
      const std::optional<DataLine> data = SplitDataLine(all.at(i));
      if (!data) continue;
      // A hidden name is left out before its size is read, so its size may be anything.
      if (hidden && hidden->IndexOf(data->name) >= 0) continue;
      field = "size";
      const std::int32_t size = StrToInt32(TrimView(data->size));
      field = {};
      if (size == 0 && aliases != nullptr && aliases->size() < kMaxTableEntries) {
        if (const std::optional<std::int64_t> at = TryStrToInt64(TrimView(data->address))) {
          aliases->push_back(VariableItem{
              RewritePrefix(data->name), 0,
              static_cast<std::uint32_t>(static_cast<std::uint64_t>(*at) & kAddressMask),
              std::string(), std::string()});
        }
      }
      if (size <= 0) continue;
      const std::string_view addressText = TrimView(data->address);
      if (rows.size() >= kMaxTableEntries) {
        throw RangeError("more than the 65,536 variables the variable table holds");
      }
      // Both numbers are read before the entry is added, so a failure leaves no half-filled row.
      field = "address";
      const auto address = static_cast<std::uint64_t>(StrToInt64(addressText));
      field = {};
      rows.push_back(VariableItem{RewritePrefix(data->name), static_cast<std::uint32_t>(size),
                                  static_cast<std::uint32_t>(address & kAddressMask), std::string(),
                                  std::string()});
      if (lines != nullptr) lines->push_back(static_cast<std::uint32_t>(i));
    }
  } catch (VantrelError& failure) {
    failure.SetLine(i + 1, field);
    throw;
  }
}

}  // namespace

void ReadVariableSection(const StringList& listingLines, const SectionRange& range,
                         const StringList& hideList, ListingTables& tables) {
  tables.VariableTable.clear();
  tables.AliasTable.clear();
  tables.Origins.VariableLines.clear();
  ReadRows(listingLines, range, hideList, tables.VariableTable, &tables.Origins.VariableLines,
           &tables.AliasTable);
}

void ReadConstantSection(const StringList& listingLines, const SectionRange& range,
                         const StringList& hideList, ListingTables& tables) {
  tables.ConstantTable.clear();
  ReadRows(listingLines, range, hideList, tables.ConstantTable, nullptr, nullptr);
}

void SortVariableTable(ListingTables& tables) {
  std::vector<VariableItem>& table = tables.VariableTable;
  if (table.size() < 2) return;
  // The rows' lines move with them; a table filled by hand has none.
  std::vector<std::uint32_t>& lines = tables.Origins.VariableLines;
  const bool withLines = lines.size() == table.size();
  const auto compare = [&table](std::int64_t a, std::int64_t b) {
    // Byte-wise and case-sensitive: "Zeta" < "_zeta" < "alpha".
    const int order = std::string_view(table[static_cast<std::size_t>(a)].Name)
                          .compare(table[static_cast<std::size_t>(b)].Name);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
  };
  const auto exchange = [&table, &lines, withLines](std::int64_t a, std::int64_t b) {
    if (a == b) return;
    VariableItem& first = table[static_cast<std::size_t>(a)];
    VariableItem& second = table[static_cast<std::size_t>(b)];
    std::swap(first.Name, second.Name);
    std::swap(first.Size, second.Size);
    std::swap(first.Address, second.Address);
    if (withLines)
      std::swap(lines[static_cast<std::size_t>(a)], lines[static_cast<std::size_t>(b)]);
  };
  QuickSort(0, static_cast<std::int64_t>(table.size()) - 1, compare, exchange);
}

void ResolveOwnership(ListingTables& tables) {
  auto index = std::make_shared<const OwnerIndex>(tables.ModuleList, tables.RoutineTable);
  std::string upperName;
  for (VariableItem& variable : tables.VariableTable) {
    ResolveOne(variable, tables.ModuleList, tables.RoutineTable, *index, upperName);
  }
  for (VariableItem& constant : tables.ConstantTable) {
    ResolveOne(constant, tables.ModuleList, tables.RoutineTable, *index, upperName);
  }
  for (VariableItem& alias : tables.AliasTable) {
    ResolveOne(alias, tables.ModuleList, tables.RoutineTable, *index, upperName);
  }
  tables.Origins.Owners = std::move(index);
}

// The analysis's own search when it read these tables whole: building one costs as much as
// resolving a few thousand names.
VariableOwners::VariableOwners(const ListingTables& tables)
    : tables_(tables),
      index_(tables.Origins.LineCount != 0 && tables.Origins.Owners != nullptr &&
                     tables.Origins.Owners->Fits(tables)
                 ? tables.Origins.Owners
                 : std::make_shared<const OwnerIndex>(tables.ModuleList, tables.RoutineTable)) {}

VariableOwners::~VariableOwners() = default;

VariableItem VariableOwners::Resolve(std::string_view listingName) const {
  VariableItem variable;
  variable.Name = RewritePrefix(listingName);
  std::string upperName;
  ResolveOne(variable, tables_.ModuleList, tables_.RoutineTable, *index_, upperName);
  return variable;
}

void CollectGlobalNames(ListingTables& tables) {
  tables.GlobalNames.Clear();
  for (const VariableItem& variable : tables.VariableTable) {
    if (variable.Routine.empty()) tables.GlobalNames.Add(variable.Name);
  }
}

}  // namespace vantrel
