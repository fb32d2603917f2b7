/*
 * Turns the listing lines in the model into its routine, variable and constant tables, its module
 * list and its global names. AnalyseListing runs the steps in the one order that works: routines
 * come first, because their labels and markers supply the modules and names that ResolveRows later
 * matches variable names against. The section readers only split and rewrite rows; ownership is
 * decided afterwards from name prefixes alone. All state lives in the AnalysisModel passed along,
 * and positions from Pos count from 1, with 0 for no match.
 */
#pragma once
// A plain, step-by-step listing analysis: every lookup is a scan over its list, every match a
// search in the whole name. Too slow for a large project, but easy to check against the rules;
// the tests and the benchmarks hold the indexed analysis to its results.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing/data_line.h"
#include "model/analysis_model.h"
#include "support/errors.h"
#include "support/integer_parse.h"
#include "support/tuv_strings.h"

namespace vantrel::literal {

// Removes one underscore at most, so "__x" becomes "_x".
inline std::string Strip(std::string text) {
  if (!text.empty() && text[0] == '_') text.erase(0, 1);
  return text;
}

// Drops the first count bytes. A count past the end gives an empty string, where substr alone
// would throw.
inline std::string Cut(const std::string& text, std::size_t count) {
  return count >= text.size() ? std::string() : text.substr(count);
}

inline void ReadRoutineSection(AnalysisModel& model) {
  model.Listing.RoutineTable.clear();
  model.Listing.ModuleList.clear();
  const SectionRange range = LocateSection(model.ListingLines, kRoutinesHeader);
  if (range.FirstDataLine == 0 || range.LastDataLine == 0) return;
  const StringList& lines = model.ListingLines;

  // Keeps the names as the section spells them, in step with RoutineTable, so an index found here
  // is also the row there. The table's own names lose their module prefix further down and would
  // no longer match the labels.
  StringList sectionRoutineNames;
  if (range.LastDataLine >= range.FirstDataLine) {
    for (std::size_t i = range.FirstDataLine; i <= range.LastDataLine; ++i) {
      std::string_view line = lines.Get(i);
      const std::uint8_t a = CheckedU8(Pos("[", line));
      const std::uint8_t b = CheckedU8(Pos("]", line));
      if (a != 0 && b != 0) {
        if (model.Listing.RoutineTable.size() + 1 > 65536) {
          throw RangeError("more than the 65,536 routines the routine table holds");
        }
        const std::string name = Trim(CopyRange(line, b + 1u, line.size()));
        model.Listing.RoutineTable.push_back(
            ProcedureItem{name, "", DataLineAddress(CopyRange(line, 1, a - 1u)),
                          DataLineSize(CopyRange(line, a + 1u, b - 1u))});
        sectionRoutineNames.Add(name);
      }
    }
  }

  AddModule(model.Listing.ModuleList, kUnknownModule);
  AddModule(model.Listing.ModuleList, kGlobalModule);
  AddModule(model.Listing.ModuleList, kAllModule);
  AddModule(model.Listing.ModuleList, kAllWithoutUnknownModule);

  // Walks the code part in front of the section. A routine's label is followed by a marker line
  // naming its source file, and that gives the routine its module.
  std::size_t j = 0;
  while (j < range.FirstDataLine && j < lines.Count()) {
    std::string t = Trim(lines.Get(j));
    if (t.size() > 65535) {
      throw RangeError("a code line of " + WithThousands(t.size()) +
                       " bytes, more than the 65,535 a line may hold");
    }
    long k = -1;
    // A label ends in ":" and is neither a ";" line nor an "L_" label. It counts only if the
    // section listed a routine of that name.
    if (!t.empty() && t[0] != ';' && t.back() == ':' && t.rfind("L_", 0) != 0) {
      t.pop_back();
      k = sectionRoutineNames.IndexOf(t);
    }
    if (k < 0) {
      ++j;
      continue;
    }
    long m = -1;
    for (std::size_t i = j + 1; i <= range.FirstDataLine && i < lines.Count(); ++i) {
      std::string_view line = lines.Get(i);
      if (Pos(".mpas", line) != 0 || Pos(".c", line) != 0 || Pos(".mbas", line) != 0) {
        m = static_cast<long>(i);
        break;
      }
    }
    // No marker follows this label, so none can follow a later one either: its search would cover
    // only part of the same lines.
    if (m < 0) break;
    // The first character of the marker line is dropped and the rest is cut at the extension:
    // ";Main.mpas,12" gives "Main.mpas,12", then "Main". The extensions are tried in a fixed
    // order, so ".mpas" wins over a ".c" in the same line.
    std::string d(lines.Get(static_cast<std::size_t>(m)).substr(1));
    std::uint8_t p = CheckedU8(Pos(".mpas", d));
    if (p == 0) p = CheckedU8(Pos(".c", d));
    if (p == 0) p = CheckedU8(Pos(".mbas", d));
    if (p != 0) d = d.substr(0, p - 1u);
    d = Trim(d);
    // The module is the base name of the file the marker names (its part before ",line").
    const std::size_t separator = d.substr(0, d.find(',')).find_last_of("/\\");
    if (separator != std::string::npos) d = Trim(d.substr(separator + 1));
    ProcedureItem& routine = model.Listing.RoutineTable.at(static_cast<std::size_t>(k));
    routine.Module = d;
    AddModule(model.Listing.ModuleList, d);
    // The prefix test is case-sensitive: in module "Main", "Main_Init" becomes "_Init" and then
    // "Init", while "main_Init" stays whole.
    if (!d.empty() && routine.Name.rfind(d, 0) == 0) routine.Name.erase(0, d.size());
    routine.Name = Strip(routine.Name);
    // Resumes behind the marker, so a label between this one and its marker is passed over and
    // gets no module here.
    j = static_cast<std::size_t>(m) + 1;
  }
}

// Moves the owner to the front of the name, where ResolveRows looks for it. "FLOC_Main_x" becomes
// "Main_x_FLOC", and "?lstr12_Main_Show" becomes "Main_Show_?lstr12". Names without these
// prefixes, or a "?lstr" name without an underscore, come back unchanged.
inline std::string RewritePrefix(std::string name) {
  if (name.rfind("FARG_", 0) == 0) return name.substr(5) + kParameterSuffix;
  if (name.rfind("FLOC_", 0) == 0) return Strip(name.substr(5) + "_FLOC");
  if (name.rfind("?lstr", 0) == 0) {
    const std::size_t p = Pos("_", name);
    if (p != 0) return name.substr(p) + "_" + name.substr(0, p - 1);
  }
  return name;
}

// Both numbers are read before the row is added: a failing line adds no half-filled row. The
// variables section and the constants section (16-bit listings) are read alike, each into its
// own table.
inline void ReadSectionRows(AnalysisModel& model, std::string_view header,
                            std::vector<VariableItem>& rows) {
  const SectionRange range = LocateSection(model.ListingLines, header);
  if (range.FirstDataLine == 0 || range.LastDataLine == 0 ||
      range.LastDataLine < range.FirstDataLine) {
    return;
  }
  for (std::size_t i = range.FirstDataLine; i <= range.LastDataLine; ++i) {
    std::string_view line = model.ListingLines.Get(i);
    const std::uint8_t a = CheckedU8(Pos("[", line));
    const std::uint8_t b = CheckedU8(Pos("]", line));
    if (a == 0 || b == 0) continue;
    const std::string name = Trim(CopyRange(line, b + 1u, line.size()));
    const std::string sizeText = CopyRange(line, a + 1u, b - 1u);
    // Hidden names are skipped before their numbers are parsed, so the text in their size and
    // address columns doesn't matter. They are compared as listed, before RewritePrefix.
    if (model.HideList.IndexOf(name) >= 0) continue;
    const std::int32_t size = StrToInt32(Trim(sizeText));
    // Rows without a positive size are dropped before the limit check and don't count towards the
    // 65,536.
    if (size <= 0) continue;
    const std::string addressText = Trim(CopyRange(line, 1, a - 1u));
    if (rows.size() + 1 > 65536) {
      throw RangeError("more than the 65,536 variables the variable table holds");
    }
    const std::int64_t address = StrToInt64(addressText);
    VariableItem item;
    item.Name = RewritePrefix(name);
    item.Size = static_cast<std::uint32_t>(size);
    // Only the low 29 bits are kept: 0xA0001000 is stored as 0x00001000.
    item.Address = static_cast<std::uint32_t>(static_cast<std::uint64_t>(address) & 0x1FFFFFFF);
    rows.push_back(item);
  }
}

inline void ReadVariableSection(AnalysisModel& model) {
  model.Listing.VariableTable.clear();
  ReadSectionRows(model, kVariablesHeader, model.Listing.VariableTable);
}

inline void ReadConstantSection(AnalysisModel& model) {
  model.Listing.ConstantTable.clear();
  ReadSectionRows(model, kConstantsHeader, model.Listing.ConstantTable);
}

// Orders the variables by the bytes of their rewritten names. The swap exchanges only Name, Size
// and Address, which is enough while Module and Routine are still blank; it must therefore run
// before ResolveOwnership, or owners would stay behind on the wrong rows. The constant table keeps
// its listing order.
inline void SortVariableTable(AnalysisModel& model) {
  auto& table = model.Listing.VariableTable;
  if (table.size() < 2) return;
  QuickSort(
      0, static_cast<std::int64_t>(table.size()) - 1,
      [&](std::int64_t a, std::int64_t b) {
        return CompareBytes(table.at(static_cast<std::size_t>(a)).Name,
                            table.at(static_cast<std::size_t>(b)).Name);
      },
      [&](std::int64_t a, std::int64_t b) {
        if (a == b) return;
        std::swap(table.at(static_cast<std::size_t>(a)).Name,
                  table.at(static_cast<std::size_t>(b)).Name);
        std::swap(table.at(static_cast<std::size_t>(a)).Size,
                  table.at(static_cast<std::size_t>(b)).Size);
        std::swap(table.at(static_cast<std::size_t>(a)).Address,
                  table.at(static_cast<std::size_t>(b)).Address);
      });
}

// Finds the longest module and the longest routine that prefix each name, then cuts the winning
// prefix off and records the owner. Matching ignores case, and on equal length the earlier entry
// stays. An empty module or routine name can't win, as a candidate must be longer than the best so
// far.
inline void ResolveRows(AnalysisModel& model, std::vector<VariableItem>& rows) {
  for (VariableItem& v : rows) {
    const std::string name = v.Name;
    const std::string strippedName = Strip(name);

    std::string bestModule;
    for (const ModuleItem& module : model.Listing.ModuleList) {
      if (UpperCase(strippedName).rfind(UpperCase(module.Name) + "_", 0) == 0 &&
          module.Name.size() > bestModule.size()) {
        bestModule = module.Name;
      }
    }

    std::string bestRoutine;
    std::size_t bestPosition = 0;
    std::uint16_t bestRoutineIndex = 0;
    for (std::size_t j = 0; j < model.Listing.RoutineTable.size(); ++j) {
      const std::string& routineName = model.Listing.RoutineTable[j].Name;
      std::string r = UpperCase(routineName);
      // A routine's leading underscore counts only if the variable name has one too.
      if (name.empty() || name[0] != '_') r = Strip(r);
      const std::size_t p = Pos(r + "_", UpperCase(name));
      // The routine must start the name or come right after "Module_". With module "Main" and name
      // "Main_Init_x", "INIT_" is at 6, which is 4 + 2.
      const bool matches = p == 1 || (!bestModule.empty() && p == bestModule.size() + 2);
      if (matches && routineName.size() > bestRoutine.size()) {
        bestRoutine = routineName;
        bestPosition = p;
        // The routine reader stops at 65,536 rows, so the highest index, 65,535, still fits 16
        // bits.
        bestRoutineIndex = CheckedU16(j);
      }
    }

    const std::string strippedRoutine = Strip(bestRoutine);
    if (!bestModule.empty() && !bestRoutine.empty()) {
      // Module and routine follow each other, so both are cut: "Main_Init_count" loses "Main_",
      // then "Init_", and leaves "count".
      if (bestPosition == bestModule.size() + 2) {
        v.Name = Cut(strippedName, bestModule.size() + 1);
        v.Name = Cut(Strip(v.Name), strippedRoutine.size() + 1);
        v.Module = bestModule;
        v.Routine = strippedRoutine;
      } else if (bestModule.size() > bestRoutine.size()) {
        v.Name = Cut(strippedName, bestModule.size() + 1);
        v.Module = bestModule;
      } else {
        v.Name = Cut(strippedName, strippedRoutine.size() + 1);
        v.Module = model.Listing.RoutineTable[bestRoutineIndex].Module;
        v.Routine = strippedRoutine;
      }
    } else if (!bestModule.empty()) {
      v.Name = Cut(strippedName, bestModule.size() + 1);
      v.Module = bestModule;
    } else if (!bestRoutine.empty()) {
      v.Name = Cut(strippedName, strippedRoutine.size() + 1);
      v.Module = model.Listing.RoutineTable[bestRoutineIndex].Module;
      v.Routine = strippedRoutine;
    }

    // Reached with both empty only if nothing matched. A routine that never got a module leaves
    // Module empty, but its Routine keeps the row out of this fallback.
    if (v.Module.empty() && v.Routine.empty()) {
      if (!v.Name.empty() && (v.Name[0] == '_' || v.Name[0] == '?')) {
        v.Name.erase(0, 1);
        v.Module = kGlobalModule;
      } else {
        v.Module = kUnknownModule;
      }
    }
  }
}

inline void ResolveOwnership(AnalysisModel& model) {
  ResolveRows(model, model.Listing.VariableTable);
  ResolveRows(model, model.Listing.ConstantTable);
}

// Takes each variable without a routine, whether its module is a real one, the global one or the
// unknown one. It depends on ResolveOwnership having filled Routine; constants are not included.
inline void CollectGlobalNames(AnalysisModel& model) {
  model.Listing.GlobalNames.Clear();
  for (const VariableItem& v : model.Listing.VariableTable) {
    if (v.Routine.empty()) model.Listing.GlobalNames.Add(v.Name);
  }
}

// All results are cleared first, so an exception from one reader leaves no rows of an earlier
// listing in the later tables. The literal:: qualifier keeps argument-dependent lookup from also
// considering functions of the same name in the namespace of AnalysisModel.
inline void AnalyseListing(AnalysisModel& model) {
  model.Listing.RoutineTable.clear();
  model.Listing.VariableTable.clear();
  model.Listing.ConstantTable.clear();
  model.Listing.ModuleList.clear();
  model.Listing.GlobalNames.Clear();
  literal::ReadRoutineSection(model);
  literal::ReadVariableSection(model);
  literal::ReadConstantSection(model);
  literal::SortVariableTable(model);
  literal::ResolveOwnership(model);
  literal::CollectGlobalNames(model);
}

}  // namespace vantrel::literal
