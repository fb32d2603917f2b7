#include "source/routine_analysis.h"

#include <cstdint>
#include <string>
#include <vector>

#include "source/comment_states.h"
#include "source/name_keys.h"
#include "source/unit_routines.h"
#include "source/word_matching.h"
#include "support/errors.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

const CharSet kNoChars{};
const CharSet kBlank{' '};
const CharSet kEndFollowers{' ', '.', ';'};

// Parameters carry the suffix " (FARG)" from the listing analysis.
constexpr std::size_t kParameterSuffixLength = 7;

// The trimmed entries of a list, for ContainsName's answer in one lookup. The views point
// into the list, which must not change while the set is used.
UpperNameSet TrimmedNames(const StringList& list) {
  UpperNameSet names;
  names.reserve(list.Count());
  for (const std::string& entry : list) names.insert(TrimView(entry));
  return names;
}

bool IsMain(std::string_view routineName) { return EqualsUpper(routineName, "MAIN"); }

}  // namespace

void AnalyseRoutine(AnalysisModel& model, std::uint32_t startLine, const std::string& name,
                    const NameLookup& lookup) {
  // A copy: the caller may pass an entry of one of the lists emptied below (a called routine).
  const std::string routineName = name;
  model.Parameters.Clear();
  model.LocalVariables.Clear();
  model.UsedIdentifiers.Clear();
  model.UsedGlobals.Clear();
  model.CalledRoutines.Clear();
  model.EliminatedLocals.Clear();
  StringList declaredNames;
  ListLookupKeys declaredKeys;
  ListLookupKeys usedKeys;
  std::string varSectionText;
  const std::string unitBaseName = UnitBaseNameOf(model.UnitFile);
  const bool isMain = IsMain(routineName);

  // The routine's own variables: the listing names their routine and module.
  std::vector<std::size_t> rows;
  lookup.VariableRowsOf(routineName, rows);
  for (const std::size_t row : rows) {
    if (row >= model.VariableTable.size()) throw RangeError();
    const VariableItem& variable = model.VariableTable[row];
    if (!EqualsUpper(variable.Module, unitBaseName)) continue;
    if (Contains(variable.Name, "FARG")) {
      const std::size_t keep = variable.Name.size() > kParameterSuffixLength
                                   ? variable.Name.size() - kParameterSuffixLength
                                   : 0;
      model.Parameters.Add(variable.Name.substr(0, keep));
    } else {
      model.LocalVariables.Add(variable.Name);
    }
  }

  // main has no heading: its listing start lies inside its body.
  bool inVarSection = false;
  bool inBody = isMain;
  std::uint8_t blockDepth = isMain ? 1 : 0;

  for (std::size_t i = startLine; i < model.SourceLines.Count(); ++i) {
    if (IsCommentLine(model, i)) continue;
    if (FindWord(model, i, "Var", kNoChars, kBlank) > 0) {
      inVarSection = true;
      inBody = false;
    }
    if (FindWord(model, i, "Begin", kBlank, kBlank) > 0) {
      if (inVarSection) ExtractIdentifiers(varSectionText, declaredNames, declaredKeys);
      inVarSection = false;
      inBody = true;
      blockDepth = IncrementU8(blockDepth);
    }
    const std::string& line = model.SourceLines[i];
    if (inVarSection) {
      // "a, b: byte;" contributes "a, b;". Earlier lines left no ":" behind, so the first
      // ":" of the text is the first of this line.
      const std::size_t previous = varSectionText.size();
      varSectionText += line;
      const std::size_t colon = varSectionText.find(':', previous);
      if (colon != std::string::npos) varSectionText.resize(colon);
      varSectionText += ';';
    }
    if (inBody) ExtractIdentifiers(line, model.UsedIdentifiers, usedKeys);
    if (FindWord(model, i, "End", kBlank, kEndFollowers) > 0) {
      if (blockDepth > 0) --blockDepth;
      if (blockDepth == 0) break;
    }
  }

  const UpperNameSet locals = TrimmedNames(model.LocalVariables);
  if (!isMain) {
    for (const std::string& declared : declaredNames) {
      if (!locals.contains(TrimView(declared))) model.EliminatedLocals.Add(declared);
    }
  }

  const UpperNameSet eliminated = TrimmedNames(model.EliminatedLocals);
  const UpperNameSet parameters = TrimmedNames(model.Parameters);
  for (const std::string& identifier : model.UsedIdentifiers) {
    const std::string_view key = TrimView(identifier);
    if (lookup.IsRoutine(identifier)) {
      model.CalledRoutines.Add(identifier);
    } else if (locals.contains(key) || eliminated.contains(key) || parameters.contains(key)) {
      continue;
    } else if (lookup.IsGlobal(identifier)) {
      model.UsedGlobals.Add(identifier);
    }
  }

  SortStringList(model.Parameters);
  SortStringList(model.LocalVariables);
  SortStringList(model.UsedIdentifiers);
  SortStringList(model.CalledRoutines);
  SortStringList(model.UsedGlobals);
  SortStringList(model.EliminatedLocals);
}

void AnalyseRoutine(AnalysisModel& model, std::uint32_t startLine, const std::string& routineName) {
  const std::shared_ptr<const NameLookup> lookup = CurrentNameLookup(model);
  AnalyseRoutine(model, startLine, routineName, *lookup);
}

void FindRoutinesUsingGlobal(AnalysisModel& model, const std::string& globalName,
                             StringList& result, EventPump& pump, const NameLookup& lookup) {
  const std::size_t count = model.UnitRoutineStarts.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= model.UnitRoutineStarts.size()) throw RangeError();
    // A copy: the name must outlive anything the event pump lets run.
    const std::string routineName = model.UnitRoutines.Get(i);
    AnalyseRoutine(model, model.UnitRoutineStarts[i], routineName, lookup);
    if (model.UsedGlobals.IndexOf(globalName) >= 0 && result.IndexOf(routineName) < 0) {
      result.Add(routineName);
    }
    pump.ProcessEvents();
  }
}

void FindRoutinesUsingGlobal(AnalysisModel& model, const std::string& globalName,
                             StringList& result, EventPump& pump) {
  // The tables do not change during a search (the reload is disabled meanwhile), so the
  // indexes are checked once for the whole search.
  const std::shared_ptr<const NameLookup> lookup = CurrentNameLookup(model);
  FindRoutinesUsingGlobal(model, globalName, result, pump, *lookup);
}

}  // namespace vantrel
