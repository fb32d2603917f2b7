// The call graph in the shapes that once cost more than their size (many callers of one callee,
// many roots over one chain), and what the compiled code's calls add to it: callees nothing
// defines, recursion no root reaches, cycles too long to name in full.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "analysis/call_graph.h"
#include "analysis/device_stack.h"

namespace vantrel {
namespace {

StringList Lines(std::vector<std::string> lines) { return StringList(std::move(lines)); }

std::vector<std::string> Names(const CallGraph& graph, const std::vector<std::uint32_t>& indices) {
  std::vector<std::string> names;
  for (const std::uint32_t i : indices) names.push_back(graph.Routines.at(i).Name);
  return names;
}

// --- Deepest paths read off the shared chain -------------------------------------------------

struct PathCase {
  const char* what;
  std::vector<std::string> table;
  std::vector<std::string> paths;  // per root: its deepest path, " > " between names
};

TEST(CallGraphShapes, EachRootsPathIsItsOwnChainThoughRootsShareIt) {
  const PathCase cases[] = {
      {"three roots over one chain",
       {"Isr1", "\tA", "\t\tB", "\t\t\tC", "Isr2", "\tA", "Isr3", "\tB"},
       {"Isr1 > A > B > C", "Isr2 > A > B > C", "Isr3 > B > C"}},
      {"a root whose chain runs into a cycle: the cycle once",
       {"main", "\tA", "\t\tB", "\t\t\tC", "\t\t\t\tB", "Isr", "\tC"},
       {"main > A > B > C", "Isr > C > B"}},
      {"a root on its own cycle",
       {"main", "\tA", "\t\tmain"},
       {"main > A"}},
      {"a root calling itself", {"main", "\tmain"}, {"main"}},
      {"a root calling nothing", {"main", "Isr"}, {"main", "Isr"}},
      {"the deepest of two branches, the first of equals",
       {"main", "\tA", "\t\tX", "\tB", "\t\tY", "\t\t\tZ", "Isr", "\tA"},
       {"main > B > Y > Z", "Isr > A > X"}},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CallGraph graph = BuildCallGraph(Lines(c.table), {});
    ASSERT_FALSE(graph.Error);
    std::vector<std::string> paths;
    for (const CallRoot& root : graph.Roots) {
      paths.push_back(JoinPath(graph, root.DeepestPath));
      // The view's ends and size agree with its routines.
      const std::vector<std::uint32_t> routines = root.DeepestPath.ToVector();
      ASSERT_EQ(routines.size(), root.DeepestPath.size());
      ASSERT_FALSE(routines.empty());
      EXPECT_EQ(routines.front(), root.DeepestPath.front());
      EXPECT_EQ(routines.back(), root.DeepestPath.back());
      EXPECT_EQ(routines.front(), root.Routine);
    }
    EXPECT_EQ(paths, c.paths);
  }
}

// Many roots over one long chain keep one chain between them: each root's path is the whole
// chain, and a copy of a root's path outlives the graph it was read from.
TEST(CallGraphShapes, ManyRootsOverOneLongChainEachSeeTheWholeChain) {
  constexpr int kRoots = 300;
  constexpr int kChain = 2000;
  CompiledCode code;
  const auto block = [](std::string name, std::vector<std::string> calls) {
    CompiledRoutine routine;
    routine.Name = std::move(name);
    routine.Label = "_" + routine.Name;
    routine.Calls = std::move(calls);
    return routine;
  };
  for (int i = 0; i < kRoots; ++i) {
    code.Routines.push_back(block("Interrupt" + std::to_string(i), {"C0"}));
  }
  for (int i = 0; i < kChain; ++i) {
    code.Routines.push_back(block("C" + std::to_string(i),
                                  i + 1 < kChain ? std::vector<std::string>{"C" + std::to_string(i + 1)}
                                                 : std::vector<std::string>{}));
  }
  code.BuildIndex();
  CallGraphSources sources;
  sources.Code = &code;
  CallPath kept;
  {
    const CallGraph graph = BuildCallGraph(sources);
    ASSERT_EQ(graph.Roots.size(), static_cast<std::size_t>(kRoots));
    for (const CallRoot& root : graph.Roots) {
      EXPECT_EQ(root.Depth, static_cast<std::uint32_t>(kChain));
      ASSERT_EQ(root.DeepestPath.size(), static_cast<std::size_t>(kChain + 1));
      EXPECT_EQ(graph.Routines[root.DeepestPath.back()].Name, "C" + std::to_string(kChain - 1));
    }
    EXPECT_EQ(ComputeWorstCase(graph).Levels, kRoots * (kChain + 1));
    kept = graph.Roots.back().DeepestPath;
  }
  EXPECT_EQ(kept.size(), static_cast<std::size_t>(kChain + 1));
  EXPECT_EQ(kept.ToVector().size(), static_cast<std::size_t>(kChain + 1));
}

// Every edge into one callee is found again, and only once, whatever the number of callers.
TEST(CallGraphShapes, ManyCallersOfOneCalleeKeepOneEdgeEach) {
  std::vector<std::string> table = {"main"};
  constexpr std::uint32_t kCallers = 5000;
  for (std::uint32_t i = 0; i < kCallers; ++i) {
    table.push_back("\tR" + std::to_string(i));
    table.emplace_back("\t\tHelper");
    table.emplace_back("\t\tHelper");  // written twice: still one edge
  }
  const CallGraph graph = BuildCallGraph(Lines(table), {});
  EXPECT_EQ(graph.Edges.size(), 2 * kCallers);
  const std::uint32_t helper = *graph.Find("Helper");
  EXPECT_EQ(graph.Routines[helper].Callers.size(), kCallers);
  for (std::uint32_t i = 0; i < kCallers; ++i) {
    const std::uint32_t caller = *graph.Find("R" + std::to_string(i));
    EXPECT_EQ(graph.SeenOf(caller, helper), EdgeSeen::Table);
    EXPECT_EQ(graph.SeenOf(helper, caller), std::nullopt);
  }
  // The hash of an edge mixes both halves: callers of one callee do not share a value.
  std::unordered_set<std::size_t> hashes;
  for (std::uint64_t from = 0; from < kCallers; ++from) {
    hashes.insert(CallGraph::EdgeKeyHash{}((from << 32) | helper) & 0xFFFF);
  }
  EXPECT_GT(hashes.size(), kCallers / 2);
}

// --- What the code's calls add ---------------------------------------------------------------

CompiledRoutine Block(std::string name, std::vector<std::string> calls) {
  CompiledRoutine routine;
  routine.Name = std::move(name);
  routine.Label = "_" + routine.Name;
  routine.Calls = std::move(calls);
  return routine;
}

struct CodeCase {
  const char* what;
  std::vector<CompiledRoutine> blocks;
  std::vector<std::string> unknown;             // UnknownNames
  std::vector<std::string> cycles;              // each " > " joined
  std::vector<std::string> unreachedCycles;
  std::vector<std::string> checkReasons;
};

TEST(CallGraphShapes, TheCodesCallsNameWhatIsMissingAndRecursionAnywhere) {
  const CodeCase cases[] = {
      {"a call of a label the code does not define is not in the routine table",
       {Block("main", {"Init", "Lost"}), Block("Init", {"Lost", "Gone"})},
       {"Lost", "Gone"},
       {},
       {},
       {}},
      {"recursion no root reaches is reported apart and does not fail the check",
       {Block("main", {"Init"}), Block("Init", {}), Block("Dead", {"Deader"}),
        Block("Deader", {"Dead"})},
       {},
       {},
       {"Dead > Deader"},
       {}},
      {"recursion a root reaches makes the depth unbounded",
       {Block("main", {"A"}), Block("A", {"B"}), Block("B", {"A"})},
       {},
       {"A > B"},
       {},
       {"recursion makes the stack depth unbounded: A > B > A"}},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    CompiledCode code;
    code.Routines = c.blocks;
    code.BuildIndex();
    CallGraphSources sources;
    sources.Code = &code;
    const CallGraph graph = BuildCallGraph(sources);
    ASSERT_FALSE(graph.Error);
    EXPECT_EQ(Names(graph, graph.UnknownNames), c.unknown);
    std::vector<std::string> cycles;
    for (const auto& cycle : graph.Cycles) cycles.push_back(JoinPath(graph, cycle));
    EXPECT_EQ(cycles, c.cycles);
    std::vector<std::string> unreached;
    for (const auto& cycle : graph.UnreachedCycles) unreached.push_back(JoinPath(graph, cycle));
    EXPECT_EQ(unreached, c.unreachedCycles);
    EXPECT_EQ(StackCheckReasons(CheckFactsOf(graph, ComputeWorstCase(graph), {}, std::nullopt)),
              c.checkReasons);
  }
}

// A cycle of thousands of routines is named by its first few and a count: the check's reason
// stays one short line.
TEST(CallGraphShapes, ALongCycleIsCutToItsFirstNamesAndACount) {
  constexpr int kLength = 20000;
  CompiledCode code;
  code.Routines.push_back(Block("main", {"R0"}));
  for (int i = 0; i < kLength; ++i) {
    code.Routines.push_back(Block("R" + std::to_string(i), {"R" + std::to_string((i + 1) % kLength)}));
  }
  code.BuildIndex();
  CallGraphSources sources;
  sources.Code = &code;
  const CallGraph graph = BuildCallGraph(sources);
  ASSERT_EQ(graph.Cycles.size(), 1u);
  EXPECT_EQ(graph.Cycles[0].size(), static_cast<std::size_t>(kLength));
  const std::string expected =
      "R0 > R1 > R2 > R3 > R4 > R5 > R6 > R7 > ... and 19992 more > R0";
  EXPECT_EQ(CycleText(graph, graph.Cycles[0]), expected);
  const std::vector<std::string> reasons =
      StackCheckReasons(CheckFactsOf(graph, ComputeWorstCase(graph), {}, std::nullopt));
  EXPECT_EQ(reasons,
            std::vector<std::string>{"recursion makes the stack depth unbounded: " + expected});
  // A short cycle is named whole.
  EXPECT_EQ(CycleText({"A", "B"}, 2), "A > B > A");
}

// The compiled code's warnings reach the graph's.
TEST(CallGraphShapes, TheCodesWarningsAreTheGraphs) {
  CompiledCode code;
  code.Routines.push_back(Block("main", {}));
  code.Warnings.push_back("listing line 7: LNK #99999999999 moves the stack by more than");
  code.BuildIndex();
  CallGraphSources sources;
  sources.Code = &code;
  const CallGraph graph = BuildCallGraph(sources);
  EXPECT_EQ(graph.Warnings, code.Warnings);
}

}  // namespace
}  // namespace vantrel
