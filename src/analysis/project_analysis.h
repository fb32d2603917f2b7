#pragma once
// The whole project at once: every unit analysed against one set of listing tables, and the
// cross-references across units that no single unit can give: every routine of the project
// that uses a global, every routine whose source calls a routine, the globals no routine uses.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/compiled_check.h"
#include "analysis/source_change.h"
#include "reading/read_build.h"
#include "listing/compiled_code.h"
#include "model/analysis_model.h"
#include "model/listing_tables.h"
#include "reading/project_units.h"
#include "source/routine_analysis.h"
#include "support/name_table.h"
#include "support/string_list.h"

namespace vantrel {

// One routine of one unit of the project.
struct RoutineRef {
  std::uint32_t Unit = 0;     // index into ProjectAnalysis::Units
  std::uint32_t Routine = 0;  // index into that unit's Routines
  friend bool operator==(const RoutineRef&, const RoutineRef&) = default;
};

// What the project needs of one routine's analysis. Names are kept once, in the listing
// tables: a used global is the index of its name class in the global names, a called routine
// that of its class in the routine table (names equal ignoring case form one class).
struct ProjectRoutine {
  std::string Name;
  std::vector<std::uint32_t> UsedGlobals;
  std::vector<std::uint32_t> CalledRoutines;
  bool Failed = false;                       // its analysis failed: the lists hold nothing
  std::optional<std::uint64_t> HeadingLine;  // in the file on disk (HeadingLineInFile)
  bool InterruptEntry = false;               // its heading declares an interrupt vector ("iv")
  friend bool operator==(const ProjectRoutine&, const ProjectRoutine&) = default;
};

struct UnitAnalysis {
  ProjectUnit Unit;
  bool Analysed = false;  // the analysis ran to its end (it may still have failed routines)
  // The file differs from the lines the build compiled: its headings and lines may be off, while
  // the listing's figures stay those of the build.
  std::optional<SourceChange> ChangedSinceBuild;
  std::vector<ProjectRoutine> Routines;
  friend bool operator==(const UnitAnalysis&, const UnitAnalysis&) = default;
};

// Names of a table that the string list's lookup takes as equal form one class.
class NameClasses {
 public:
  NameClasses() = default;
  explicit NameClasses(const std::vector<std::string>& names);

  std::size_t ClassCount() const { return classCount_; }
  // The class of the table's entry at index.
  std::uint32_t ClassOfEntry(std::size_t index) const { return ofEntry_.at(index); }
  // The class of a name, if an entry of the table equals it ignoring case.
  std::optional<std::uint32_t> ClassOf(std::string_view name) const;

 private:
  NameMap<std::uint32_t, Latin1Fold> classes_;
  std::vector<std::uint32_t> ofEntry_;
  std::size_t classCount_ = 0;
};

struct ProjectAnalysis {
  std::vector<UnitAnalysis> Units;
  // Set when the analysis was cancelled: some units were not analysed and the
  // cross-references are empty.
  bool Cancelled = false;

  NameClasses GlobalClasses;   // over the listing's GlobalNames
  NameClasses RoutineClasses;  // over the names of the listing's RoutineTable
  // Per class, the routines of the project that hold it, in unit order, then routine order.
  std::vector<std::vector<RoutineRef>> GlobalUsers;
  std::vector<std::vector<RoutineRef>> SourceCallers;
  // The entries of GlobalNames that no routine of any unit uses, in table order: neither the
  // source analysis of a unit's routine nor the compiled code of any routine names them, and
  // they are none of SetApartGlobals.
  StringList UnusedGlobals;
  // The entries of GlobalNames that are registers or the compiler's own cells, in table order:
  // the program does not declare them, so whether it uses them says nothing.
  StringList SetApartGlobals;

  // The listing's code part, read once for the project.
  CompiledCode Compiled;
  // Per global class, the blocks of Compiled whose operands name it.
  std::vector<std::vector<std::uint32_t>> CompiledUsers;
  // Every routine of the analysed units held against its compiled code, in unit order, then
  // routine order (a routine whose analysis failed is left out).
  std::vector<CompiledCheck> CompiledChecks;

  // The users of a global given by name (empty when the listing has no such global).
  const std::vector<RoutineRef>& UsersOfGlobal(std::string_view name) const;
  // The routines whose source calls the routine given by name.
  const std::vector<RoutineRef>& CallersOf(std::string_view name) const;
  // "Unit.Routine": the unit's base name, a period, the routine's name.
  std::string QualifiedName(const RoutineRef& ref) const;
};

// A unit's file as the build reads it (reading/read_build: ReadUnitSource); none reads each unit
// on its own.
using UnitSourceReader =
    std::function<std::shared_ptr<const UnitSource>(const std::string& path, const RetryPause&)>;

struct ProjectAnalysisOptions {
  // Worker threads; 0 takes one per core. Any number gives the same result.
  unsigned Threads = 0;
  // Called on the calling thread after each unit (units done, units to analyse), and once
  // before the first with done 0.
  std::function<void(std::size_t done, std::size_t total)> Progress;
  std::stop_token Stop;
  // Which globals are registers or the compiler's own cells (SetApartGlobals); unset,
  // SetApartByDefault decides.
  SetApartRule SetApart;
};

// Analyses the units on worker threads, each as the reload does (load, trim, line states,
// unit routines, each routine's analysis) against the one set of tables, which they only
// read; the calling thread waits and reports the progress. A unit that cannot be read or
// fails its analysis carries the failure's message; the others are analysed all the same.
ProjectAnalysis AnalyseProject(const ListingTables& listing, const StringList& listingLines,
                               std::vector<ProjectUnit> units,
                               const ProjectAnalysisOptions& options = {},
                               const UnitSourceReader& read = {});

// One unit as AnalyseProject analyses it (the benchmark's and the tests' single unit); lookup
// answers for the listing's tables (CurrentNameLookup).
UnitAnalysis AnalyseProjectUnit(const ListingTables& listing, const StringList& listingLines,
                                const NameLookup& lookup, const NameClasses& globalClasses,
                                const NameClasses& routineClasses, ProjectUnit unit,
                                const std::stop_token& stop = {},
                                const UnitSourceReader& read = {},
                                const CompiledSourceLines* compiledLines = nullptr);

// The whole project of a build, analysed against the build's listing tables, whatever became of
// its unit (a unit that failed never hides the rest of the project). Without a listing read
// whole, Error says why: its own failure, or its absence.
struct BuildProjectAnalysis {
  ProjectAnalysis Analysis;
  std::optional<std::string> Error;
};
BuildProjectAnalysis AnalyseProjectOfBuild(const AnalysisModel& build,
                                           const ProjectAnalysisOptions& options = {});

}  // namespace vantrel
