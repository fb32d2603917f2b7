#include "content/report_content.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "reading/command_line.h"
#include "reading/device_table.h"
#include "reading/read_build.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "support/errors.h"
#include "support/text_file.h"
#include "support/worker_pool.h"

namespace vantrel {

namespace {

// The report waits out the unit source's retry pause as the window's worker does.
void SleepFor(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

ProjectPaths PathsFromArguments(const std::vector<std::string>& files, bool project) {
  // With --project or --summary, one argument without a comma is the project file alone.
  const bool projectAlone = project && files.size() == 1 && files[0].find(',') == std::string::npos;
  if (files.size() == 2 || projectAlone) {
    return PathsOf(files[0], projectAlone ? std::string() : files[1]);
  }
  // One argument "PROJECT,UNIT", read as the program reads its own command line.
  const char* argv[] = {"vantrel-report", files[0].c_str()};
  return DerivePaths(CommandLineFromArgs(2, argv));
}

// The users of a global, read from the routines' results when every routine of the unit was
// analysed without failure: the search analyses each routine again, in the same order, with the
// same tables and lookup, so it would find the same lists; with several globals the unit would be
// analysed once more for each. False when the search has to run (a routine failed, or the
// routines and their starts differ in number), so that its failure and partial result are
// reported as they are.
bool UsersFromRoutineResults(const std::vector<RoutineReport>& routines, std::size_t starts,
                             const std::string& global, StringList& users) {
  if (routines.size() != starts) return false;
  for (const RoutineReport& routine : routines) {
    if (routine.error) return false;
  }
  for (const RoutineReport& routine : routines) {
    if (routine.usedGlobals.IndexOf(global) >= 0 && users.IndexOf(routine.name) < 0) {
      users.Add(routine.name);
    }
  }
  return true;
}

// Routine k of the unit analysed into results (the caller's scratch lists), with the lists and
// the failure as the analysis left them.
RoutineReport AnalysedRoutine(const AnalysisModel& model, std::size_t k, RoutineResults& results,
                              const std::shared_ptr<const NameLookup>& lookup,
                              const std::optional<std::string>& lookupError) {
  const UnitState& unit = model.Unit;
  RoutineReport routine;
  routine.name = unit.UnitRoutines[k];
  routine.start = unit.UnitRoutineStarts.at(k);
  routine.line = HeadingLineInFile(unit, k);
  // A failure to build the lookup is each analysis's failure, as it would be if each took it.
  routine.error = lookup ? FailureOf([&] {
    AnalyseRoutine(model.Listing, unit, routine.start, routine.name, results, *lookup);
  })
                         : lookupError;
  routine.parameters = results.Parameters;
  routine.localVariables = results.LocalVariables;
  routine.eliminatedLocals = results.EliminatedLocals;
  routine.localHomes = results.LocalHomes;
  routine.compilerCells = results.CompilerCells;
  routine.usedGlobals = results.UsedGlobals;
  routine.calledRoutines = results.CalledRoutines;
  routine.usedIdentifiers = results.UsedIdentifiers;
  return routine;
}

// Every routine of the unit analysed, in unit order. The analyses only read the tables, the unit
// and the lookup, and each starts by emptying its lists, so they run side by side on the
// machine's cores, each worker with lists of its own.
void AnalyseAllRoutines(Report& report, const std::shared_ptr<const NameLookup>& lookup,
                        const std::optional<std::string>& lookupError) {
  const AnalysisModel& model = *report.build;
  const std::size_t count = model.Unit.UnitRoutines.Count();
  // Routines a worker takes at a time: few enough to share the work out evenly, enough that
  // taking them costs nothing beside analysing them.
  constexpr std::size_t kBatch = 16;
  const std::size_t batches = (count + kBatch - 1) / kBatch;
  const unsigned threads = static_cast<unsigned>(
      std::min<std::size_t>({std::max(std::thread::hardware_concurrency(), 1u), 8, batches}));
  // Without a lookup no analysis runs, and each routine reports empty lists.
  if (threads <= 1 || !lookup) {
    RoutineResults results;
    for (std::size_t k = 0; k < count; ++k) {
      report.routines.push_back(AnalysedRoutine(model, k, results, lookup, lookupError));
    }
    return;
  }

  report.routines.resize(count);
  // The caller is one of the workers; faults of the program (not failures of the input, which
  // each routine reports) stop the workers and reach the caller as they would from the plain
  // loop.
  std::vector<RoutineResults> scratch(threads);
  WorkerPoolOptions pool;
  pool.threads = threads - 1;
  pool.batch = kBatch;
  pool.callerTakesItems = true;
  RunWorkerPool(
      count,
      [&](std::size_t k, unsigned worker) {
        report.routines[k] = AnalysedRoutine(model, k, scratch[worker], lookup, lookupError);
      },
      pool);
}

void RunAnalyses(Report& report, const ReportRequest& options) {
  const AnalysisModel& model = *report.build;
  const UnitState& unit = model.Unit;
  RoutineResults results;
  // The tables do not change while the report runs, so their name lookup is taken once here:
  // checking it per routine would compare every table name with its saved copy each time.
  std::shared_ptr<const NameLookup> lookup;
  const std::optional<std::string> lookupError =
      FailureOf([&] { lookup = CurrentNameLookup(model.Listing); });
  const auto analyse = [&](auto&& action) { return lookup ? FailureOf(action) : lookupError; };
  AnalyseAllRoutines(report, lookup, lookupError);
  for (const std::string& global : options.globals) {
    GlobalReport entry;
    entry.name = global;
    entry.isGlobal = lookup && lookup->IsGlobal(global);
    const VariableItem* alias = entry.isGlobal ? nullptr : FindAlias(model.Listing, global);
    entry.isAlias = alias != nullptr;
    if (alias != nullptr) entry.aliasAddress = alias->Address;
    // Without a lookup the search fails at once, even for a unit without routines. An alias's
    // users are found by the search itself: no routine's used globals hold it.
    if (!lookup || entry.isAlias ||
        !UsersFromRoutineResults(report.routines, unit.UnitRoutineStarts.size(), global,
                                 entry.users)) {
      entry.error = analyse([&] {
        FindRoutinesUsingGlobal(model.Listing, unit, global, entry.users, results, {}, *lookup);
      });
    }
    if (!entry.isGlobal && !entry.isAlias &&
        std::find(report.unknownGlobals.begin(), report.unknownGlobals.end(), entry.name) ==
            report.unknownGlobals.end()) {
      report.unknownGlobals.push_back(entry.name);
    }
    report.globals.push_back(std::move(entry));
  }
}

}  // namespace

Report BuildReport(const ReportRequest& options, ProjectProgress* progress) {
  Report report;
  const ProjectPaths paths = PathsFromArguments(options.files, options.project || options.summary);
  // Without the project file and its listing there is nothing to read, and the listing's absence
  // would point the wrong way. A listing is enough to report on (the project file then gives no
  // device); a project file that is there but cannot be read is that part's failure.
  const bool projectExists = FileExists(paths.ProjectFile) || FileExists(paths.ListingFile);
  // --project with the project file alone: the listing is read as the reload reads it, with no
  // unit to analyse.
  const bool projectOnly = (options.project || options.summary) && paths.UnitFile.empty();
  ReloadOutcome outcome;
  if (!projectExists) {
    auto nothing = std::make_shared<AnalysisModel>();
    nothing->Paths = paths;
    ReadProjectFilePart(*nothing);
    report.build = std::move(nothing);
    // A folder or FIFO in the project file's place is there, but no project file.
    report.error =
        NotAFileMessage(paths.ProjectFile).value_or(ProjectFileNotFoundMessage(paths.ProjectFile));
  } else {
    BuildRequest request;
    request.Paths = paths;
    request.HideFile = options.hideFile;
    request.WithUnit = !projectOnly;
    request.Devices = ReadDeviceTableOfRun(options.deviceFile);
    ReloadOptions reloadOptions;
    reloadOptions.Wait = SleepFor;
    BuildRead read = ReadBuild(request, reloadOptions);
    report.build = std::move(read.Build);
    outcome = std::move(read.Outcome);
    report.messages = outcome.Messages;
    if (outcome.Error) {
      report.error = outcome.Error->Message;
      report.errorLocation = outcome.Error->Location;
    }
  }
  const AnalysisModel& build = *report.build;
  report.deviceName = build.DeviceName;
  // Without the listing there is no compiled code to take the calls from either.
  if (build.CallerTableMissing && !build.ListingMissing) {
    report.messages.push_back(kNoCallerTableNote);
  }
  report.reloadCompleted = projectExists && outcome.Completed();
  if (report.reloadCompleted && !projectOnly) {
    if (auto warning = UnitModuleWarning(build.Paths.UnitFile, build.Listing.ModuleList)) {
      report.warnings.push_back(std::move(*warning));
    }
    // The unit as read against the lines the build compiled: an edit since the build moves
    // every heading and line the report gives, while the figures stay the build's.
    if (const std::shared_ptr<const UnitSource> source =
            build.Sources->Find(AbsolutePath(build.Paths.UnitFile))) {
      report.unitChanged = CompiledSourceLines(build.ListingLines, build.Paths.UnitFile)
                               .ChangeOf(build.Paths.UnitFile, *source);
      if (report.unitChanged) {
        report.warnings.push_back(SourceChangeText(build.Paths.UnitFile, *report.unitChanged));
      }
    }
  }
  if (report.reloadCompleted && !options.summary) RunAnalyses(report, options);
  SectionInputs inputs;
  inputs.build = &build;
  inputs.deviceName = report.deviceName;
  inputs.device = build.Device;
  inputs.deviceWarnings = build.DeviceWarnings;
  // How the files were read, where that loses figures: said with the warnings, and a reason
  // for --check to fail, since the figures hold only what was read.
  const std::vector<std::string>& readingNotes = build.ReadingNotes;
  report.warnings.insert(report.warnings.end(), readingNotes.begin(), readingNotes.end());
  if (!projectExists) return report;
  if (options.project && !build.ListingMissing) {
    report.project = BuildProjectSection(build, options.globals, progress);
  }
  // The code part, read once for the calls and the cross-check: the project's when it was
  // analysed, else read here when either needs it.
  const bool projectCode = report.reloadCompleted && report.project && !report.project->error &&
                           !report.project->analysis.Cancelled;
  const bool callsWanted = options.calls || options.check || options.summary;
  const bool compiledWanted = options.compiled || options.project;
  std::optional<CompiledCode> code;
  if (projectCode) {
    inputs.code = &report.project->analysis.Compiled;
  } else if (report.reloadCompleted && (callsWanted || compiledWanted)) {
    code = ReadCompiledCode(build.ListingLines, build.Listing);
    inputs.code = &*code;
  }
  // The units' declared interrupt entries are roots of a graph without a caller table.
  if (report.project) {
    for (const UnitAnalysis& unit : report.project->analysis.Units) {
      for (const ProjectRoutine& routine : unit.Routines) {
        if (routine.InterruptEntry) inputs.interruptEntries.push_back(routine.Name);
      }
    }
  }
  // The memory first: the calls take the stack's room in RAM from its summary.
  if (options.memory || options.summary) {
    report.memory = BuildMemorySection(inputs);
    inputs.ram = &report.memory->ram;
  }
  if (callsWanted) report.calls = BuildCallsSection(inputs);
  if (options.check) {
    report.checkFailures = StackCheckFailures(*report.calls);
    report.checkFailures->insert(report.checkFailures->end(), readingNotes.begin(),
                                 readingNotes.end());
    // Figures of a build whose source has moved on are no verdict on the source.
    if (report.unitChanged) {
      report.checkFailures->push_back(
          SourceChangeText(build.Paths.UnitFile, *report.unitChanged));
    }
    if (report.project) {
      for (const UnitAnalysis& unit : report.project->analysis.Units) {
        // The unit shown is said once, above.
        if (unit.ChangedSinceBuild &&
            AbsolutePath(unit.Unit.Path) != AbsolutePath(build.Paths.UnitFile)) {
          report.checkFailures->push_back(
              SourceChangeText(unit.Unit.Path, *unit.ChangedSinceBuild));
        }
      }
    }
  }
  // The project holds every unit's routines against the code; without it, the unit's own.
  if (report.project && !report.project->error && !report.project->analysis.Cancelled) {
    report.compiled = CompiledSectionOfProject(report.project->analysis);
  } else if (compiledWanted && report.reloadCompleted) {
    report.compiled = CompiledSectionOfUnit(build, *inputs.code, report.routines);
  }
  return report;
}

}  // namespace vantrel
