#include "content/calls_section.h"

#include <algorithm>
#include <map>

#include "support/folders.h"
#include "support/integer_parse.h"
#include "support/text_file.h"

namespace vantrel {

namespace {

// Why the build's listing gave no tables read whole; nothing when it did, or when it was not
// read at all (its tables are then empty, with nothing to say why).
// The listing's failure with its place, "'zz' is not a valid integer value (Blinker.lst, line
// 21)": the sections that cannot be worked out say which line of which file to mend.
std::optional<std::string> ListingFailureOf(const AnalysisModel& build) {
  if (build.ListingRead || !build.ListingError) return std::nullopt;
  const Failure& failure = *build.ListingError;
  if (!failure.Location) return failure.Message;
  return failure.Message + " (" + LocationText(*failure.Location) + ")";
}

}  // namespace

CallsSection BuildCallsSection(const SectionInputs& inputs) {
  CallsSection calls;
  const AnalysisModel& build = *inputs.build;
  calls.deviceName = inputs.deviceName;
  calls.unitRoutines = build.Unit.UnitRoutines;
  calls.deviceTableWarnings = inputs.deviceWarnings;
  calls.stack = inputs.device.Stack;
  const bool countBytes = calls.stack.Kind == StackKind::Software;
  // Without a caller table the compiled code alone gives the calls and the roots.
  std::optional<std::string> noTable;
  if (build.CallerTableMissing) {
    noTable = build.CallerTableUnread.value_or(std::string());
  } else if (inputs.emptyCallerTableIsNone && build.CallerTableLines.Empty()) {
    noTable.emplace();
  }
  const std::optional<std::string> listingFailure = ListingFailureOf(build);
  // Neither source of calls can be read: the listing's failure is the one the user can mend
  // (a caller table may be missing for good).
  if (noTable && listingFailure) {
    calls.error = listingFailure;
    return calls;
  }
  const StringList* table = noTable ? nullptr : &build.CallerTableLines;
  calls.graph = inputs.code != nullptr
                    ? BuildProgramCallGraph(table, *inputs.code, build.Listing, countBytes,
                                            inputs.interruptEntries)
                    : BuildProgramCallGraph(table, build.ListingLines, build.Listing, countBytes,
                                            inputs.interruptEntries);
  if (listingFailure && !calls.graph.Error) {
    calls.graph.Warnings.insert(
        calls.graph.Warnings.begin(),
        "the listing could not be read whole, so its code and modules may be missing: " +
            *listingFailure);
  }
  // The table's lines end at a NUL byte: the roots and calls after it are not in the graph.
  if (!noTable && build.CallerTableFacts.Nul && !calls.graph.Error) {
    calls.graph.Warnings.insert(
        calls.graph.Warnings.begin(),
        NulStopText(FileNameOf(build.Paths.CallerTableFile), *build.CallerTableFacts.Nul));
  }
  calls.hasCallerTable = !noTable;
  if (noTable && !calls.graph.Error) {
    calls.graph.Warnings.insert(calls.graph.Warnings.begin(),
                                "no caller table, the calls come from the compiled code only" +
                                    (noTable->empty() ? std::string() : ": " + *noTable));
  }
  if (calls.graph.Error) {
    calls.error = calls.graph.Error;
    return calls;
  }
  calls.worst = ComputeWorstCase(calls.graph);
  if (countBytes) {
    calls.roomFigure = JudgeStackRoom(ReadStartupStack(build.ListingLines, build.Listing),
                                      inputs.ram != nullptr
                                          ? *inputs.ram
                                          : SummariseRam(build.Listing.VariableTable, inputs.device,
                                                         build.Listing.ConstantTable));
    calls.room = calls.roomFigure.Bytes;
  }
  // Without a root there is nothing to hold against the stack.
  if (calls.worst.HasRoots) calls.verdict = JudgeStack(calls.worst, calls.stack);
  return calls;
}

MemorySection BuildMemorySection(const SectionInputs& inputs) {
  MemorySection memory;
  const AnalysisModel& build = *inputs.build;
  // After a failure the tables hold what the analysis had reached.
  memory.error = ListingFailureOf(build);
  const ListingTables& tables = build.Listing;
  memory.device = inputs.device;
  memory.ram = SummariseRam(tables.VariableTable, inputs.device, tables.ConstantTable);
  memory.rom = SummariseRom(tables.RoutineTable, inputs.device);
  std::map<std::string, std::uint64_t> bytes;
  for (const ModuleRam& m : memory.ram.ByModule) bytes[m.Module] += m.Bytes;
  for (const RoutineRam& r : memory.ram.ByRoutine) bytes[r.Module] += r.Bytes;
  memory.dataRamOfModules.assign(bytes.begin(), bytes.end());
  std::stable_sort(memory.dataRamOfModules.begin(), memory.dataRamOfModules.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return memory;
}

std::vector<std::string> StackCheckFailures(const CallsSection& calls) {
  if (calls.error) {
    StackCheckFacts facts;
    facts.NoGraph = calls.error;
    return StackCheckReasons(facts);
  }
  StackCheckFacts facts = CheckFactsOf(calls.graph, calls.worst, calls.stack, calls.room);
  facts.RoomFromStartup = calls.roomFigure.Source == RoomSource::StartupCode;
  return StackCheckReasons(facts);
}

}  // namespace vantrel
