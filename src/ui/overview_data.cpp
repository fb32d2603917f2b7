/*
 * Gathers the figures of a loaded build into one OverviewData, condenses them into the status line
 * with its warning flag, and runs the project analysis for a build. Both ways of gathering share
 * one routine and differ in where the device's facts come from. The memory section has to be built
 * before the calls section, which reads the RAM summary. The status line is then made from the
 * gathered data alone, without going back to the build.
 */
#include "ui/overview_data.h"

#include <utility>

#include "analysis/source_change.h"
#include "content/calls_section.h"
#include "reading/project_units.h"
#include "reading/read_build.h"
#include "support/display_text.h"
#include "support/folders.h"
#include "support/text_file.h"

namespace vantrel::ui {

namespace {

// WorstCaseText in overview_models.cpp cuts the status line at this same string, so the two have
// to stay alike.
constexpr const char* kDot = " \u00b7 ";

std::string StackTerms(const OverviewData& data);

// The worst case, or why there is none.
std::string StackPart(const OverviewData& data) {
  if (data.CallsError) return "caller table unreadable";
  const CallGraph& graph = data.Graph;
  // Depth is counted from a root, so without one there is no figure; the text tells a table that
  // gave no root from a table that was not there.
  if (!data.Worst.HasRoots)
    return data.HasCallerTable ? "stack unknown: no root" : kNoCallerTableNote;
  if (graph.RootsFrom == RootSource::Code) {
    return StackTerms(data) + " (" +
           (data.HasCallerTable ? "empty caller table: calls from the "
                                  "compiled code only"
                                : kNoCallerTableNote) +
           ")";
  }
  return StackTerms(data);
}

std::string StackTerms(const OverviewData& data) {
  const CallGraph& graph = data.Graph;
  // A worst case known in bytes takes precedence over one in levels, and its text is made against
  // the room left in RAM.
  if (data.Worst.Bytes) return ToDisplayUtf8(StackBytesText(graph, data.Room));
  if (!data.Worst.Levels) {
    std::string cycle;
    if (!graph.Cycles.empty()) {
      // The first routine is added again at the end to show the round closed: a cycle of A and B
      // is passed on as A, B, A. Only the first cycle is named, and the copy leaves the graph as
      // it was.
      std::vector<std::uint32_t> round = graph.Cycles.front();
      round.push_back(round.front());
      cycle = " (" + ToDisplayUtf8(JoinPath(graph, round)) + ")";
    }
    return "stack: recursion" + cycle + ", depth unbounded";
  }
  // main's depth, then each interrupt's depth and the return address the interrupt itself
  // takes: the terms the worst case adds up.
  std::string terms;
  for (const CallRoot& root : graph.Roots) {
    if (!terms.empty()) terms += " + ";
    terms += ToDisplayUtf8(graph.Routines[root.Routine].Name) + " " + std::to_string(root.Depth);
    if (!root.IsMain) terms += " + 1";
  }
  // The total comes from Worst and is not added up here, so the printed terms must follow the same
  // rule as the code that worked it out: main 5, then an interrupt's 2 + 1, gives 8.
  std::string text = "stack " + terms + " = " + std::to_string(*data.Worst.Levels);
  switch (data.Stack.Kind) {
    case StackKind::Hardware:
      text += " of " + std::to_string(data.Stack.Levels) + " levels";
      // A verdict that could not be reached counts as not exceeding, and the line then ends after
      // the device's levels.
      if (data.Verdict.Exceeds.value_or(false))
        text += ": " + std::to_string(data.Verdict.ExceedsBy) + " too many";
      return text;
    case StackKind::Software:
      return text + " levels (software stack)";
    case StackKind::Unknown:
      break;
  }
  return text + " levels (unknown device: depth only)";
}

}  // namespace

// The qualification is needed: an unqualified call would find this function itself and recurse
// without end.
std::string WithThousands(std::uint64_t value) { return vantrel::WithThousands(value); }

namespace {

OverviewData GatherOverviewOf(const AnalysisModel& model, const DeviceInfo& device,
                              const std::string& deviceName) {
  // The report's own sections of a completed reload: the window shows the same figures.
  SectionInputs inputs;
  inputs.build = &model;
  inputs.deviceName = deviceName;
  inputs.device = device;
  // Without a caller table the compiled code alone gives the calls.
  inputs.emptyCallerTableIsNone = true;
  // The memory first: the calls take the stack's room in RAM from its summary.
  MemorySection memory = BuildMemorySection(inputs);
  // The calls section reads memory.ram through this pointer, so the summary may be moved into data
  // only after BuildCallsSection has returned.
  inputs.ram = &memory.ram;
  CallsSection calls = BuildCallsSection(inputs);
  OverviewData data;
  data.Loaded = true;
  data.ReadingNotes = model.ReadingNotes;
  data.DeviceName = deviceName;
  data.Device = std::move(memory.device);
  data.Stack = calls.stack;
  data.HasCallerTable = calls.hasCallerTable;
  data.CallsError = std::move(calls.error);
  data.Graph = std::move(calls.graph);
  data.Worst = calls.worst;
  data.Verdict = calls.verdict;
  data.Room = calls.room;
  data.Ram = std::move(memory.ram);
  data.Rom = std::move(memory.rom);
  return data;
}

}  // namespace

// The device is looked up afresh in the table given, so the model's own Device is not used, and
// UnitChanged stays empty as no source is compared here.
OverviewData GatherOverview(const AnalysisModel& model, const DeviceTable& devices,
                            const std::string& deviceName) {
  return GatherOverviewOf(model, LookUpDevice(devices, deviceName), deviceName);
}

OverviewData GatherOverview(const AnalysisModel& model) {
  OverviewData data = GatherOverviewOf(model, model.Device, model.DeviceName);
  // The unit as this build read it, against the lines the build compiled.
  if (const std::shared_ptr<const UnitSource> source =
          model.Sources->Find(AbsolutePath(model.Paths.UnitFile))) {
    if (const std::optional<SourceChange> change =
            CompiledSourceLines(model.ListingLines, model.Paths.UnitFile).ChangeOf(model.Paths.UnitFile, *source)) {
      data.UnitChanged = std::string(FileNameOf(model.Paths.UnitFile)) +
                         " changed since the build: " + WithThousands(change->Lines) + " of " +
                         WithThousands(change->Compared) + " compiled lines differ, from line " +
                         WithThousands(change->FirstLine);
    }
  }
  return data;
}

StatusSummary SummaryOf(const OverviewData& data) {
  StatusSummary summary;
  for (const std::string& note : data.ReadingNotes) {
    if (!summary.Text.empty()) summary.Text += kDot;
    summary.Text += ToDisplayUtf8(note);
  }
  summary.Warning = !data.ReadingNotes.empty();
  // Before a completed reload the figures are only defaults, so the line holds the reading notes
  // or nothing.
  if (!data.Loaded) return summary;
  if (!summary.Text.empty()) summary.Text += kDot;
  if (data.UnitChanged) summary.Text += *data.UnitChanged + kDot;
  summary.Text += DataRamText(data.Ram) + kDot + RomText(data.Rom) + kDot + StackPart(data);
  const bool recursion = !data.CallsError && data.Worst.HasRoots && !data.Worst.Levels;
  // Filling the room exactly is no warning: with 200 bytes of room, 200 passes and 201 warns. If
  // either figure is unknown, this test stays false.
  const bool beyondRoom = data.Worst.Bytes && data.Room && *data.Worst.Bytes > *data.Room;
  summary.Warning = summary.Warning || recursion || beyondRoom ||
                    data.Verdict.Exceeds.value_or(false) || data.UnitChanged.has_value();
  return summary;
}

ProjectOutcome AnalyseModelProject(const AnalysisModel& build,
                                   const ProjectAnalysisOptions& options) {
  BuildProjectAnalysis run = AnalyseProjectOfBuild(build, options);
  ProjectOutcome outcome;
  outcome.ShownUnit = build.Paths.UnitFile;
  outcome.Error = std::move(run.Error);
  // A failed run carries just the shown unit and the reason; names and analysis stay empty.
  if (outcome.Error) return outcome;
  // BuildGlobalsModel looks up the class of entry i by its position in this list, so the table's
  // order must be kept.
  outcome.GlobalNames = build.Listing.GlobalNames.Lines();
  outcome.Analysis = std::move(run.Analysis);
  return outcome;
}

}  // namespace vantrel::ui
