#include "source/routine_analysis.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "source/comment_states.h"
#include "source/unit_routines.h"
#include "source/word_matching.h"
#include "support/errors.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

const CharSet kNoChars{};
const CharSet kBlank{' '};
const CharSet kEndFollowers{' ', '.', ';'};
// The words besides "Begin" whose block an "End" closes.
constexpr std::string_view kBlockOpeners[] = {"Case", "Asm", "Record"};

// Parameters carry the suffix " (FARG)" from the listing analysis.
constexpr std::size_t kParameterSuffixLength = 7;

// The trimmed entries of a list, for ContainsName's answer in one lookup. The views point
// into the list, which must not change while the set is used.
UpperNameSet TrimmedNames(const StringList& list) {
  UpperNameSet names;
  names.reserve(list.Count());
  for (std::string_view entry : list) names.insert(TrimView(entry));
  return names;
}

bool IsMain(std::string_view routineName) { return EqualsUpper(routineName, "MAIN"); }

// A "FLOC_..." row of the listing, which the listing analysis names "FLOC" or "..._FLOC": a
// cell the compiler gives a routine for intermediate values, declared by no source.
bool IsCompilerCell(std::string_view name) {
  return StartsWith(name, "FLOC") || name.ends_with("_FLOC");
}

// The trace of the routine of that name and module, both ignoring case, or nullptr: a binary
// search of the traces, which the listing analysis sorted by LocalTraceBefore.
const LocalTrace* FindTrace(const ListingTables& listing, std::string_view routine,
                            std::string_view module) {
  const std::vector<LocalTrace>& traces = listing.LocalTraces;
  const auto at = std::lower_bound(traces.begin(), traces.end(), 0,
                                   [&](const LocalTrace& trace, int) {
                                     return LocalTraceBefore(trace.Routine, trace.Module, routine,
                                                             module);
                                   });
  if (at == traces.end() || !EqualsUpper(at->Routine, routine) || !EqualsUpper(at->Module, module)) {
    return nullptr;
  }
  return &*at;
}

// Where the routine's compiled code keeps the local name: the register a note gives it, else
// the frame when the routine opens one and a marker line's source text names it; nothing when
// the code shows no trace of it.
std::optional<std::string> HomeOf(const LocalTrace* trace, std::string_view name) {
  if (trace == nullptr) return std::nullopt;
  for (const auto& [noted, where] : trace->Registers) {
    if (EqualsUpper(noted, name)) return where;
  }
  if (!trace->Frame) return std::nullopt;
  std::string upper;
  UpperInto(name, upper);
  if (std::binary_search(trace->MarkerWords.begin(), trace->MarkerWords.end(), upper)) {
    return std::string(kFrameHome);
  }
  return std::nullopt;
}

}  // namespace

void AnalyseRoutine(const ListingTables& listing, const UnitState& unit, std::uint32_t startLine,
                    const std::string& name, RoutineResults& results, const NameLookup& lookup) {
  // A copy: the caller may pass an entry of one of the lists emptied below (a called routine).
  const std::string routineName = name;
  results.Parameters.Clear();
  results.LocalVariables.Clear();
  results.UsedIdentifiers.Clear();
  results.UsedGlobals.Clear();
  results.CalledRoutines.Clear();
  results.EliminatedLocals.Clear();
  results.LocalHomes.clear();
  results.CompilerCells.Clear();
  StringList declaredNames;
  ListLookupKeys declaredKeys;
  ListLookupKeys usedKeys;
  std::string varSectionText;
  const std::string unitBaseName = UnitBaseNameOf(unit.UnitFile);
  const bool isMain = IsMain(routineName);
  // The words that qualify a global with its unit ("Motor.Speed"); a word after any other
  // "." is a record's field ("Socket[j].Dest_Mac"), never a global. The modules of the
  // listing are the units with code; the unit itself may have none yet.
  UpperNameSet unitNames;
  unitNames.reserve(listing.ModuleList.size() + 1);
  for (const ModuleItem& module : listing.ModuleList) unitNames.insert(module.Name);
  unitNames.insert(unitBaseName);

  // The routine's own variables: the listing names their routine and module.
  std::vector<std::size_t> rows;
  lookup.VariableRowsOf(routineName, rows);
  for (const std::size_t row : rows) {
    if (row >= listing.VariableTable.size()) throw RangeError();
    const VariableItem& variable = listing.VariableTable[row];
    if (!EqualsUpper(variable.Module, unitBaseName)) continue;
    if (Contains(variable.Name, "FARG")) {
      const std::size_t keep = variable.Name.size() > kParameterSuffixLength
                                   ? variable.Name.size() - kParameterSuffixLength
                                   : 0;
      results.Parameters.Add(variable.Name.substr(0, keep));
    } else if (IsCompilerCell(variable.Name)) {
      results.CompilerCells.Add(variable.Name);
    } else {
      results.LocalVariables.Add(variable.Name);
    }
  }

  // main has no heading: its listing start lies inside its body.
  bool inVarSection = false;
  bool inBody = isMain;
  std::uint8_t blockDepth = isMain ? 1 : 0;

  for (std::size_t i = startLine; i < unit.SourceLines.Count(); ++i) {
    if (IsCommentLine(unit, i)) continue;
    if (FindWord(unit, i, "Var", kNoChars, kBlank) > 0) {
      inVarSection = true;
      inBody = false;
    }
    if (FindWord(unit, i, "Begin", kBlank, kBlank) > 0) {
      if (inVarSection) ExtractIdentifiers(varSectionText, declaredNames, declaredKeys);
      inVarSection = false;
      inBody = true;
      blockDepth = IncrementU8(blockDepth);
    }
    // A case statement, an assembler block and a record type each close with an "end" of
    // their own; without a level for them that "end" would take the body's level and end the
    // scan in the middle of the routine. They open a level only: they start neither a body
    // nor a var section. A variant record (a case inside a record) closes both with one
    // "end" and so leaves one level open: the scan then runs on to the next routine's end.
    for (const std::string_view opener : kBlockOpeners) {
      if (FindWord(unit, i, opener, kBlank, kBlank) > 0) blockDepth = IncrementU8(blockDepth);
    }
    std::string_view line = unit.SourceLines[i];
    if (inVarSection) {
      // "a, b: byte;" contributes "a, b;". Earlier lines left no ":" behind, so the first
      // ":" of the text is the first of this line.
      const std::size_t previous = varSectionText.size();
      varSectionText += line;
      const std::size_t colon = varSectionText.find(':', previous);
      if (colon != std::string::npos) varSectionText.resize(colon);
      varSectionText += ';';
    }
    if (inBody) ExtractIdentifiers(line, results.UsedIdentifiers, usedKeys, &unitNames);
    if (FindWord(unit, i, "End", kBlank, kEndFollowers) > 0) {
      if (blockDepth > 0) --blockDepth;
      // Only the end of the body's outermost block ends the routine: the end of a record
      // type in the var section comes before the body and ends nothing.
      if (blockDepth == 0 && inBody) break;
    }
  }

  if (!isMain) {
    // A declared local the variables section does not list is eliminated, unless the routine's
    // compiled code keeps it in a register or, where the routine opens a frame, works on it.
    const LocalTrace* trace = FindTrace(listing, routineName, unitBaseName);
    const UpperNameSet listed = TrimmedNames(results.LocalVariables);
    std::vector<std::string_view> kept;
    for (std::string_view declared : declaredNames) {
      const std::string_view key = TrimView(declared);
      if (listed.contains(key)) continue;
      if (const std::optional<std::string> home = HomeOf(trace, key)) {
        kept.push_back(declared);
        results.LocalHomes.emplace_back(std::string(key), *home);
      } else {
        results.EliminatedLocals.Add(declared);
      }
    }
    for (std::string_view declared : kept) results.LocalVariables.Add(declared);
    std::sort(results.LocalHomes.begin(), results.LocalHomes.end());
  }
  const UpperNameSet locals = TrimmedNames(results.LocalVariables);

  const UpperNameSet eliminated = TrimmedNames(results.EliminatedLocals);
  const UpperNameSet parameters = TrimmedNames(results.Parameters);
  for (std::string_view identifier : results.UsedIdentifiers) {
    const std::string_view key = TrimView(identifier);
    // The routine's own declarations shadow a routine of the same name: a local "start" is
    // no call of a routine Start.
    if (locals.contains(key) || eliminated.contains(key) || parameters.contains(key)) {
      continue;
    } else if (lookup.IsRoutine(identifier)) {
      results.CalledRoutines.Add(identifier);
    } else if (lookup.IsGlobal(identifier)) {
      results.UsedGlobals.Add(identifier);
    }
  }

  SortStringList(results.Parameters);
  SortStringList(results.LocalVariables);
  SortStringList(results.UsedIdentifiers);
  SortStringList(results.CalledRoutines);
  SortStringList(results.UsedGlobals);
  SortStringList(results.EliminatedLocals);
  SortStringList(results.CompilerCells);
}

void AnalyseRoutine(const ListingTables& listing, const UnitState& unit, std::uint32_t startLine,
                    const std::string& routineName, RoutineResults& results) {
  const std::shared_ptr<const NameLookup> lookup = CurrentNameLookup(listing);
  AnalyseRoutine(listing, unit, startLine, routineName, results, *lookup);
}

const VariableItem* FindAlias(const ListingTables& listing, std::string_view name) {
  const std::string_view key = TrimView(name);
  for (const VariableItem& alias : listing.AliasTable) {
    if (EqualsUpper(TrimView(alias.Name), key)) return &alias;
  }
  return nullptr;
}

void FindRoutinesUsingGlobal(const ListingTables& listing, const UnitState& unit,
                             const std::string& globalName, StringList& result,
                             RoutineResults& results, const Progress& progress,
                             const NameLookup& lookup) {
  // An alias is no global, so no routine's used globals hold it: its users are the routines
  // that name it, as the body's identifiers show, and have nothing of their own by that name.
  const bool alias = !lookup.IsGlobal(globalName) && FindAlias(listing, globalName) != nullptr;
  const auto uses = [&] {
    if (!alias) return results.UsedGlobals.IndexOf(globalName) >= 0;
    return ContainsName(globalName, results.UsedIdentifiers) &&
           !ContainsName(globalName, results.Parameters) &&
           !ContainsName(globalName, results.LocalVariables) &&
           !ContainsName(globalName, results.EliminatedLocals);
  };
  const std::size_t count = unit.UnitRoutineStarts.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= unit.UnitRoutineStarts.size()) throw RangeError();
    const std::string routineName(unit.UnitRoutines.Get(i));
    AnalyseRoutine(listing, unit, unit.UnitRoutineStarts[i], routineName, results, lookup);
    if (uses() && result.IndexOf(routineName) < 0) result.Add(routineName);
    if (progress) progress(i + 1, count);
  }
}

void FindRoutinesUsingGlobal(const ListingTables& listing, const UnitState& unit,
                             const std::string& globalName, StringList& result,
                             RoutineResults& results, const Progress& progress) {
  // The tables do not change during a search (the reload is disabled meanwhile), so the
  // indexes are checked once for the whole search.
  const std::shared_ptr<const NameLookup> lookup = CurrentNameLookup(listing);
  FindRoutinesUsingGlobal(listing, unit, globalName, result, results, progress, *lookup);
}

}  // namespace vantrel
