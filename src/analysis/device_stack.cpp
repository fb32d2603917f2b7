#include "analysis/device_stack.h"

#include "support/integer_parse.h"

namespace vantrel {

StackVerdict JudgeStack(const WorstCase& worst, const DeviceStack& stack) {
  StackVerdict verdict;
  verdict.LevelsUsed = worst.Levels;
  if (stack.Kind != StackKind::Hardware) return verdict;
  verdict.LevelsAvailable = stack.Levels;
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
  facts.Unbounded = worst.HasRoots && !worst.Levels;
  facts.Cycles = graph.Cycles.size();
  if (!graph.Cycles.empty()) facts.FirstCycle = CycleText(graph, graph.Cycles.front());
  facts.Levels = worst.Levels;
  facts.Bytes = worst.Bytes;
  facts.Room = room;
  if (stack.Kind == StackKind::Hardware) facts.HardwareLevels = stack.Levels;
  return facts;
}

std::vector<std::string> StackCheckReasons(const StackCheckFacts& facts) {
  std::vector<std::string> failures;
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
  if (facts.Bytes && facts.Room && *facts.Bytes > *facts.Room) {
    failures.push_back("the stack in RAM needs " + WithThousands(*facts.Bytes) +
                       " B at worst, more than the " + WithThousands(*facts.Room) +
                       " B of data RAM the variables leave free");
  }
  if (facts.Levels && facts.HardwareLevels && *facts.Levels > *facts.HardwareLevels) {
    failures.push_back("the worst case of " + Plural(*facts.Levels, "level", "levels") +
                       " exceeds the hardware stack of " +
                       Plural(*facts.HardwareLevels, "level", "levels") + " by " +
                       std::to_string(*facts.Levels - *facts.HardwareLevels));
  }
  return failures;
}

}  // namespace vantrel
