#include "analysis/call_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/device_stack.h"
#include "listing/analyse_listing.h"
#include "project_fixture.h"

namespace vantrel {
namespace {

using testing::FixtureDir;

StringList Lines(std::vector<std::string> lines) { return StringList(std::move(lines)); }

std::vector<std::string> Names(const CallGraph& graph, const std::vector<std::uint32_t>& indices) {
  std::vector<std::string> names;
  for (const std::uint32_t i : indices) names.push_back(graph.Routines.at(i).Name);
  return names;
}

const CallGraphRoutine& Routine(const CallGraph& graph, const std::string& name) {
  const auto index = graph.Find(name);
  if (!index) throw std::runtime_error("no routine " + name);
  return graph.Routines[*index];
}

// The routine table of the fixture project, as the reload builds it.
const TProcedureList& CallsRoutineTable() {
  static const TProcedureList table = [] {
    StringList lines;
    lines.LoadFromFile((FixtureDir("Calls") / "Calls.lst").string());
    ListingTables tables;
    AnalyseListing(lines, StringList(), tables);
    return tables.RoutineTable;
  }();
  return table;
}

CallGraph FixtureGraph(const std::string& file) {
  StringList lines;
  lines.LoadFromFile((FixtureDir("Calls") / file).string());
  return BuildCallGraph(lines, CallsRoutineTable());
}

TEST(CallGraph, CallersAndCalleesOnceEachInFirstSeenOrder) {
  const CallGraph graph = FixtureGraph("Calls.ppj_callertable.txt");
  ASSERT_FALSE(graph.Error) << *graph.Error;
  EXPECT_EQ(graph.Warnings, std::vector<std::string>{});
  EXPECT_EQ(Names(graph, Routine(graph, "main").Callees),
            (std::vector<std::string>{"Asm_Setup", "ReadTemp", "Filter"}));
  // The library routine is written out under each of its three callers, and more than once
  // under Div_16x16_U: each caller counts once.
  EXPECT_EQ(Names(graph, Routine(graph, "Mul_16x16_U").Callers),
            (std::vector<std::string>{"ReadTemp", "Div_16x16_U", "Tick"}));
  EXPECT_EQ(Names(graph, Routine(graph, "Filter").Callers),
            (std::vector<std::string>{"ReadTemp", "main"}));
  EXPECT_EQ(Routine(graph, "Mul_16x16_U").Module, "__Lib_Math");
  EXPECT_EQ(Routine(graph, "filter").Module, "Calc");  // lookups ignore case
  EXPECT_EQ(Routine(graph, "Interrupt").Module, "Calls");
  EXPECT_TRUE(Routine(graph, "main").Callers.empty());
}

TEST(CallGraph, NamesTheRoutineTableLacksAreListedNotDropped) {
  const CallGraph graph = FixtureGraph("Calls.ppj_callertable.txt");
  EXPECT_EQ(Names(graph, graph.UnknownNames), std::vector<std::string>{"Asm_Setup"});
  const CallGraphRoutine& unknown = Routine(graph, "Asm_Setup");
  EXPECT_FALSE(unknown.Known);
  EXPECT_EQ(unknown.Module, "");
  EXPECT_EQ(Names(graph, unknown.Callers), std::vector<std::string>{"main"});
}

TEST(CallGraph, DepthAndDeepestPathPerRoot) {
  const CallGraph graph = FixtureGraph("Calls.ppj_callertable.txt");
  ASSERT_EQ(graph.Roots.size(), 2u);
  const CallRoot& main = graph.Roots[0];
  EXPECT_TRUE(main.IsMain);
  EXPECT_EQ(main.Depth, 6u);
  // The first of two equally deep chains.
  EXPECT_EQ(JoinPath(graph, main.DeepestPath),
            "main > ReadTemp > Filter > Average > Scale > Div_16x16_U > Mul_16x16_U");
  const CallRoot& interrupt = graph.Roots[1];
  EXPECT_FALSE(interrupt.IsMain);
  EXPECT_EQ(interrupt.Depth, 2u);
  EXPECT_EQ(JoinPath(graph, interrupt.DeepestPath), "Interrupt > Tick > Mul_16x16_U");
  EXPECT_TRUE(graph.Cycles.empty());
  // main's 6 levels, then the interrupt's 2 and its own return address.
  EXPECT_EQ(ComputeWorstCase(graph).Levels, 9u);
}

TEST(CallGraph, WorstCaseAddsEachInterruptRootWithItsReturnAddress) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::optional<std::uint32_t> levels;
    bool hasMain;
  };
  const Case cases[] = {
      {"MainAlone", {"main", "\tA", "\t\tB"}, 2, true},
      {"MainWithoutCalls", {"main"}, 0, true},
      {"InterruptWithoutCalls", {"main", "Interrupt"}, 1, true},
      {"TwoInterruptPriorities",
       {"main", "\tA", "High", "\tB", "Low", "\tC", "\t\tD"},
       1 + 2 + 3,
       true},
      {"NoMain", {"Interrupt", "\tA"}, 2, false},
      {"MainIgnoringCase", {"MAIN", "\tA"}, 1, true},
      {"RepeatedRootMerges", {"main", "\tA", "main", "\tA", "\t\tB"}, 2, true},
      // No root: the depth is unknown, never 0 levels.
      {"Empty", {}, std::nullopt, false},
      {"Recursion", {"main", "\tA", "\t\tA"}, std::nullopt, true},
      {"RecursionInAnInterrupt",
       {"main", "Interrupt", "\tA", "\t\tB", "\t\t\tA"},
       std::nullopt,
       true},
  };
  for (const Case& c : cases) {
    const CallGraph graph = BuildCallGraph(Lines(c.lines), {});
    ASSERT_FALSE(graph.Error) << c.name;
    const WorstCase worst = ComputeWorstCase(graph);
    EXPECT_EQ(worst.Levels, c.levels) << c.name;
    EXPECT_EQ(worst.HasMain, c.hasMain) << c.name;
  }
}

TEST(CallGraph, RecursionIsReportedWithItsCycle) {
  const CallGraph graph = FixtureGraph("recursive_callertable.txt");
  ASSERT_FALSE(graph.Error);
  ASSERT_EQ(graph.Cycles.size(), 1u);
  EXPECT_EQ(Names(graph, graph.Cycles[0]), (std::vector<std::string>{"Eval", "Parse"}));
  EXPECT_TRUE(graph.Roots[0].Recursive);
  EXPECT_FALSE(graph.Roots[1].Recursive);
  EXPECT_EQ(ComputeWorstCase(graph).Levels, std::nullopt);
  // The call that closes the cycle is an edge like any other.
  EXPECT_EQ(Names(graph, Routine(graph, "Eval").Callers),
            (std::vector<std::string>{"main", "Parse"}));
}

TEST(CallGraph, ARoutineCallingItselfIsACycleOfOne) {
  const CallGraph graph =
      BuildCallGraph(Lines({"main", "\tA", "\t\tA", "\tB", "\t\tA", "\t\t\tA"}), {});
  ASSERT_EQ(graph.Cycles.size(), 1u);  // the same call closes it twice
  EXPECT_EQ(Names(graph, graph.Cycles[0]), std::vector<std::string>{"A"});
}

TEST(CallGraph, TheCycleRunsFromTheNearestEarlierCall) {
  // A stands twice on the chain before the third call: the cycle is the shortest.
  const CallGraph graph =
      BuildCallGraph(Lines({"main", "\tA", "\t\tB", "\t\t\tA", "\t\t\t\tC", "\t\t\t\t\tA"}), {});
  ASSERT_EQ(graph.Cycles.size(), 2u);
  EXPECT_EQ(Names(graph, graph.Cycles[0]), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Names(graph, graph.Cycles[1]), (std::vector<std::string>{"A", "C"}));
}

TEST(CallGraph, AVeryDeepChainKeepsEveryLevel) {
  // Far deeper than any device's stack: a new routine on each of 5,000 levels.
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back(std::string(i, '\t') + "R" + std::to_string(i));
  const CallGraph graph = BuildCallGraph(Lines(std::move(lines)), {});
  ASSERT_EQ(graph.Roots.size(), 1u);
  EXPECT_EQ(graph.Roots[0].Depth, 4999u);
  ASSERT_EQ(graph.Roots[0].DeepestPath.size(), 5000u);
  EXPECT_EQ(graph.Routines[graph.Roots[0].DeepestPath.back()].Name, "R4999");
}

// The compiler writes a routine's callees out only under the first place it stands; anywhere
// else the routine stands alone. The depth is taken over the calls merged by name.
TEST(CallGraph, ARoutinesCalleesAreTheUnionOverEveryPlaceItStands) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::uint32_t depth;
    std::string deepestPath;
  };
  const Case cases[] = {
      // EEPROM_Write expanded near the top, repeated bare deeper: 3 by indentation, 5 merged.
      {"ExpandedFirstRepeatedDeeper",
       {"main", "\tEEPROM_Write", "\t\tI2C_Start", "\t\t\tI2C_Wait", "\tSave", "\t\tLog",
        "\t\t\tEEPROM_Write"},
       5,
       "main > Save > Log > EEPROM_Write > I2C_Start > I2C_Wait"},
      // The bootloader's shape: ReadByte written out under one caller, bare under another.
      {"BareUnderALaterCaller",
       {"main", "\tWaitForLink", "\t\tReadByte", "\t\t\tUART1_Data_Ready", "\t\t\tUART1_Read",
        "\tReadInMessage", "\t\tCheck", "\t\t\tReadByte"},
       4,
       "main > ReadInMessage > Check > ReadByte > UART1_Data_Ready"},
      // Callees written under different places are all kept.
      {"CalleesFromSeveralPlaces",
       {"main", "\tA", "\t\tB", "\tC", "\t\tA", "\t\t\tD", "\t\t\t\tE"},
       4,
       "main > C > A > D > E"},
      // Names meet ignoring case; a routine keeps the spelling of its first line.
      {"IgnoringCase",
       {"main", "\tSend", "\t\tPut", "\tLoop", "\t\tSEND"},
       3,
       "main > Loop > Send > Put"},
  };
  for (const Case& c : cases) {
    const CallGraph graph = BuildCallGraph(Lines(c.lines), {});
    ASSERT_FALSE(graph.Error) << c.name;
    ASSERT_EQ(graph.Roots.size(), 1u) << c.name;
    EXPECT_EQ(graph.Roots[0].Depth, c.depth) << c.name;
    EXPECT_EQ(JoinPath(graph, graph.Roots[0].DeepestPath), c.deepestPath) << c.name;
    EXPECT_TRUE(graph.Cycles.empty()) << c.name;
    for (const CallEdge& edge : graph.Edges) EXPECT_EQ(edge.Seen, EdgeSeen::Table) << c.name;
  }
}

TEST(CallGraph, RecursionThroughARepeatedRoutineIsFoundInTheMergedCalls) {
  // No chain of the table repeats a name, yet A calls B (first place) and B calls A (second).
  const CallGraph graph =
      BuildCallGraph(Lines({"main", "\tA", "\t\tB", "Interrupt", "\tB", "\t\tA"}), {});
  ASSERT_EQ(graph.Cycles.size(), 1u);
  EXPECT_EQ(Names(graph, graph.Cycles[0]), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(graph.Roots[0].Recursive);
  EXPECT_TRUE(graph.Roots[1].Recursive);
  // The path runs into the cycle and stops before repeating it.
  EXPECT_EQ(JoinPath(graph, graph.Roots[0].DeepestPath), "main > A > B");
  EXPECT_EQ(ComputeWorstCase(graph).Levels, std::nullopt);
}

TEST(CallGraph, ManyRootsAreOneRootEach) {
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    lines.push_back("Isr" + std::to_string(i % 1000));
    lines.push_back("\tHelper" + std::to_string(i));
  }
  const CallGraph graph = BuildCallGraph(Lines(lines), {});
  ASSERT_EQ(graph.Roots.size(), 1000u);
  // The second time a root is written its calls join the first.
  EXPECT_EQ(Names(graph, graph.Routines[graph.Roots[7].Routine].Callees),
            (std::vector<std::string>{"Helper7", "Helper1007"}));
  EXPECT_EQ(ComputeWorstCase(graph).Levels, 2000u);
}

// --- The compiled code's calls, and the stack in bytes -------------------------------------

StackStep Move(std::int32_t delta) { return {delta, -1}; }
StackStep CallOf(std::int32_t call) { return {0, call}; }

// A routine block as the code reader gives it; the frame is LNK's n + 2 when the steps open one.
CompiledRoutine Block(std::string name, std::vector<std::string> calls,
                      std::vector<StackStep> steps = {}, std::uint32_t frame = 0) {
  CompiledRoutine block;
  block.Label = "_" + name;
  block.Name = std::move(name);
  block.Calls = std::move(calls);
  block.FrameBytes = frame;
  if (steps.empty()) {
    for (std::size_t i = 0; i < block.Calls.size(); ++i) {
      steps.push_back(CallOf(static_cast<std::int32_t>(i)));
    }
  }
  block.Steps = std::move(steps);
  return block;
}

CompiledCode Code(std::vector<CompiledRoutine> blocks) {
  CompiledCode code;
  code.Routines = std::move(blocks);
  code.BuildIndex();
  return code;
}

CallGraph GraphOf(const std::optional<std::vector<std::string>>& table, const CompiledCode& code,
                  bool countBytes = false, std::vector<std::string> interruptEntries = {}) {
  const StringList lines = table ? Lines(*table) : StringList();
  CallGraphSources sources;
  sources.CallerTable = table ? &lines : nullptr;
  sources.Code = &code;
  sources.CountBytes = countBytes;
  sources.InterruptEntries = std::move(interruptEntries);
  return BuildCallGraph(sources);
}

std::string EdgesOf(const CallGraph& graph) {
  std::string text;
  for (const CallEdge& edge : graph.Edges) {
    text += (text.empty() ? "" : ", ") + graph.Routines[edge.From].Name + ">" +
            graph.Routines[edge.To].Name + " " + EdgeSeenName(edge.Seen);
  }
  return text;
}

TEST(CallGraph, TheCodesCallsJoinTheTablesEachMarkedWhereItWasSeen) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> table;
    std::vector<CompiledRoutine> code;
    std::string edges;
    std::uint32_t mainDepth;
  };
  const Case cases[] = {
      // The solar charger's tick_diff: called from main's code, absent from the table.
      {"CallOnlyInTheCode",
       std::vector<std::string>{"main", "\tRead_ADC"},
       {Block("main", {"Read_ADC", "tick_diff"}), Block("Read_ADC", {}), Block("tick_diff", {})},
       "main>Read_ADC both, main>tick_diff code",
       1},
      // The division helpers the table leaves out lengthen the chain.
      {"LibraryHelpersDeepenTheChain",
       std::vector<std::string>{"main", "\tUART1_Init"},
       {Block("main", {"UART1_Init"}), Block("UART1_Init", {"__Modulus_32x32"}),
        Block("__Modulus_32x32", {"___umodsi3"}), Block("___umodsi3", {"___udivsi3"}),
        Block("___udivsi3", {})},
       "main>UART1_Init both, UART1_Init>__Modulus_32x32 code, __Modulus_32x32>___umodsi3 code, "
       "___umodsi3>___udivsi3 code",
       4},
      // A task called through a pointer: the table knows it, the code has no CALL of it.
      {"CallOnlyInTheTable",
       std::vector<std::string>{"main", "\tOS_Run", "\t\tTask_Display"},
       {Block("main", {"OS_Run"}), Block("OS_Run", {}), Block("Task_Display", {})},
       "main>OS_Run both, OS_Run>Task_Display table",
       2},
      // Names meet ignoring case.
      {"IgnoringCase",
       std::vector<std::string>{"main", "\tinit"},
       {Block("MAIN", {"Init"}), Block("Init", {})},
       "main>init both",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CallGraph graph = GraphOf(c.table, Code(c.code));
    ASSERT_FALSE(graph.Error);
    EXPECT_EQ(EdgesOf(graph), c.edges);
    EXPECT_EQ(graph.RootsFrom, RootSource::Table);
    ASSERT_FALSE(graph.Roots.empty());
    EXPECT_EQ(graph.Roots[0].Depth, c.mainDepth);
  }
  // "Callers of tick_diff" has its caller now.
  const CallGraph solar = GraphOf(std::vector<std::string>{"main", "\tRead_ADC"},
                                  Code({Block("main", {"Read_ADC", "tick_diff"})}));
  EXPECT_EQ(Names(solar, Routine(solar, "tick_diff").Callers), std::vector<std::string>{"main"});
}

TEST(CallGraph, WithoutACallerTableTheRootsComeFromTheCode) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> table;
    std::vector<CompiledRoutine> code;
    std::vector<std::string> interruptEntries;
    std::vector<std::string> roots;
    std::vector<std::uint32_t> depths;
  };
  const std::vector<CompiledRoutine> network = {
      Block("main", {"Net_Init", "Eth_DoPacket"}), Block("Net_Init", {}),
      Block("Eth_DoPacket", {"Eth_Udp_ReplyHandler"}), Block("Eth_Udp_ReplyHandler", {}),
      Block("Interrupt_Timer2", {"Tick"}), Block("Tick", {}), Block("Interrupt_PinChange", {}),
      // Called by the interrupt: no root of its own.
      Block("InterruptHelper", {})};
  std::vector<CompiledRoutine> withHelperCalled = network;
  withHelperCalled[5] = Block("Tick", {"InterruptHelper"});
  const Case cases[] = {
      {"NoTable",
       std::nullopt,
       network,
       {},
       {"main", "Interrupt_Timer2", "Interrupt_PinChange", "InterruptHelper"},
       {2, 1, 0, 0}},
      {"EmptyTable",
       std::vector<std::string>{},
       withHelperCalled,
       {},
       {"main", "Interrupt_Timer2", "Interrupt_PinChange"},
       {2, 2, 0}},
      {"TableOfBlankLinesOnly",
       std::vector<std::string>{"", "\t"},
       withHelperCalled,
       {},
       {"main", "Interrupt_Timer2", "Interrupt_PinChange"},
       {2, 2, 0}},
      // A unit's interrupt entry by another name, once even when named twice.
      {"DeclaredInterrupts",
       std::nullopt,
       {Block("main", {}), Block("Timer_ISR", {"Tick"})},
       {"Timer_ISR", "timer_isr"},
       {"main", "Timer_ISR"},
       {0, 1}},
      {"LowerCaseInterrupt",
       std::nullopt,
       {Block("main", {}), Block("interrupt_low", {})},
       {},
       {"main", "interrupt_low"},
       {0, 0}},
      {"NoMain",
       std::nullopt,
       {Block("Interrupt", {"Tick"}), Block("Tick", {})},
       {},
       {"Interrupt"},
       {1}},
      {"NothingAtAll", std::nullopt, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CallGraph graph = GraphOf(c.table, Code(c.code), false, c.interruptEntries);
    ASSERT_FALSE(graph.Error);
    EXPECT_EQ(graph.RootsFrom, RootSource::Code);
    std::vector<std::string> roots;
    std::vector<std::uint32_t> depths;
    for (const CallRoot& root : graph.Roots) {
      roots.push_back(graph.Routines[root.Routine].Name);
      depths.push_back(root.Depth);
    }
    EXPECT_EQ(roots, c.roots);
    EXPECT_EQ(depths, c.depths);
    // Never "0 levels" for a program that has no root.
    EXPECT_EQ(ComputeWorstCase(graph).HasRoots, !c.roots.empty());
  }
}

TEST(CallGraph, RecursionThroughACallOnlyTheCodeMakes) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> table;
    std::vector<CompiledRoutine> code;
    std::vector<std::string> cycle;
  };
  const Case cases[] = {
      {"CodeClosesATableChain",
       std::vector<std::string>{"main", "\tA", "\t\tB"},
       {Block("main", {"A"}), Block("A", {"B"}), Block("B", {"A"})},
       {"A", "B"}},
      {"CodeOnly", std::nullopt, {Block("main", {"Parse"}), Block("Parse", {"Parse"})}, {"Parse"}},
      {"ThroughAHelperTheTableLacks",
       std::vector<std::string>{"main", "\tEval"},
       {Block("main", {"Eval"}), Block("Eval", {"__Helper"}), Block("__Helper", {"Eval"})},
       {"Eval", "__Helper"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CallGraph graph = GraphOf(c.table, Code(c.code), true);
    ASSERT_EQ(graph.Cycles.size(), 1u);
    EXPECT_EQ(Names(graph, graph.Cycles[0]), c.cycle);
    EXPECT_TRUE(graph.Roots[0].Recursive);
    EXPECT_EQ(graph.Roots[0].Bytes, std::nullopt);  // unbounded in bytes too
    const WorstCase worst = ComputeWorstCase(graph);
    EXPECT_EQ(worst.Levels, std::nullopt);
    EXPECT_EQ(worst.Bytes, std::nullopt);
  }
}

TEST(CallGraph, TheStackInBytesFollowsThePointerToEachCall) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> table;
    std::vector<CompiledRoutine> code;
    std::uint64_t mainBytes;
    std::string bytesPath;
  };
  const Case cases[] = {
      // LNK #4 opens 6 bytes; the call adds its return address and the callee's frame.
      {"FrameThenCall",
       std::nullopt,
       {Block("main", {"Leaf"}, {Move(6), CallOf(0), Move(-6)}, 6),
        Block("Leaf", {}, {Move(10), Move(-10)}, 10)},
       6 + 4 + 10,
       "main > Leaf"},
      // Arguments pushed for one call are taken back before the next: 2 + 4, not 4 + 4.
      {"ArgumentsOfTwoCallsDoNotAddUp",
       std::nullopt,
       {Block("main", {"A", "B"}, {Move(2), CallOf(0), Move(-2), Move(2), CallOf(1), Move(-2)}),
        Block("A", {}), Block("B", {})},
       2 + 4,
       "main > A"},
      // The routine's own highest point can be more than any call needs: the chain ends there.
      {"OwnFrameIsTheMost",
       std::nullopt,
       {Block("main", {"Leaf"}, {Move(342), Move(-342), CallOf(0)}, 342), Block("Leaf", {})},
       342,
       "main"},
      // ADD/SUB on W15 move the pointer like the pushes.
      {"StackPointerArithmetic",
       std::nullopt,
       {Block("main", {"Leaf"}, {Move(8), Move(-8), Move(20), CallOf(0), Move(-20)}),
        Block("Leaf", {}, {Move(2), Move(-2)})},
       20 + 4 + 2,
       "main > Leaf"},
      // A call the code does not make is taken at the routine's frame.
      {"TableOnlyCallAtTheFrame",
       std::vector<std::string>{"main", "\tTask"},
       {Block("main", {}, {Move(12), Move(-12)}, 12), Block("Task", {}, {Move(30)}, 30)},
       12 + 4 + 30,
       "main > Task"},
      // A routine the code lacks needs only what its calls need.
      {"RoutineWithoutCode",
       std::vector<std::string>{"main", "\tAsm_Setup", "\t\tLeaf"},
       {Block("main", {"Asm_Setup"}), Block("Leaf", {}, {Move(6)}, 6)},
       4 + 4 + 6,
       "main > Asm_Setup > Leaf"},
      // The chain that needs the most bytes is not the deepest.
      {"BytesChainIsNotTheDeepest",
       std::nullopt,
       {Block("main", {"Deep", "Wide"}), Block("Deep", {"Deeper"}, {Move(2), CallOf(0)}, 2),
        Block("Deeper", {}, {Move(2)}, 2), Block("Wide", {}, {Move(342)}, 342)},
       4 + 342,
       "main > Wide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CallGraph graph = GraphOf(c.table, Code(c.code), true);
    ASSERT_FALSE(graph.Error);
    ASSERT_FALSE(graph.Roots.empty());
    EXPECT_EQ(graph.Roots[0].Bytes, c.mainBytes);
    EXPECT_EQ(JoinPath(graph, graph.Roots[0].BytesPath), c.bytesPath);
  }
}

TEST(CallGraph, TheWorstCaseInBytesAddsEachInterruptWithItsEntry) {
  const CompiledCode code =
      Code({Block("main", {"Leaf"}, {Move(100), CallOf(0)}, 100), Block("Leaf", {}, {Move(6)}, 6),
            Block("Interrupt_Timer2", {}, {Move(10)}, 10), Block("Interrupt_PinChange", {"Leaf"})});
  const CallGraph graph = GraphOf(std::nullopt, code, true);
  ASSERT_EQ(graph.Roots.size(), 3u);
  EXPECT_EQ(graph.Roots[0].Bytes, 110u);
  EXPECT_EQ(graph.Roots[1].Bytes, 10u + 4);     // its own frame and its entry
  EXPECT_EQ(graph.Roots[2].Bytes, 4u + 6 + 4);  // the call, the leaf, its entry
  EXPECT_EQ(ComputeWorstCase(graph).Bytes, 110u + 14 + 14);
  EXPECT_EQ(StackBytesText(graph, 1000),
            "stack (in RAM): main 110 B + Interrupt_Timer2 14 B + Interrupt_PinChange 14 B = "
            "138 B of 1,000 B free");
  EXPECT_EQ(StackBytesText(graph, 100),
            "stack (in RAM): main 110 B + Interrupt_Timer2 14 B + Interrupt_PinChange 14 B = "
            "138 B of 100 B free: 38 B too many");
  EXPECT_EQ(StackBytesText(graph, std::nullopt),
            "stack (in RAM): main 110 B + Interrupt_Timer2 14 B + Interrupt_PinChange 14 B = "
            "138 B (the device's data RAM is unknown)");
  // A hardware stack counts levels only.
  const CallGraph levelsOnly = GraphOf(std::nullopt, code, false);
  EXPECT_EQ(levelsOnly.Roots[0].Bytes, std::nullopt);
  EXPECT_EQ(ComputeWorstCase(levelsOnly).Bytes, std::nullopt);
  EXPECT_EQ(StackBytesText(levelsOnly, 1000), "");
}

// Every damaged shape the caller table may come in: accepted with a warning, or rejected.
struct BadInput {
  const char* name;
  std::vector<std::string> lines;
  std::string error;                  // empty: accepted
  std::vector<std::string> warnings;  // when accepted
  std::string mainCallees;            // when accepted
};

class CallGraphBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(CallGraphBadInput, GivesAClearResult) {
  const BadInput& c = GetParam();
  const CallGraph graph = BuildCallGraph(Lines(c.lines), CallsRoutineTable());
  if (!c.error.empty()) {
    ASSERT_TRUE(graph.Error);
    EXPECT_EQ(*graph.Error, c.error);
    // Nothing half-built is handed on.
    EXPECT_TRUE(graph.Routines.empty());
    EXPECT_TRUE(graph.Roots.empty());
    return;
  }
  ASSERT_FALSE(graph.Error) << *graph.Error;
  EXPECT_EQ(graph.Warnings, c.warnings);
  const auto main = graph.Find("main");
  ASSERT_TRUE(main);
  std::string callees;
  for (const std::string& name : Names(graph, graph.Routines[*main].Callees)) {
    callees += (callees.empty() ? "" : " ") + name;
  }
  EXPECT_EQ(callees, c.mainCallees);
}

const std::string kLongName(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, CallGraphBadInput,
    ::testing::Values(
        BadInput{"LineTwoLevelsDeeper",
                 {"main", "\tA", "\t\t\tB"},
                 "The caller table is damaged: line 3 is 3 tabs deep, more than one below the "
                 "line before it (1 tab)",
                 {},
                 ""},
        BadInput{"FirstLineIndented",
                 {"\tA", "main"},
                 "The caller table is damaged: line 1 is indented, but no root line comes "
                 "before it",
                 {},
                 ""},
        BadInput{"SpacesInsteadOfTabs",
                 {"main", "    A"},
                 "The caller table is damaged: line 2 is indented with spaces, not tabs",
                 {},
                 ""},
        BadInput{"SpaceAfterTheTabs",
                 {"main", "\t A"},
                 "The caller table is damaged: line 2 is indented with spaces, not tabs",
                 {},
                 ""},
        BadInput{"BlankLines",
                 {"", "main", "\tA", "", "\t\t", "\tB", "  "},
                 "",
                 {"line 1 is blank: skipped", "line 4 is blank: skipped",
                  "line 5 is blank: skipped", "line 7 is blank: skipped"},
                 "A B"},
        BadInput{"NulByte",
                 {"main", "\tA", std::string("\tB\0C", 4), "\tD"},
                 "",
                 {"line 3 holds a NUL byte: the table ends before it"},
                 "A"},
        BadInput{"NameOver255Characters",
                 {"main", "\t" + kLongName, "\tB"},
                 "",
                 {"line 2 names a routine of 300 characters: cut to 255"},
                 std::string(255, 'x') + " B"},
        BadInput{
            "TrailingBlanksAndLoneCarriageReturns", {"main \r", "\tA\t", "\tB  "}, "", {}, "A B"},
        BadInput{
            "NameFromAnotherRootLevelIsANewRoot", {"main", "\tA", "Other", "\tB"}, "", {}, "A"},
        // A byte order mark before the first line is no part of the first name.
        BadInput{"Utf8ByteOrderMark", {"\xEF\xBB\xBFmain", "\tA"}, "", {}, "A"},
        BadInput{"ControlByteStartsAName",
                 {"main", "\t\x1B]0;TITLE\a"},
                 "The caller table is damaged: line 2 starts its name with the control byte 0x1B",
                 {},
                 ""},
        BadInput{"ControlByteStartsARoot",
                 {"\x01main"},
                 "The caller table is damaged: line 1 starts its name with the control byte 0x01",
                 {},
                 ""}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return std::string(param.param.name); });

TEST(CallGraph, WarningsStopAtAHundredAndCountTheRest) {
  std::vector<std::string> lines = {"main"};
  for (int i = 0; i < 150; ++i) lines.push_back("");
  const CallGraph graph = BuildCallGraph(Lines(lines), {});
  ASSERT_EQ(graph.Warnings.size(), kMaxCallTableWarnings + 1);
  EXPECT_EQ(graph.Warnings.back(), "50 more warnings not shown");
}

TEST(CallGraph, TheDamagedFixtureIsRejected) {
  const CallGraph graph = FixtureGraph("damaged_callertable.txt");
  ASSERT_TRUE(graph.Error);
  EXPECT_EQ(*graph.Error,
            "The caller table is damaged: line 3 is 3 tabs deep, more than one below the line "
            "before it (1 tab)");
}

}  // namespace
}  // namespace vantrel
