#pragma once
// The worst case of the call graph held against the device's return stack. Small 8-bit devices
// keep return addresses in a hardware stack of a few levels whose overflow is a silent crash;
// larger devices have a stack in RAM with no level limit. The stack itself comes from the
// device table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/call_graph.h"
#include "reading/device_table.h"

namespace vantrel {

// The worst case held against the device's stack.
struct StackVerdict {
  std::optional<std::uint32_t> LevelsUsed;       // nothing: unbounded (recursion)
  std::optional<std::uint32_t> LevelsAvailable;  // only for a hardware stack
  // Only for a hardware stack: the worst case needs more levels than it has (always so for an
  // unbounded depth).
  std::optional<bool> Exceeds;
  std::uint32_t ExceedsBy = 0;  // levels beyond the stack, for a bounded worst case
};
StackVerdict JudgeStack(const WorstCase& worst, const DeviceStack& stack);

// What the stack check (--check) judges, as far as a build tells it: from the call graph of a
// build read now, or from the figures of a JSON report written earlier (a diff's side).
struct StackCheckFacts {
  std::optional<std::string> NoGraph;  // why there is no call graph
  bool HasRoots = false;
  bool Unbounded = false;  // recursion that a root reaches
  std::string FirstCycle;  // "A > B > A", cut as CycleText cuts it; empty when not known
  std::size_t Cycles = 0;  // cycles that roots reach
  std::optional<std::uint32_t> Levels;  // the worst case, when bounded
  std::optional<std::uint64_t> Bytes;   // its bytes, for a stack in RAM
  std::optional<std::uint64_t> Room;    // the data RAM the variables leave, for a stack in RAM
  std::optional<std::uint32_t> HardwareLevels;  // the device's hardware stack
};

// The facts of a graph built now, against the device's stack and the room in RAM.
StackCheckFacts CheckFactsOf(const CallGraph& graph, const WorstCase& worst,
                             const DeviceStack& stack, std::optional<std::uint64_t> room);

// Why the stack may overflow (the worst case beyond the hardware stack or the room in RAM,
// recursion) or cannot be judged (no call graph, no root); empty when it fits.
std::vector<std::string> StackCheckReasons(const StackCheckFacts& facts);

}  // namespace vantrel
