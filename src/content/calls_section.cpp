#include "content/calls_section.h"

#include <algorithm>
#include <map>

#include "support/integer_parse.h"

namespace vantrel {

namespace {

// Why the build's listing gave no tables read whole; nothing when it did, or when it was not
// read at all (its tables are then empty, with nothing to say why).
std::optional<std::string> ListingFailureOf(const AnalysisModel& build) {
  if (build.ListingRead || !build.ListingError) return std::nullopt;
  return build.ListingError->Message;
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
    calls.roomFigure = JudgeStackRoom(
        ReadStartupStack(build.ListingLines, build.Listing),
        inputs.ram != nullptr ? *inputs.ram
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
  std::vector<std::string> failures;
  if (calls.error) {
    failures.push_back("the stack cannot be checked without a call graph: " + *calls.error);
    return failures;
  }
  const CallGraph& graph = calls.graph;
  if (!calls.worst.HasRoots) {
    failures.push_back("the stack cannot be checked: the call graph has no root");
    return failures;
  }
  if (!graph.Cycles.empty()) {
    const std::vector<std::uint32_t>& cycle = graph.Cycles.front();
    std::string text = "recursion makes the stack depth unbounded: " + JoinPath(graph, cycle) +
                       " > " + graph.Routines[cycle.front()].Name;
    if (graph.Cycles.size() > 1) {
      text += " (and " + Plural(graph.Cycles.size() - 1, "other cycle", "other cycles") + ")";
    }
    failures.push_back(std::move(text));
  }
  if (calls.worst.Bytes && calls.room && *calls.worst.Bytes > *calls.room) {
    failures.push_back("the stack in RAM needs " + WithThousands(*calls.worst.Bytes) +
                       " B at worst, more than the " + WithThousands(*calls.room) +
                       (calls.roomFigure.Source == RoomSource::StartupCode
                            ? " B between the start-up code's stack pointer and its limit"
                            : " B of data RAM the variables leave free"));
  }
  if (calls.worst.Levels && calls.verdict.Exceeds.value_or(false)) {
    failures.push_back("the worst case of " + Plural(*calls.worst.Levels, "level", "levels") +
                       " exceeds the hardware stack of " +
                       Plural(calls.stack.Levels, "level", "levels") + " by " +
                       std::to_string(calls.verdict.ExceedsBy));
  }
  return failures;
}

}  // namespace vantrel
