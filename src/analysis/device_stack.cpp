/*
 * Judges whether the worst call depth fits the device's stack and puts the reasons into words.
 * Levels are held against a hardware stack, and bytes against the room in RAM, which
 * ReadStartupStack and JudgeStackRoom take from the listing's start-up moves or, failing that,
 * from the RAM summary. CheckFactsOf gathers the figures and StackCheckReasons words the failures
 * from them alone, without the graph. Unknown figures travel as empty optionals.
 */
#include "analysis/device_stack.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "support/integer_parse.h"
#include "support/tuv_strings.h"

namespace vantrel {

StackVerdict JudgeStack(const WorstCase& worst, const DeviceStack& stack) {
  StackVerdict verdict;
  verdict.LevelsUsed = worst.Levels;
  // For any other kind of stack LevelsAvailable and Exceeds stay empty, which means "not judged"
  // and differs from a false Exceeds.
  if (stack.Kind != StackKind::Hardware) return verdict;
  verdict.LevelsAvailable = stack.Levels;
  // Without a level count there is no number to subtract from, so ExceedsBy stays 0 although
  // Exceeds is true.
  if (!worst.Levels) {
    verdict.Exceeds = true;
  } else {
    verdict.Exceeds = *worst.Levels > stack.Levels;
    if (*verdict.Exceeds) verdict.ExceedsBy = *worst.Levels - stack.Levels;
  }
  return verdict;
}

StackCheckFacts CheckFactsOf(const CallGraph& graph, const WorstCase& worst,
                             const DeviceStack& stack, std::optional<std::uint64_t> room) {
  StackCheckFacts facts;
  if (graph.Error) {
    facts.NoGraph = graph.Error;
    return facts;
  }
  facts.HasRoots = worst.HasRoots;
  // A missing level count means recursion only when there is a root to start from; without one it
  // just means that nothing was measured.
  facts.Unbounded = worst.HasRoots && !worst.Levels;
  facts.Cycles = graph.Cycles.size();
  if (!graph.Cycles.empty()) facts.FirstCycle = CycleText(graph, graph.Cycles.front());
  facts.Levels = worst.Levels;
  facts.Bytes = worst.Bytes;
  // RoomFromStartup keeps its default of false here, so a caller whose room came from the start-up
  // code has to set it before asking for the reasons.
  facts.Room = room;
  if (stack.Kind == StackKind::Hardware) facts.HardwareLevels = stack.Levels;
  return facts;
}

std::vector<std::string> StackCheckReasons(const StackCheckFacts& facts) {
  std::vector<std::string> failures;
  // This test comes first because without a graph the other facts hold only their defaults, and
  // HasRoots being false would give a misleading second reason.
  if (facts.NoGraph) {
    failures.push_back("the stack cannot be checked without a call graph: " + *facts.NoGraph);
    return failures;
  }
  if (!facts.HasRoots) {
    failures.push_back("the stack cannot be checked: the call graph has no root");
    return failures;
  }
  if (facts.Cycles > 0 || facts.Unbounded) {
    // A cycle of thousands of routines is cut to its first few: the reason stays one line.
    std::string text = "recursion makes the stack depth unbounded";
    if (!facts.FirstCycle.empty()) text += ": " + facts.FirstCycle;
    if (facts.Cycles > 1) {
      text += " (and " + Plural(facts.Cycles - 1, "other cycle", "other cycles") + ")";
    }
    failures.push_back(std::move(text));
  }
  // Both figures must be known, and a need equal to the room still fits. This test and the next
  // are independent of the recursion test, so several reasons can be returned together.
  if (facts.Bytes && facts.Room && *facts.Bytes > *facts.Room) {
    failures.push_back("the stack in RAM needs " + WithThousands(*facts.Bytes) +
                       " B at worst, more than the " + WithThousands(*facts.Room) +
                       (facts.RoomFromStartup
                            ? " B between the start-up code's stack pointer and its limit"
                            : " B of data RAM the variables leave free"));
  }
  // The test also keeps the unsigned subtraction below from wrapping: 10 levels on a stack of 8
  // are reported as exceeding it by 2.
  if (facts.Levels && facts.HardwareLevels && *facts.Levels > *facts.HardwareLevels) {
    failures.push_back("the worst case of " + Plural(*facts.Levels, "level", "levels") +
                       " exceeds the hardware stack of " +
                       Plural(*facts.HardwareLevels, "level", "levels") + " by " +
                       std::to_string(*facts.Levels - *facts.HardwareLevels));
  }
  return failures;
}

namespace {

// The fields of an instruction line "0x06DC\t0x3AD6E6\t\tMOV\t#2156, W15": its mnemonic and
// its operands; false for any other line.
bool Instruction(std::string_view line, std::string_view& mnemonic, std::string_view& operands) {
  const std::string_view text = TrimView(line);
  if (!StartsWith(text, "0x") && !StartsWith(text, "0X")) return false;
  std::size_t at = 0;
  // Each pass overwrites mnemonic, so after address and code word the third field is what remains:
  // "MOV" in the line above, with "#2156, W15" left as operands. A line with fewer fields ends
  // with an empty mnemonic and is refused.
  for (int field = 0; field < 3; ++field) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) ++at;
    mnemonic = text.substr(start, at - start);
  }
  operands = TrimView(text.substr(at));
  return !mnemonic.empty();
}

// "W5" gives 5, "WREG" 0 (the name of W0 as a register file operand); anything else nothing.
std::optional<std::size_t> WorkingRegister(std::string_view text) {
  if (EqualsUpper(text, "WREG")) return 0;
  if (text.size() < 2 || text.size() > 3 || (text[0] != 'W' && text[0] != 'w')) return std::nullopt;
  std::size_t number = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  // The result indexes an array of 16 literals, so "W16" must give nothing even though it has the
  // right shape.
  return number <= 15 ? std::optional(number) : std::nullopt;
}

}  // namespace

StartupStack ReadStartupStack(const StringList& listingLines, const ListingTables& tables) {
  StartupStack found;
  const std::vector<std::string_view>& lines = listingLines.Views();
  // The code part ends at the first section's header where the analysis recorded it.
  std::size_t end = lines.size();
  const ListingOrigins& origins = tables.Origins;
  // The recorded origins apply only to a listing with the same number of lines; otherwise every
  // line is scanned.
  if (origins.LineCount == lines.size()) {
    for (const std::uint32_t first : {origins.RoutinesFirst, origins.VariablesFirst}) {
      // The end is exclusive, so a first row of 40 limits the scan to indexes 0 to 36. The guard
      // keeps a small value from wrapping around in the unsigned subtraction.
      if (first >= 3) end = std::min<std::size_t>(end, first - 3);
    }
  }
  // The last literal each working register was given ("MOV #4095, W0"), for the move into
  // SPLIM that follows it.
  std::array<std::optional<std::uint32_t>, 16> literal{};
  std::string_view mnemonic, operands;
  for (std::size_t i = 0; i < end && !(found.Pointer && found.Limit); ++i) {
    if (!Instruction(lines[i], mnemonic, operands) || !EqualsUpper(mnemonic, "MOV")) continue;
    const std::size_t comma = operands.find(',');
    if (comma == std::string_view::npos) continue;
    const std::string_view source = TrimView(operands.substr(0, comma));
    const std::string_view target = TrimView(operands.substr(comma + 1));
    if (EqualsUpper(target, "SPLIM")) {
      const std::optional<std::size_t> from = WorkingRegister(source);
      // After "MOV #4095, W0" the entry for register 0 holds 4095, and "MOV WREG, SPLIM" picks it
      // up here. A register whose content is not known sets no limit.
      if (from && literal[*from] && !found.Limit) found.Limit = literal[*from];
      continue;
    }
    const std::optional<std::size_t> to = WorkingRegister(target);
    if (!to) continue;
    std::optional<std::int64_t> value;
    if (StartsWith(source, "#")) value = TryStrToInt64(source.substr(1));
    // A move of anything but a literal that fits 32 bits makes the register's content unknown.
    // Keeping the old literal would let a later move into SPLIM report a stale limit.
    if (!value || *value < 0 || *value > 0xFFFFFFFF) {
      literal[*to].reset();
      continue;
    }
    literal[*to] = static_cast<std::uint32_t>(*value);
    // Only the first literal given to W15 counts as the starting pointer; later ones do not
    // replace it.
    if (*to == 15 && !found.Pointer) found.Pointer = static_cast<std::uint32_t>(*value);
  }
  return found;
}

StackRoomFigure JudgeStackRoom(const StartupStack& startup, const RamSummary& ram) {
  StackRoomFigure room;
  room.Startup = startup;
  // A limit at or below the pointer would give no room or wrap around, so it falls through to the
  // device's RAM. With pointer 0x086C and limit 0x0FFF the room is 4095 - 2156 = 1939 bytes.
  if (startup.Pointer && startup.Limit && *startup.Limit > *startup.Pointer) {
    room.Bytes = *startup.Limit - *startup.Pointer;
    room.Source = RoomSource::StartupCode;
    return room;
  }
  room.Bytes = StackRoom(ram);
  // The optional is tested, not its number: a known room of 0 bytes still has DeviceRam as its
  // source.
  room.Source = room.Bytes ? RoomSource::DeviceRam : RoomSource::Unknown;
  return room;
}

std::string StackRoomSourceText(const StackRoomFigure& room) {
  switch (room.Source) {
    case RoomSource::StartupCode:
      // Both optionals are read unchecked, so a figure with this source must hold pointer and
      // limit, as JudgeStackRoom ensures.
      return "from the start-up code (stack pointer " + HexText(*room.Startup.Pointer) +
             ", limit " + HexText(*room.Startup.Limit) + ")";
    case RoomSource::DeviceRam:
      return "the device's data RAM less the variables' (the start-up code sets no stack limit)";
    case RoomSource::Unknown:
      break;
  }
  return {};
}

}  // namespace vantrel
