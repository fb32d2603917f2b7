#pragma once
// The report's call graph (--calls) and memory (--memory) sections as values: built from what
// the reload read, or from what could still be read when it failed. The report draws them; the
// window's overview shows the same figures.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/analysis_model.h"
#include "project/call_graph.h"
#include "project/device_stack.h"
#include "project/device_table.h"
#include "project/memory_summary.h"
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
  // A stack in RAM: the bytes it has, the device's data RAM less the variables' (nothing when
  // the device's data RAM is unknown).
  std::optional<std::uint64_t> room;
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

// The tables the call graph and the memory summary read. After a completed reload they are the
// model's; after a failed one each file is read again on its own, so that a missing caller
// table still leaves the memory summary and a damaged listing still leaves the call graph.
struct SectionInputs {
  const AnalysisModel* model = nullptr;  // the reload's model
  bool reloadCompleted = false;
  // After a failed reload: the listing's own failure, when it failed there (its tables are then as
  // far as the analysis came), and whether it was read whole. Either way it is not read again.
  std::optional<std::string> listingFailure;
  bool listingRead = false;
  std::string deviceName;
  DeviceInfo device;                        // from the device table
  std::vector<std::string> deviceWarnings;  // the table's malformed entries
  // With --project: the routines the units declare with "iv" (roots without a caller table).
  std::vector<std::string> interruptEntries;
  // After a complete reload: its listing's code part, read once for every section that needs it.
  const CompiledCode* code = nullptr;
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
