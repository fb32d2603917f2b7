/*
 * Holds what a source analysis found for one routine against what its compiled block names, in
 * both directions. SetApartNames gathers the globals to ignore, CheckCompiledRoutine finds the
 * block through FindCompiledRoutine and fills the differences, and the CompiledCheck methods read
 * marker lines on demand. The result keeps only an index into the compiled code, so the same
 * unchanged code must be passed to those methods.
 */
#include "analysis/compiled_check.h"

#include <algorithm>

#include "support/folders.h"
#include "support/string_list.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

// The names of from that the other list does not hold and that are not set apart, in from's
// order.
std::vector<std::string> Missing(const std::vector<std::string>& from,
                                 const std::vector<std::string>& other,
                                 const NameSet<Latin1Fold>* setApart = nullptr) {
  // The set makes each lookup independent of letter case and of the length of the other list. A
  // name that stands twice in from and is missing from the other list is reported twice.
  NameViewSet<Latin1Fold> held(other.begin(), other.end());
  std::vector<std::string> missing;
  for (const std::string& name : from) {
    if (held.contains(name) || (setApart != nullptr && setApart->contains(name))) continue;
    missing.push_back(name);
  }
  return missing;
}

// The base name of a marker's file: "Thermo.mpas" gives "Thermo".
std::string_view FileBase(std::string_view file) { return WithoutExtensionOf(FileNameOf(file)); }

}  // namespace

bool SetApartByDefault(const VariableItem& variable) {
  const std::string_view name = variable.Name;
  if (variable.Module == kUnknownModule) return true;
  if (StartsWith(name, "__")) return true;
  // A work cell's name is two or three characters long: "R7" and "r15" go on to the digit test,
  // while "R" and "Rate" fail here.
  if (name.size() < 2 || name.size() > 3 || (name[0] != 'R' && name[0] != 'r')) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

NameSet<Latin1Fold> SetApartNames(const ListingTables& tables, const SetApartRule& rule) {
  NameSet<Latin1Fold> names;
  for (const VariableItem& variable : tables.VariableTable) {
    // Variables of a routine are never set apart, whatever the rule says of them. An empty
    // std::function tests false, which selects the default rule.
    if (variable.Routine.empty() && (rule ? rule(variable) : SetApartByDefault(variable))) {
      InsertName(names, variable.Name);
    }
  }
  return names;
}

std::optional<std::uint32_t> FindCompiledRoutine(const CompiledCode& code, std::string_view unit,
                                                 std::string_view routine) {
  std::optional<std::uint32_t> only;
  std::size_t named = 0;
  for (std::size_t i = 0; i < code.Routines.size(); ++i) {
    const CompiledRoutine& block = code.Routines[i];
    if (!EqualsIgnoringCaseLatin1(block.Name, routine)) continue;
    if (EqualsIgnoringCaseLatin1(block.Module, unit)) return static_cast<std::uint32_t>(i);
    // The search goes on after a match in another module, because a later block may belong to the
    // unit itself. Two matches, neither in the unit, are ambiguous and give nothing.
    if (++named == 1) only = static_cast<std::uint32_t>(i);
  }
  return named == 1 ? only : std::nullopt;
}

CompiledCheck CheckCompiledRoutine(const CompiledCode& code, std::string_view unit,
                                   std::string_view routine,
                                   const std::vector<std::string>& usedGlobals,
                                   const std::vector<std::string>& calledRoutines,
                                   const NameSet<Latin1Fold>& setApart) {
  CompiledCheck check;
  check.Unit = std::string(unit);
  check.Routine = std::string(routine);
  check.Compiled = FindCompiledRoutine(code, unit, routine);
  // Both difference lists stay empty here, yet Differs still reports the routine because Compiled
  // is empty.
  if (!check.Compiled) return check;
  const CompiledRoutine& block = code.Routines[*check.Compiled];
  check.CompiledOnly.Globals = Missing(block.Globals, usedGlobals, &setApart);
  check.CompiledOnly.Calls = Missing(block.Calls, calledRoutines);
  check.SourceOnly.Globals = Missing(usedGlobals, block.Globals, &setApart);
  check.SourceOnly.Calls = Missing(calledRoutines, block.Calls);
  return check;
}

std::optional<std::uint64_t> CompiledCheck::CodeFirstLine(const CompiledCode& code) const {
  if (!Compiled) return std::nullopt;
  const std::optional<SourceMark>& mark = code.Routines.at(*Compiled).FirstLine;
  // A marker from another file, such as an included one, counts lines of that file, which cannot
  // be compared with the unit's.
  if (!mark || !EqualsIgnoringCaseLatin1(FileBase(mark->File), Unit)) return std::nullopt;
  return mark->Line;
}

std::optional<std::uint64_t> CompiledCheck::CodeLastLine(const CompiledCode& code) const {
  if (!Compiled) return std::nullopt;
  const std::optional<SourceMark>& mark = code.Routines.at(*Compiled).LastLine;
  if (!mark || !EqualsIgnoringCaseLatin1(FileBase(mark->File), Unit)) return std::nullopt;
  return mark->Line;
}

bool CompiledCheck::SpanDiffers(const CompiledCode& code) const {
  const std::optional<std::uint64_t> last = CodeLastLine(code);
  // SourceLastLine is not filled by CheckCompiledRoutine, and without it nothing differs. Only a
  // later end in the code counts: 120 against 100 differs, 90 against 100 does not.
  return last && SourceLastLine && *last > *SourceLastLine;
}

bool CompiledCheck::Differs(const CompiledCode& code) const {
  return !Compiled || !CompiledOnly.Empty() || !SourceOnly.Empty() || SpanDiffers(code);
}

}  // namespace vantrel
