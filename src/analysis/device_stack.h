#pragma once
// The worst case of the call graph held against the device's return stack. Small 8-bit devices
// keep return addresses in a hardware stack of a few levels whose overflow is a silent crash;
// larger devices have a stack in RAM with no level limit. The stack itself comes from the
// device table.

#include <cstdint>
#include <optional>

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

}  // namespace vantrel
