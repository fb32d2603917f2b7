#pragma once
// The report's call graph (--calls) and memory (--memory) sections as values: built from what
// the reload read, or from what could still be read when it failed. The report draws them; the
// window's overview shows the same figures.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/call_graph.h"
#include "analysis/device_stack.h"
#include "analysis/memory_summary.h"
#include "model/analysis_model.h"
#include "reading/device_table.h"
#include "support/string_list.h"

namespace vantrel {

struct CallsSection {
  std::optional<std::string> error;  // why there is no call graph
  bool hasCallerTable = false;       // a caller table was there to read
  CallGraph graph;
  WorstCase worst;
  std::string deviceName;
  DeviceStack stack;
  StackVerdict verdict;
  // A stack in RAM: the bytes it has (roomFigure.Bytes): from the start-up code's stack
  // pointer to its limit where the code sets both, else the device's data RAM less the
  // variables' (nothing when neither tells).
  std::optional<std::uint64_t> room;
  StackRoomFigure roomFigure;
  std::vector<std::string> deviceTableWarnings;
  StringList unitRoutines;
};

struct MemorySection {
  std::optional<std::string> error;  // why the listing's tables could not be read
  DeviceInfo device;
  RamSummary ram;
  RomSummary rom;
  // Each module's data RAM, its routines' variables with its own, largest first (ties in the
  // modules' name order).
  std::vector<std::pair<std::string, std::uint64_t>> dataRamOfModules;
};

// What the call graph and the memory summary read: the build's parts, each as it was read (a
// missing caller table still leaves the memory summary, a damaged listing still leaves the call
// graph), and the device.
struct SectionInputs {
  const AnalysisModel* build = nullptr;
  std::string deviceName;
  DeviceInfo device;                        // from the device table
  std::vector<std::string> deviceWarnings;  // the table's malformed entries
  // With --project: the routines the units declare with "iv" (roots without a caller table).
  std::vector<std::string> interruptEntries;
  // The build's code part, when it was read already for another section.
  const CompiledCode* code = nullptr;
  // The memory section's RAM, when it was built first: the stack's room in RAM is taken from it.
  const RamSummary* ram = nullptr;
  // The window takes an empty caller table for none (the calls then come from the code alone);
  // the report reads it as a table without calls.
  bool emptyCallerTableIsNone = false;
};

CallsSection BuildCallsSection(const SectionInputs& inputs);
MemorySection BuildMemorySection(const SectionInputs& inputs);

// --check: why the stack may overflow (the worst case beyond the hardware stack, recursion)
// or cannot be judged (no call graph, no root); empty when it fits.
std::vector<std::string> StackCheckFailures(const CallsSection& calls);

}  // namespace vantrel
