#include "project/call_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "project/device_stack.h"
#include "project_fixture.h"
#include "support/event_pump.h"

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
    NoEventPump pump;
    AnalyseListing(lines, StringList(), tables, pump);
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
      {"IgnoringCase", {"main", "\tSend", "\t\tPut", "\tLoop", "\t\tSEND"}, 3,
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
