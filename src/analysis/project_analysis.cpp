#include "analysis/project_analysis.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "model/routine_results.h"
#include "model/unit_state.h"
#include "reading/project_units.h"
#include "reading/read_build.h"
#include "source/comment_states.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "support/text_file.h"
#include "support/tuv_strings.h"
#include "support/worker_pool.h"

namespace vantrel {

namespace {

const std::vector<RoutineRef> kNoRefs;

std::vector<std::string> RoutineNames(const TProcedureList& routines) {
  std::vector<std::string> names;
  names.reserve(routines.size());
  for (const ProcedureItem& routine : routines) names.push_back(routine.Name);
  return names;
}

// The classes of a routine's list, each once, in the list's order.
std::vector<std::uint32_t> ClassesOf(const StringList& names, const NameClasses& classes) {
  std::vector<std::uint32_t> result;
  for (std::string_view name : names) {
    const std::optional<std::uint32_t> found = classes.ClassOf(name);
    if (found && std::find(result.begin(), result.end(), *found) == result.end()) {
      result.push_back(*found);
    }
  }
  return result;
}

void AnalyseRoutines(const ListingTables& listing, const UnitState& unit, const NameLookup& lookup,
                     const NameClasses& globalClasses, const NameClasses& routineClasses,
                     UnitAnalysis& result, const std::stop_token& stop) {
  RoutineResults results;
  for (std::size_t i = 0; i < unit.UnitRoutines.Count(); ++i) {
    if (stop.stop_requested()) return;
    ProjectRoutine routine;
    routine.Name = unit.UnitRoutines[i];
    routine.Failed = true;
    routine.HeadingLine = HeadingLineInFile(unit, i);
    routine.InterruptEntry = DeclaresInterruptVector(unit, i);
    const std::optional<std::string> failure = FailureOf([&] {
      AnalyseRoutine(listing, unit, unit.UnitRoutineStarts.at(i), routine.Name, results, lookup);
      routine.UsedGlobals = ClassesOf(results.UsedGlobals, globalClasses);
      routine.CalledRoutines = ClassesOf(results.CalledRoutines, routineClasses);
      routine.Failed = false;
    });
    // The routine stays listed; the unit names its first failure.
    if (failure && result.Unit.Error.empty()) {
      result.Unit.Error = "routine " + routine.Name + ": " + *failure;
    }
    result.Routines.push_back(std::move(routine));
  }
  result.Analysed = true;
}

// The first name of each class, for showing a class.
std::vector<std::string> ClassNames(const std::vector<std::string>& names,
                                    const NameClasses& classes) {
  std::vector<std::string> shown(classes.ClassCount());
  for (std::size_t i = names.size(); i-- > 0;) shown[classes.ClassOfEntry(i)] = names[i];
  return shown;
}

std::vector<std::string> NamesOf(const std::vector<std::uint32_t>& classIndexes,
                                 const std::vector<std::string>& classNames) {
  std::vector<std::string> names;
  names.reserve(classIndexes.size());
  for (const std::uint32_t c : classIndexes) names.push_back(classNames.at(c));
  return names;
}

void CheckCompiledCode(const ListingTables& listing, ProjectAnalysis& project) {
  NameSet<Latin1Fold> setApart;
  for (std::string_view name : project.SetApartGlobals) InsertName(setApart, name);
  const std::vector<std::string> globalNames =
      ClassNames(listing.GlobalNames.Lines(), project.GlobalClasses);
  const std::vector<std::string> routineNames =
      ClassNames(RoutineNames(listing.RoutineTable), project.RoutineClasses);
  for (const UnitAnalysis& unit : project.Units) {
    if (!unit.Analysed) continue;
    const std::string base = UnitBaseNameOf(unit.Unit.Path);
    for (const ProjectRoutine& routine : unit.Routines) {
      if (routine.Failed) continue;
      CompiledCheck check = CheckCompiledRoutine(
          project.Compiled, base, routine.Name, NamesOf(routine.UsedGlobals, globalNames),
          NamesOf(routine.CalledRoutines, routineNames), setApart);
      check.SourceFirstLine = routine.HeadingLine;
      project.CompiledChecks.push_back(std::move(check));
    }
  }
}

void BuildCrossReferences(const ListingTables& listing, ProjectAnalysis& project,
                          const SetApartRule& setApart) {
  project.GlobalUsers.assign(project.GlobalClasses.ClassCount(), {});
  project.SourceCallers.assign(project.RoutineClasses.ClassCount(), {});
  for (std::uint32_t u = 0; u < project.Units.size(); ++u) {
    const std::vector<ProjectRoutine>& routines = project.Units[u].Routines;
    for (std::uint32_t r = 0; r < routines.size(); ++r) {
      for (const std::uint32_t c : routines[r].UsedGlobals)
        project.GlobalUsers[c].push_back({u, r});
      for (const std::uint32_t c : routines[r].CalledRoutines) {
        project.SourceCallers[c].push_back({u, r});
      }
    }
  }
  project.CompiledUsers.assign(project.GlobalClasses.ClassCount(), {});
  for (std::uint32_t b = 0; b < project.Compiled.Routines.size(); ++b) {
    for (const std::string& name : project.Compiled.Routines[b].Globals) {
      const std::optional<std::uint32_t> c = project.GlobalClasses.ClassOf(name);
      if (c) project.CompiledUsers[*c].push_back(b);
    }
  }
  // GlobalNames holds the names of the variable table's rows without routine, in table order.
  std::size_t g = 0;
  for (const VariableItem& variable : listing.VariableTable) {
    if (!variable.Routine.empty()) continue;
    if (g >= listing.GlobalNames.Count()) break;
    const std::string_view name = listing.GlobalNames[g];
    const std::uint32_t c = project.GlobalClasses.ClassOfEntry(g++);
    if (setApart ? setApart(variable) : SetApartByDefault(variable)) {
      project.SetApartGlobals.Add(name);
    } else if (project.GlobalUsers[c].empty() && project.CompiledUsers[c].empty()) {
      project.UnusedGlobals.Add(name);
    }
  }
  CheckCompiledCode(listing, project);
}

}  // namespace

NameClasses::NameClasses(const std::vector<std::string>& names) {
  ofEntry_.reserve(names.size());
  classes_.reserve(names.size());
  for (const std::string& name : names) {
    const auto [it, added] = classes_.try_emplace(name, static_cast<std::uint32_t>(classCount_));
    if (added) ++classCount_;
    ofEntry_.push_back(it->second);
  }
}

std::optional<std::uint32_t> NameClasses::ClassOf(std::string_view name) const {
  const auto it = classes_.find(name);
  if (it == classes_.end()) return std::nullopt;
  return it->second;
}

const std::vector<RoutineRef>& ProjectAnalysis::UsersOfGlobal(std::string_view name) const {
  const std::optional<std::uint32_t> c = GlobalClasses.ClassOf(name);
  return c && *c < GlobalUsers.size() ? GlobalUsers[*c] : kNoRefs;
}

const std::vector<RoutineRef>& ProjectAnalysis::CallersOf(std::string_view name) const {
  const std::optional<std::uint32_t> c = RoutineClasses.ClassOf(name);
  return c && *c < SourceCallers.size() ? SourceCallers[*c] : kNoRefs;
}

std::string ProjectAnalysis::QualifiedName(const RoutineRef& ref) const {
  const UnitAnalysis& unit = Units.at(ref.Unit);
  return UnitBaseNameOf(unit.Unit.Path) + "." + unit.Routines.at(ref.Routine).Name;
}

UnitAnalysis AnalyseProjectUnit(const ListingTables& listing, const StringList& listingLines,
                                const NameLookup& lookup, const NameClasses& globalClasses,
                                const NameClasses& routineClasses, ProjectUnit unit,
                                const std::stop_token& stop, const UnitSourceReader& read,
                                const CompiledSourceLines* compiledLines) {
  UnitAnalysis result;
  result.Unit = std::move(unit);
  if (!result.Unit.ToAnalyse || stop.stop_requested()) return result;
  bool stopped = false;
  // Only the analysis's own failures are the unit's: a program fault is no property of the unit
  // and goes on to the caller.
  const std::optional<std::string> failure = FailureOf([&] {
    UnitState state;
    state.UnitFile = result.Unit.Path;
    // A stop ends the retry's pause at once and leaves the unit unread: a cancel must not wait
    // it out.
    const RetryPause pause = [&stop](int ms) { return PauseUnlessStopped(stop, ms); };
    const std::shared_ptr<const UnitSource> source =
        read ? read(state.UnitFile, pause) : std::make_shared<const UnitSource>(
                                                 ReadUnitSourceAlone(state.UnitFile, pause));
    if (source->Stopped || stop.stop_requested()) {
      stopped = true;
      return;
    }
    TakeUnitSource(*source, state);
    if (compiledLines) result.ChangedSinceBuild = compiledLines->ChangeOf(state.UnitFile, *source);
    // The routines after a NUL are not in the lines: the unit's note says so.
    if (source->Facts.Nul) {
      if (!result.Unit.Note.empty()) result.Unit.Note += "; ";
      result.Unit.Note += NulStopText(state.UnitFile, *source->Facts.Nul);
    }
    LocateUnitRoutines(listing, listingLines, state);
    if (stop.stop_requested()) {
      stopped = true;
      return;
    }
    result.Unit.Kind = state.IsProgramFile ? UnitKind::Program : UnitKind::Unit;
    AnalyseRoutines(listing, state, lookup, globalClasses, routineClasses, result, stop);
  });
  if (failure) {
    result.Unit.Error = *failure;
    result.Routines.clear();
    result.Analysed = false;
  } else if (stopped) {
    result.Analysed = false;
  }
  return result;
}

ProjectAnalysis AnalyseProject(const ListingTables& listing, const StringList& listingLines,
                               std::vector<ProjectUnit> units,
                               const ProjectAnalysisOptions& options,
                               const UnitSourceReader& read) {
  ProjectAnalysis project;
  project.GlobalClasses = NameClasses(listing.GlobalNames.Lines());
  project.RoutineClasses = NameClasses(RoutineNames(listing.RoutineTable));
  project.Units.resize(units.size());

  // The work: the units to analyse, in project order; each worker takes the next one.
  std::vector<std::size_t> work;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].ToAnalyse) {
      work.push_back(i);
    } else {
      project.Units[i].Unit = std::move(units[i]);
    }
  }
  // Checked (or built) once: the workers share it.
  const std::shared_ptr<const NameLookup> lookup = CurrentNameLookup(listing);
  // The lines the build compiled, per unit, read once for every unit's file to be held against.
  const CompiledSourceLines compiledLines(listingLines);

  const std::size_t total = work.size();
  unsigned threads = options.Threads != 0 ? options.Threads : std::thread::hardware_concurrency();
  threads =
      static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(total, 1)));
  if (options.Progress) options.Progress(0, total);
  WorkerPoolOptions pool;
  pool.threads = threads;
  // The compiled code is read while the units are analysed: only the cross-references need it.
  pool.meanwhile = [&] { project.Compiled = ReadCompiledCode(listingLines, listing); };
  pool.progress = options.Progress;
  // The stop is each unit's to honour, not the pool's: a stopped unit ends at once, keeps its
  // entry and still counts as done, so the progress reaches the total as it does without a stop.
  RunWorkerPool(
      total,
      [&](std::size_t k, unsigned) {
        const std::size_t i = work[k];
        project.Units[i] =
            AnalyseProjectUnit(listing, listingLines, *lookup, project.GlobalClasses,
                               project.RoutineClasses, std::move(units[i]), options.Stop, read,
                               &compiledLines);
      },
      pool);

  for (const std::size_t i : work) {
    if (!project.Units[i].Analysed && project.Units[i].Unit.Error.empty()) project.Cancelled = true;
  }
  if (project.Cancelled) return project;
  BuildCrossReferences(listing, project, options.SetApart);
  return project;
}

BuildProjectAnalysis AnalyseProjectOfBuild(const AnalysisModel& build,
                                           const ProjectAnalysisOptions& options) {
  BuildProjectAnalysis result;
  if (!build.ListingRead) {
    result.Error = build.ListingError ? build.ListingError->Message
                                      : MissingListingMessage(build.Paths.ListingFile);
    return result;
  }
  if (build.ProjectFileError) {
    // Without its [FILES] and [SEARCH_PATH] the units found would be a guess.
    result.Error = build.ProjectFileError->Message;
    return result;
  }
  const std::string& projectFile = build.Paths.ProjectFile;
  const ProjectUnitSettings settings = ProjectUnitSettingsOf(build.ProjectSettings);
  // Every unit's file through the build: a unit read for the window or for its "uses" clause is
  // not opened again for its analysis, and its lines are numbered alike everywhere.
  const UnitSourceReader read = [&build](const std::string& path, const RetryPause& pause) {
    return ReadUnitSource(build, path, pause);
  };
  const UnitText uses = [&](const std::string& path) -> std::optional<std::string> {
    const std::shared_ptr<const UnitSource> source =
        read(path, [&options](int ms) { return PauseUnlessStopped(options.Stop, ms); });
    if (source->Error || source->Stopped) return std::nullopt;
    std::string text;
    for (std::string_view line : source->Lines) text.append(line).push_back('\n');
    return text;
  };
  std::vector<ProjectUnit> units =
      FindProjectUnits(projectFile, settings.Files, build.Listing.ModuleList, settings.SearchPaths,
                       options.Stop, uses);
  if (options.Stop.stop_requested()) {
    // The search for the units stopped part way: what it found is no whole project.
    result.Analysis.Cancelled = true;
    return result;
  }
  result.Analysis =
      AnalyseProject(build.Listing, build.ListingLines, std::move(units), options, read);
  return result;
}

}  // namespace vantrel
