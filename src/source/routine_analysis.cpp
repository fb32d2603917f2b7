#include "source/routine_analysis.h"

#include <cstdint>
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
  StringList declaredNames;
  ListLookupKeys declaredKeys;
  ListLookupKeys usedKeys;
  std::string varSectionText;
  const std::string unitBaseName = UnitBaseNameOf(unit.UnitFile);
  const bool isMain = IsMain(routineName);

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
    if (inBody) ExtractIdentifiers(line, results.UsedIdentifiers, usedKeys);
    if (FindWord(unit, i, "End", kBlank, kEndFollowers) > 0) {
      if (blockDepth > 0) --blockDepth;
      // Only the end of the body's outermost block ends the routine: the end of a record
      // type in the var section comes before the body and ends nothing.
      if (blockDepth == 0 && inBody) break;
    }
  }

  const UpperNameSet locals = TrimmedNames(results.LocalVariables);
  if (!isMain) {
    for (std::string_view declared : declaredNames) {
      if (!locals.contains(TrimView(declared))) results.EliminatedLocals.Add(declared);
    }
  }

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
}

void AnalyseRoutine(const ListingTables& listing, const UnitState& unit, std::uint32_t startLine,
                    const std::string& routineName, RoutineResults& results) {
  const std::shared_ptr<const NameLookup> lookup = CurrentNameLookup(listing);
  AnalyseRoutine(listing, unit, startLine, routineName, results, *lookup);
}

void FindRoutinesUsingGlobal(const ListingTables& listing, const UnitState& unit,
                             const std::string& globalName, StringList& result,
                             RoutineResults& results, const Progress& progress,
                             const NameLookup& lookup) {
  const std::size_t count = unit.UnitRoutineStarts.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= unit.UnitRoutineStarts.size()) throw RangeError();
    const std::string routineName(unit.UnitRoutines.Get(i));
    AnalyseRoutine(listing, unit, unit.UnitRoutineStarts[i], routineName, results, lookup);
    if (results.UsedGlobals.IndexOf(globalName) >= 0 && result.IndexOf(routineName) < 0) {
      result.Add(routineName);
    }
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
