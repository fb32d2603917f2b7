#pragma once
// What the status line and the overview show of the last reload: the call graph against the
// device's return stack, and where the RAM and the ROM go.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/call_graph.h"
#include "analysis/device_stack.h"
#include "analysis/memory_summary.h"
#include "analysis/project_analysis.h"
#include "model/analysis_model.h"

namespace vantrel::ui {

struct OverviewData {
  bool Loaded = false;  // a reload has completed
  bool HasCallerTable = false;
  std::optional<std::string> CallsError;  // the caller table could not be read as a tree
  CallGraph Graph;
  WorstCase Worst;
  std::string DeviceName;
  DeviceInfo Device;  // what the device table gives the device
  DeviceStack Stack;  // Device's stack
  StackVerdict Verdict;
  std::optional<std::uint64_t> Room;  // a stack in RAM: the data RAM the variables leave
  RamSummary Ram;
  RomSummary Rom;
  // The unit shown differs from what the build compiled: said first on the status line.
  std::optional<std::string> UnitChanged;
  // How the files were read where that loses figures (a NUL that ended a file, a folder or FIFO
  // in a file's place): the build's, the device table's among them. Shown even without figures.
  std::vector<std::string> ReadingNotes;
};

// From a build, with the device the build looked up in the run's device table.
OverviewData GatherOverview(const AnalysisModel& model);
// The same for a device named here, its facts from the table given.
OverviewData GatherOverview(const AnalysisModel& model, const DeviceTable& devices,
                            const std::string& deviceName);

struct StatusSummary {
  std::string Text;  // UTF-8
  bool Warning = false;
};

// One line: data RAM, ROM and the worst case of the return stack, e.g. "data RAM 380 of
// 1,536 B (25%) · ROM 3,104 B of 32,768 (9%) · stack main 5 + interrupt 2 + 1 = 8 of 31 levels".
// Reading notes come first, each a fact of its own, and make the line a warning: the figures
// after them hold only what was read.
StatusSummary SummaryOf(const OverviewData& data);

// What one run of the project analysis found.
struct ProjectOutcome {
  ProjectAnalysis Analysis;
  std::vector<std::string> GlobalNames;  // the listing's, in table order
  std::optional<std::string> Error;      // the listing could not be read or the run failed
  std::string ShownUnit;                 // the unit file the main window shows
};

// The work of a run; it runs on the worker thread and must only read what the window leaves
// alone until the run is stopped and joined.
using ProjectJob = std::function<ProjectOutcome(const ProjectAnalysisOptions& options)>;

// The project of a build against its listing tables, whatever became of its unit; without a
// listing read whole the outcome carries why.
ProjectOutcome AnalyseModelProject(const AnalysisModel& build,
                                   const ProjectAnalysisOptions& options);

}  // namespace vantrel::ui
