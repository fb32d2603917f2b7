#include "listing/analyse_listing.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "listing/data_line.h"
#include "support/errors.h"
#include "support/integer_parse.h"
#include "support/name_table.h"
#include "support/tuv_strings.h"

namespace vantrel {

namespace {

constexpr std::string_view kBoundaryMark = "//**";

// The module list with an index of its names, so that the thousands of labels of one module
// do not each scan the list. Exact comparison, as AddModule does it.
class ModuleListBuilder {
 public:
  explicit ModuleListBuilder(std::vector<ModuleItem>& modules) : modules_(modules) {
    for (const ModuleItem& module : modules_) known_.insert(module.Name);
  }

  void Add(std::string_view name) {
    if (InsertName(known_, name)) modules_.push_back(ModuleItem{std::string(name)});
  }

 private:
  std::vector<ModuleItem>& modules_;
  NameSet<ExactFold> known_;
};

// A label line: "Motor_Start:" (never "L_Motor_Start0:", never a comment ";x:").
bool IsLabelLine(std::string_view trimmed) {
  return !trimmed.empty() && trimmed.front() != ';' && trimmed.back() == ':' &&
         !StartsWith(trimmed, "L_");
}

// A source marker line: ";Motor.mpas,25 :: begin".
bool IsMarkerLine(std::string_view line) {
  return Contains(line, ".mpas") || Contains(line, ".c") || Contains(line, ".mbas");
}

// The module a marker line names: ";Motor.mpas,25 :: begin" gives "Motor". The extensions are
// tried in a fixed order, so ";Motor.mbas,3 :: a.count = 1" is cut at the ".c" of ".count".
// A module is the base name of its source: a marker that gives the file with a path
// (";..\\lib\\Motor.mpas,25 ::", "/src/Motor.mpas") names the module Motor, and no path from the
// listing ever reaches the search for the project's units.
std::string_view MarkerModule(std::string_view line) {
  std::string_view file = line.substr(1);
  std::size_t at = Pos(".mpas", file);
  if (at == 0) at = Pos(".c", file);
  if (at == 0) at = Pos(".mbas", file);
  if (at != 0) file = file.substr(0, CheckedU8(at) - 1u);
  file = TrimView(file);
  // Only the file's part counts (before the ",line"): when the cut fell in the source text
  // after it, a "/" there is the text's.
  const std::size_t separator = file.substr(0, file.find(',')).find_last_of("/\\");
  if (separator != std::string_view::npos) file = TrimView(file.substr(separator + 1));
  return file;
}

// The routine name a label rewrite leaves: the module prefix, then one leading "_", go.
void RewriteRoutineName(std::string& name, std::string_view module) {
  if (!module.empty() && StartsWith(name, module)) name.erase(0, module.size());
  if (StartsWith(name, "_")) name.erase(0, 1);
}

// The routine a label names: the first entry of the routines section equal to it ignoring case
// (Latin-1 folding, as the string list's own lookup compares), or -1.
//
// A listing lists its code and its routines section both in address order, so a label usually
// names the routine after the one the previous label named. That entry is compared first: two
// neighbouring lines of the section instead of a trip into a hash table of tens of thousands of
// names, which costs a cache miss for nearly every label of a large listing. The answer is the
// table's whenever the guess is not the first entry of its name.
class RoutineLabelIndex {
 public:
  explicit RoutineLabelIndex(const std::vector<std::string_view>& names)
      : names_(names), isFirst_(names.size(), false) {
    firstIndex_.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      isFirst_[i] = firstIndex_.try_emplace(names[i], static_cast<std::uint32_t>(i)).second;
    }
  }
  RoutineLabelIndex(const RoutineLabelIndex&) = delete;
  RoutineLabelIndex& operator=(const RoutineLabelIndex&) = delete;

  long Find(std::string_view label) {
    const std::size_t guess = next_;
    if (guess < names_.size() && isFirst_[guess] && NameEqual<Latin1Fold>{}(names_[guess], label)) {
      next_ = guess + 1;
      return static_cast<long>(guess);
    }
    const auto found = firstIndex_.find(label);
    if (found == firstIndex_.end()) return -1;
    next_ = std::size_t{found->second} + 1;
    return static_cast<long>(found->second);
  }

 private:
  const std::vector<std::string_view>& names_;
  std::vector<bool> isFirst_;
  NameViewMap<std::uint32_t, Latin1Fold> firstIndex_;
  std::size_t next_ = 0;
};

// Label scan: each label of the code part that names a routine of the routines section gives
// that routine the module of the first marker line after it.
void ScanLabels(const std::vector<std::string_view>& lines, std::uint32_t firstDataLine,
                const std::vector<std::string_view>& sectionRoutineNames, TProcedureList& routines,
                ModuleListBuilder& modules) {
  RoutineLabelIndex routineIndex(sectionRoutineNames);
  std::size_t j = 0;
  while (j < firstDataLine && j < lines.size()) {
    const std::string_view trimmed = TrimView(lines[j]);
    if (trimmed.size() > std::numeric_limits<std::uint16_t>::max()) {
      RangeError tooLong("a code line of " + WithThousands(trimmed.size()) +
                         " bytes, more than the 65,535 a line may hold");
      tooLong.SetLine(j + 1);
      throw tooLong;
    }
    long k = -1;
    if (IsLabelLine(trimmed)) k = routineIndex.Find(trimmed.substr(0, trimmed.size() - 1));
    if (k < 0) {
      ++j;
      continue;
    }
    // The lines up to the marker line are not looked at as labels.
    const std::size_t lastCandidate = std::min<std::size_t>(firstDataLine, lines.size() - 1);
    std::size_t m = j + 1;
    while (m <= lastCandidate && !IsMarkerLine(lines[m])) ++m;
    if (m > lastCandidate) return;
    const std::string_view module = MarkerModule(lines[m]);
    ProcedureItem& routine = routines[static_cast<std::size_t>(k)];
    routine.Module = std::string(module);
    modules.Add(module);
    RewriteRoutineName(routine.Name, module);
    j = m + 1;
  }
}

// One section's search, fed the lines in order until it is done.
class SectionSearch {
 public:
  explicit SectionSearch(std::string_view header)
      : header_(header),
        plainHeader_(!header.empty() && !IsBlank(header.front()) && !IsBlank(header.back())) {}

  bool Done() const { return done_; }
  const SectionRange& Range() const { return range_; }

  // Line index of lineCount lines; left is the line without its leading blanks, taken once for
  // both sections' searches.
  void Visit(std::size_t index, std::string_view line, std::string_view left,
             std::size_t lineCount) {
    // The header test comes first: a repeated header starts the section anew.
    if (line.size() >= header_.size() && IsHeaderLine(line, left)) {
      range_.FirstDataLine = CheckedNarrow<std::uint32_t>(index + 3);
    }
    if (range_.FirstDataLine == 0) return;
    if (index + 1 == lineCount) {
      range_.LastDataLine = static_cast<std::uint32_t>(index);
      done_ = true;
    } else if (index > range_.FirstDataLine && Contains(line, kBoundaryMark)) {
      range_.LastDataLine = static_cast<std::uint32_t>(index - 1);
      done_ = true;
    }
  }

 private:
  // TrimView(line) == header, reading no more of the line than it must: nearly every line of a
  // listing differs from a header at its first byte that is not blank, and reading each line's
  // end as well makes the search for the sections wait on memory for a million lines.
  bool IsHeaderLine(std::string_view line, std::string_view left) const {
    if (!plainHeader_) return TrimView(line) == header_;
    // The first byte alone rules out nearly every line, without a call to compare the rest.
    return !left.empty() && left.front() == header_.front() && StartsWith(left, header_) &&
           TrimLeftView(left.substr(header_.size())).empty();
  }

  std::string_view header_;
  bool plainHeader_;  // no blank at either end: a line's start tells
  SectionRange range_;
  bool done_ = false;
};

}  // namespace

SectionRange LocateSection(const StringList& lines, std::string_view header) {
  SectionSearch search(header);
  const std::vector<std::string_view>& all = lines.Views();
  for (std::size_t i = 0; i < all.size() && !search.Done(); ++i) {
    search.Visit(i, all[i], TrimLeftView(all[i]), all.size());
  }
  return search.Range();
}

ListingSections LocateListingSections(const StringList& lines) {
  // A listing has over a million lines; reading each line's first bytes once instead of twice
  // saves a trip through tens of megabytes of memory.
  SectionSearch routines(kRoutinesHeader);
  SectionSearch variables(kVariablesHeader);
  // Only 16-bit listings have it, after the variables; an 8-bit listing's search runs to the
  // end of the lines with the other two, as the variables' search does when it is last.
  SectionSearch constants(kConstantsHeader);
  ListingSections found;
  const std::vector<std::string_view>& all = lines.Views();
  for (std::size_t i = 0;
       i < all.size() && !(routines.Done() && variables.Done() && constants.Done()); ++i) {
    const std::string_view line = all[i];
    const std::string_view left = TrimLeftView(line);
    if (!routines.Done()) routines.Visit(i, line, left, all.size());
    if (!variables.Done()) variables.Visit(i, line, left, all.size());
    if (!constants.Done()) constants.Visit(i, line, left, all.size());
  }
  found.Routines = routines.Range();
  found.Variables = variables.Range();
  found.Constants = constants.Range();
  return found;
}

void AddModule(std::vector<ModuleItem>& modules, std::string_view name) {
  for (const ModuleItem& module : modules) {
    if (module.Name == name) return;
  }
  modules.push_back(ModuleItem{std::string(name)});
}

void ReadRoutineSection(const StringList& listingLines, ListingTables& tables) {
  tables.RoutineTable.clear();
  tables.ModuleList.clear();
  ReadRoutineSection(listingLines, LocateSection(listingLines, kRoutinesHeader), tables);
}

void ReadRoutineSection(const StringList& listingLines, const SectionRange& range,
                        ListingTables& tables) {
  tables.RoutineTable.clear();
  tables.ModuleList.clear();
  if (range.FirstDataLine == 0 || range.LastDataLine == 0) return;

  const std::vector<std::string_view>& lines = listingLines.Views();
  // The names as read (views of the listing's lines); labels are looked up by these.
  std::vector<std::string_view> sectionRoutineNames;
  // "0100 [4]    Motor_Start": only the name after the "]" counts.
  std::size_t i = range.FirstDataLine;
  try {
    for (; i <= range.LastDataLine; ++i) {
      const std::optional<DataLine> data = SplitDataLine(lines.at(i));
      if (!data) continue;
      if (tables.RoutineTable.size() >= kMaxTableEntries) {
        throw RangeError("more than the 65,536 routines the routine table holds");
      }
      sectionRoutineNames.push_back(data->name);
      tables.RoutineTable.push_back(ProcedureItem{std::string(data->name), std::string(),
                                                  DataLineAddress(data->address),
                                                  DataLineSize(data->size)});
    }
  } catch (VantrelError& failure) {
    failure.SetLine(i + 1);
    throw;
  }

  ModuleListBuilder modules(tables.ModuleList);
  modules.Add(kUnknownModule);
  modules.Add(kGlobalModule);
  modules.Add(kAllModule);
  modules.Add(kAllWithoutUnknownModule);

  ScanLabels(lines, range.FirstDataLine, sectionRoutineNames, tables.RoutineTable, modules);
}

void AnalyseListing(const StringList& listingLines, const StringList& hideList,
                    ListingTables& tables, const Progress& progress) {
  tables.RoutineTable.clear();
  tables.VariableTable.clear();
  tables.ConstantTable.clear();
  tables.AliasTable.clear();
  tables.LocalTraces.clear();
  tables.ModuleList.clear();
  tables.GlobalNames.Clear();
  tables.Origins = ListingOrigins{};
  const std::size_t total = listingLines.Count();
  const auto reached = [&](std::size_t line) {
    if (progress) progress(std::min(line, total), total);
  };
  const ListingSections sections = LocateListingSections(listingLines);
  reached(sections.Routines.FirstDataLine);
  ReadRoutineSection(listingLines, sections.Routines, tables);
  reached(std::max(sections.Routines.LastDataLine, sections.Variables.FirstDataLine));
  ReadVariableSection(listingLines, sections.Variables, hideList, tables);
  ReadConstantSection(listingLines, sections.Constants, hideList, tables);
  ReadLocalTraces(listingLines, sections, tables);
  SortVariableTable(tables);
  ResolveOwnership(tables);
  CollectGlobalNames(tables);
  // Recorded last: only tables read whole say where they came from.
  tables.Origins.LineCount = total;
  tables.Origins.RoutinesFirst = sections.Routines.FirstDataLine;
  tables.Origins.RoutinesLast = sections.Routines.LastDataLine;
  tables.Origins.VariablesFirst = sections.Variables.FirstDataLine;
  tables.Origins.VariablesLast = sections.Variables.LastDataLine;
  reached(total);
}

}  // namespace vantrel
