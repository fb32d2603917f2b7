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
#include "analysis/memory_summary.h"
#include "model/listing_tables.h"
#include "reading/device_table.h"
#include "support/string_list.h"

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
  std::optional<std::uint64_t> Room;    // the bytes the stack in RAM has to grow into
  bool RoomFromStartup = false;         // Room is from the start-up code's pointer to its limit
  std::optional<std::uint32_t> HardwareLevels;  // the device's hardware stack
};

// The facts of a graph built now, against the device's stack and the room in RAM.
StackCheckFacts CheckFactsOf(const CallGraph& graph, const WorstCase& worst,
                             const DeviceStack& stack, std::optional<std::uint64_t> room);

// Why the stack may overflow (the worst case beyond the hardware stack or the room in RAM,
// recursion) or cannot be judged (no call graph, no root); empty when it fits.
std::vector<std::string> StackCheckReasons(const StackCheckFacts& facts);

// What the start-up code of a 16-bit program sets: the stack pointer's first value
// ("MOV #2156, W15") and the limit past which the part traps ("MOV #4095, W0" then
// "MOV WREG, SPLIM"). Nothing where the code sets none (every 8-bit listing).
struct StartupStack {
  std::optional<std::uint32_t> Pointer;
  std::optional<std::uint32_t> Limit;
};
// The first value each gets in the code part's instructions (its lines before the first
// section's header). One pass, which ends once both are known.
StartupStack ReadStartupStack(const StringList& listingLines, const ListingTables& tables);

enum class RoomSource : std::uint8_t {
  Unknown,      // neither the code nor the device table tells
  StartupCode,  // from the start-up code's stack pointer to its limit
  DeviceRam,    // the device's data RAM less what the variables take of it
};

// The bytes a stack in RAM has to grow into.
struct StackRoomFigure {
  std::optional<std::uint64_t> Bytes;
  RoomSource Source = RoomSource::Unknown;
  StartupStack Startup;  // as the code sets them, whichever gave the room
};
// From the start-up code where it sets both the pointer and a limit above it; else the
// device's data RAM less the variables' (StackRoom).
StackRoomFigure JudgeStackRoom(const StartupStack& startup, const RamSummary& ram);
// "from the start-up code (stack pointer 0x086C, limit 0x0FFF)", "the device's data RAM less
// the variables'", "" when unknown.
std::string StackRoomSourceText(const StackRoomFigure& room);

}  // namespace vantrel
