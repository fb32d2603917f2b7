#include "project/report_calls_content.h"

#include <algorithm>
#include <exception>
#include <map>

#include "listing/analyse_listing.h"
#include "support/integer_parse.h"

namespace vantrel {

namespace {

// The listing's tables read again after a failed reload, with the reason when that failed too.
struct ListingReadAgain {
  StringList lines;
  ListingTables tables;
  std::optional<std::string> error;
};

ListingReadAgain ReadListingAgain(const AnalysisModel& reloaded) {
  ListingReadAgain listing;
  try {
    listing.lines.LoadFromFile(reloaded.Paths.ListingFile);
    AnalyseListing(listing.lines, reloaded.HideList, listing.tables);
  } catch (const std::exception& e) {
    listing.error = e.what();
  }
  return listing;
}

// The listing's lines and tables for a section after a failed reload: the reload's own when it
// got to the listing (a damaged listing is opened once per run), else read again into again.
struct ListingAfterFailure {
  const StringList* lines = nullptr;
  const ListingTables* tables = nullptr;
  std::optional<std::string> error;
};

ListingAfterFailure ListingOf(const SectionInputs& inputs, ListingReadAgain& again) {
  if (inputs.listingRead || inputs.listingFailure) {
    return {&inputs.model->ListingLines, &inputs.model->Listing, inputs.listingFailure};
  }
  again = ReadListingAgain(*inputs.model);
  return {&again.lines, &again.tables, again.error};
}

}  // namespace

CallsSection BuildCallsSection(const SectionInputs& inputs) {
  CallsSection calls;
  const AnalysisModel& model = *inputs.model;
  calls.deviceName = inputs.deviceName;
  calls.unitRoutines = model.Unit.UnitRoutines;
  calls.deviceTableWarnings = inputs.deviceWarnings;
  calls.stack = inputs.device.Stack;
  const bool countBytes = calls.stack.Kind == StackKind::Software;
  // Without a caller table the compiled code alone gives the calls and the roots.
  std::optional<std::string> noTable;
  // After a failed reload the listing may be read again; its tables live as long as the section
  // is built.
  ListingReadAgain again;
  const std::vector<VariableItem>* variables = &model.Listing.VariableTable;
  if (inputs.reloadCompleted) {
    if (model.CallerTableMissing ||
        (inputs.emptyCallerTableIsNone && model.CallerTableLines.Empty())) {
      noTable.emplace();
    }
    const StringList* table = noTable ? nullptr : &model.CallerTableLines;
    calls.graph = inputs.code != nullptr
                      ? BuildProgramCallGraph(table, *inputs.code, model.Listing, countBytes,
                                              inputs.interruptEntries)
                      : BuildProgramCallGraph(table, model.ListingLines, model.Listing, countBytes,
                                              inputs.interruptEntries);
  } else {
    StringList lines;
    try {
      lines.LoadFromFile(model.Paths.CallerTableFile);
    } catch (const std::exception& e) {
      noTable = e.what();
    }
    const ListingAfterFailure listing = ListingOf(inputs, again);
    // Neither source of calls can be read: the listing's failure is the one the user can mend
    // (a caller table may be missing for good).
    if (noTable && listing.error) {
      calls.error = listing.error;
      return calls;
    }
    calls.graph = BuildProgramCallGraph(noTable ? nullptr : &lines, *listing.lines,
                                        *listing.tables, countBytes, inputs.interruptEntries);
    variables = &listing.tables->VariableTable;
    if (listing.error && !calls.graph.Error) {
      calls.graph.Warnings.insert(
          calls.graph.Warnings.begin(),
          "the listing could not be read whole, so its code and modules may be missing: " +
              *listing.error);
    }
  }
  calls.hasCallerTable = !noTable;
  if (noTable && !calls.graph.Error) {
    calls.graph.Warnings.insert(
        calls.graph.Warnings.begin(),
        "no caller table, the calls come from the compiled code only" +
            (noTable->empty() ? std::string() : ": " + *noTable));
  }
  if (calls.graph.Error) {
    calls.error = calls.graph.Error;
    return calls;
  }
  calls.worst = ComputeWorstCase(calls.graph);
  if (countBytes) calls.room = StackRoom(SummariseRam(*variables, inputs.device));
  // Without a root there is nothing to hold against the stack.
  if (calls.worst.HasRoots) calls.verdict = JudgeStack(calls.worst, calls.stack);
  return calls;
}

MemorySection BuildMemorySection(const SectionInputs& inputs) {
  MemorySection memory;
  const ListingTables* tables = &inputs.model->Listing;
  ListingReadAgain again;
  if (!inputs.reloadCompleted) {
    const ListingAfterFailure listing = ListingOf(inputs, again);
    memory.error = listing.error;
    tables = listing.tables;
  }
  // After a failure the tables hold what the analysis had reached.
  memory.device = inputs.device;
  memory.ram = SummariseRam(tables->VariableTable, inputs.device);
  memory.rom = SummariseRom(tables->RoutineTable, inputs.device);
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
                       " B of data RAM the variables leave free");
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
