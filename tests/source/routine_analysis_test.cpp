/*
 * Runs the routine analysis over short sources written in the tests and compares the six lists it
 * fills. A case becomes a model of lines, comment states and listing tables; AnalyseRoutine scans
 * it from a zero-based start index, and ListsOf takes a snapshot for comparison. Lines and their
 * states must be in place before a scan, and each scan replaces the lists in model.Results, so a
 * test reads them before the next call. Further tests cover the limit on block depth, a whole unit
 * against a golden file, and the search for the routines that use a global, which refills the same
 * lists.
 */
#include "source/routine_analysis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "source_test_support.h"
#include "support/errors.h"
#include "testing/linear_name_lookup.h"

namespace vantrel {
namespace {

using testing::WorkModel;

using testing::Joined;
using testing::LinearNameLookup;
using testing::ListsOf;
using testing::SixLists;

// A variable of the unit "U" owned by a routine ("" for a global).
VariableItem Var(std::string name, std::string routine, std::string module = "U") {
  // The 1 and the 0 are the same for every variable made here, so the cases differ in name, module
  // and routine alone.
  return VariableItem{std::move(name), 1, 0, std::move(module), std::move(routine)};
}

// The cases below fill these fields by position, so a field added in the middle means changing
// every case.
struct RoutineCase {
  // Ends up in the GoogleTest name, so it must be unique among the cases and hold no blanks or
  // punctuation.
  const char* title;
  std::vector<std::string> source;
  // The case of the name does not matter: "MAIN" is accepted where the routine table says "main".
  const char* routine;
  // Zero-based index of the line where the scan begins. For most cases that is the heading at 0,
  // but Basic starts at 2 and one main case at 6, inside the body.
  std::uint32_t start;
  // The variables the listing knows. A local declared in the source but absent from this table is
  // expected among the eliminated locals, except for main.
  std::vector<VariableItem> variables;
  // Names that count as globals. In Basic "i" and "a" are in this list too, yet they are not
  // reported as used globals, because the routine's own variables come first.
  std::vector<std::string> globals;
  // A used name found here is expected among the called routines, unless the routine declares the
  // same name itself.
  std::vector<std::string> routines;
  // Given in the order parameters, locals, eliminated locals, used identifiers, used globals,
  // called routines. The entries are sorted ignoring case, so "Bar" stands between "b" and "g1".
  SixLists expected;
};

// The unit's lines as the reload leaves them: normalised, with the states of the lines as
// they were loaded.
WorkModel ModelFor(const RoutineCase& c) {
  // The comment states come from the lines as loaded, so they have to be computed before
  // LocateUnitRoutines rewrites the text.
  WorkModel model = testing::ModelWithLines(c.source);
  // The base name "U" ties the model to the module of the variables. In Basic a variable of module
  // "Other" and one of "U " with a trailing blank are left out, while "u" matches.
  model.Unit.UnitFile = "C:\\Proj\\U.mpas";
  // The routine table is still empty at this point, so no unit routine is recorded. The call is
  // here for the lines it normalises; the scan gets its start from the case.
  LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
  model.Listing.VariableTable = c.variables;
  model.Listing.GlobalNames = StringList(c.globals);
  for (const std::string& name : c.routines) model.Listing.RoutineTable.push_back({name, "U"});
  return model;
}

// The fixture adds nothing of its own. The leading :: is needed because plain testing means
// vantrel::testing in this namespace. The parameterised runs carry the prefix "Cases/", which
// keeps their suite apart from the plain tests of the same name below.
class AnalyseRoutineTest : public ::testing::TestWithParam<RoutineCase> {};

// Analyses each case twice, with the default name lookup and with LinearNameLookup, and expects
// the same lists from both, so the two ways of looking up names cannot drift apart unnoticed.
TEST_P(AnalyseRoutineTest, FillsTheSixLists) {
  const RoutineCase& c = GetParam();
  WorkModel model = ModelFor(c);
  // An entry from an earlier analysis must be gone afterwards. If the lists were appended to
  // instead of refilled, "left over" would show up in the used globals.
  model.Results.UsedGlobals.Add("left over");
  AnalyseRoutine(model.Listing, model.Unit, c.start, c.routine, model.Results);
  EXPECT_EQ(ListsOf(model), c.expected);

  // A second model is built from the case, so nothing the first analysis left behind can make this
  // one pass.
  WorkModel linear = ModelFor(c);
  AnalyseRoutine(linear.Listing, linear.Unit, c.start, c.routine, linear.Results,
                 LinearNameLookup(linear.Listing));
  EXPECT_EQ(ListsOf(linear), c.expected);
}

// Shared by both main cases. The main body opens at index 5, so start 6 is the first line after
// its "begin", which is also what the one-based line number of that "begin" gives when used as an
// index. From start 1 the scan meets the declaration of "flag" and the whole of Foo first. "Get"
// stands at index 10 and is still expected there, so Foo's own "end" must not stop the scan.
const std::vector<std::string> kMainProgram = {"program P;",
                                               "var flag: byte;",
                                               "procedure Foo;",
                                               "begin",
                                               "end;",
                                               "begin",
                                               "  flag := 1;",
                                               "  Foo;",
                                               "  while flag do",
                                               "  begin",
                                               "    flag := Get;",
                                               "  end;",
                                               "end."};

// Basic shows most rules at once. "a (FARG)" is listed as the parameter "a", and "b (FARG)" is
// found although its routine is written "FOO". "j" precedes "i" in the table but follows it in the
// result. "unused" is declared in the source and missing from the table, so it is an eliminated
// local. "Bar" is both a global name and a routine, and is reported as a call, not as a used
// global. "Other" is neither, so it is just a used identifier. The lambda at the end turns each
// title into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyseRoutineTest,
    ::testing::Values(
        RoutineCase{"Basic",
                    {"program U;", "var g1: byte;", "procedure Foo(a: byte; var b: word);", "var",
                     "  i, j: byte;", "  unused: word;", "begin", "  i := a + g1;",
                     "  b := Bar(i) + g2 + Other;", "  j := unused;", "end;",
                     "procedure Bar(x: byte): byte;"},
                    "Foo",
                    2,
                    {Var("a (FARG)", "Foo"), Var("b (FARG)", "FOO", "u"), Var("j", "Foo"),
                     Var("i", "Foo"), Var("x (FARG)", "Bar"), Var("g1", ""),
                     Var("k", "Foo", "Other"), Var("m", "Foo", "U ")},
                    {"g1", "g2", "i", "a", "Bar"},
                    {"Foo", "Bar"},
                    {{"a", "b"},
                     {"i", "j"},
                     {"unused"},
                     {"a", "b", "Bar", "g1", "g2", "i", "j", "Other", "unused"},
                     {"g1", "g2"},
                     {"Bar"}}},
        // A case, an assembler block and a record each close with an "end" of their own, so
        // the lines after them still belong to the routine.
        RoutineCase{"CaseEndClosesOnlyTheCase",
                    {"procedure Foo;", "begin", "  case x of", "    1: y := 2;", "  end;",
                     "  z := Late;", "end;", "after := 1;"},
                    "Foo",
                    0,
                    {},
                    {"x", "z", "Late", "after"},
                    {"Foo"},
                    {{}, {}, {}, {"Late", "x", "y", "z"}, {"Late", "x", "z"}, {}}},
        RoutineCase{"AsmBlockOverLines",
                    {"procedure Foo;", "begin", "  asm", "    NOP", "  end;", "  z := 1;",
                     "end;", "after := 1;"},
                    "Foo",
                    0,
                    {},
                    {"z", "after"},
                    {},
                    {{}, {}, {}, {"NOP", "z"}, {"z"}, {}}},
        RoutineCase{"AsmBlockOnOneLine",
                    {"procedure Foo;", "begin", "  asm NOP end;", "  Bar(z);", "end;",
                     "after := 1;"},
                    "Foo",
                    0,
                    {},
                    {"z", "after"},
                    {"Foo", "Bar"},
                    {{}, {}, {}, {"Bar", "NOP", "z"}, {"z"}, {"Bar"}}},
        RoutineCase{"CaseInsideNestedBlocks",
                    {"procedure Foo;", "begin", "  if a then", "  begin", "    case b of",
                     "      1: begin c := 1; end;", "    end;", "    d := 2;", "  end;",
                     "  e := 3;", "end;", "after := 1;"},
                    "Foo",
                    0,
                    {},
                    {"a", "b", "c", "d", "e", "after"},
                    {},
                    {{}, {}, {}, {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}, {}}},
        RoutineCase{"TwoDeclarationsOnOneLine",
                    {"procedure Foo;", "var a: byte; b: word;", "begin", "  a := b;", "end;"},
                    "Foo",
                    0,
                    {},
                    {},
                    {},
                    {{}, {}, {"a"}, {"a", "b"}, {}, {}}},
        RoutineCase{"ConstSectionGivesEliminatedLocals",
                    {"procedure Foo;", "var n: byte;", "const", "  LIMIT = 10;", "begin",
                     "  n := LIMIT;", "end;"},
                    "Foo",
                    0,
                    {Var("n", "Foo")},
                    {"LIMIT", "n"},
                    {},
                    {{}, {"n"}, {"LIMIT"}, {"LIMIT", "n"}, {}, {}}},
        RoutineCase{"MainStartsInsideItsBody",
                    kMainProgram,
                    "main",
                    6,
                    // A local of main's own (a "FLOC_" cell is the compiler's: CompilerCells).
                    {Var("i", "main", "u")},
                    {"flag", "Get"},
                    {"main", "Foo"},
                    {{}, {"i"}, {}, {"flag", "Foo", "Get"}, {"flag", "Get"}, {"Foo"}}},
        RoutineCase{"MainKeepsNoEliminatedLocals",
                    kMainProgram,
                    "MAIN",
                    1,
                    {},
                    {"flag"},
                    {"main", "Foo"},
                    {{}, {}, {}, {"flag", "Foo", "Get"}, {"flag"}, {"Foo"}}},
        RoutineCase{"OneLineBody",
                    {"procedure Foo;", "begin Bar(x); end;", "y := 1;"},
                    "Foo",
                    0,
                    {},
                    {"x", "y"},
                    {"Bar"},
                    {{}, {}, {}, {"Bar", "x"}, {"x"}, {"Bar"}}},
        // A record type declared before the body closes with an "end" that ends nothing.
        RoutineCase{"RecordTypeBeforeTheBody",
                    {"procedure Foo;", "type R = record", "  a: byte;", "end;", "begin",
                     "  x := 1;", "end;", "after := 1;"},
                    "Foo",
                    0,
                    {Var("p (FARG)", "Foo")},
                    {"x", "after"},
                    {},
                    {{"p"}, {}, {}, {"x"}, {"x"}, {}}},
        RoutineCase{"RecordTypeOnOneLineBeforeTheVarSection",
                    {"procedure Foo;", "type T = record a: byte; end;", "var", "  n, m: byte;",
                     "begin", "  n := g;", "  Bar;", "end;", "after := 1;"},
                    "Foo",
                    0,
                    {Var("n", "Foo")},
                    {"g", "after"},
                    {"Foo", "Bar"},
                    {{}, {"n"}, {"m"}, {"Bar", "g", "n"}, {"g"}, {"Bar"}}},
        // The known limit: a variant record closes its record and its case with one "end", so
        // one level stays open and the scan runs on through the next routine's body.
        RoutineCase{"VariantRecordLeavesOneLevelOpen",
                    {"procedure Foo;", "type V = record", "  case k: byte of", "    0: (a: byte);",
                     "end;", "begin", "  x := 1;", "end;", "procedure Bar;", "begin", "  y := 2;",
                     "end;"},
                    "Foo",
                    0,
                    {},
                    {"x", "y"},
                    {"Foo", "Bar"},
                    {{}, {}, {}, {"Bar", "x", "y"}, {"x", "y"}, {"Bar"}}},
        // The routine's own declarations shadow routines of the same name: the local "start"
        // and the parameter "count" are no calls of the routines Start and Count.
        RoutineCase{"OwnNamesShadowRoutines",
                    {"procedure WaitTicks(count: word);", "var", "  start: word;",
                     "  spare: byte;", "begin", "  start := TickCount + count;",
                     "  spare := Clamp(start);", "end;"},
                    "WaitTicks",
                    0,
                    {Var("start", "WaitTicks"), Var("count (FARG)", "WaitTicks")},
                    {"TickCount", "start"},
                    {"WaitTicks", "Start", "Count", "Spare", "Clamp"},
                    {{"count"},
                     {"start"},
                     {"spare"},
                     {"Clamp", "count", "spare", "start", "TickCount"},
                     {"TickCount"},
                     {"Clamp"}}},
        RoutineCase{"BeginAndEndLinesFeedTheBodyButNotHeaderOrVars",
                    {"procedure Foo(p: byte);", "var q: byte;", "begin r := q;", "s := p;",
                     "u := 3; end;", "v := 4;"},
                    "Foo",
                    0,
                    {Var("p (FARG)", "Foo")},
                    {"p", "q", "r", "u", "v"},
                    {},
                    {{"p"}, {}, {"q"}, {"p", "q", "r", "s", "u"}, {"r", "u"}, {}}},
        RoutineCase{"VarAfterTheBodyBeganStartsAVarSection",
                    {"procedure Foo;", "begin", "  a := 1;", "var b: byte;", "  c := 2;", "begin",
                     "  d := 3;", "end;", "end;"},
                    "Foo",
                    0,
                    {},
                    {},
                    {},
                    {{}, {}, {"b", "c"}, {"a", "d"}, {}, {}}},
        RoutineCase{"CommentLinesAreSkipped",
                    {"procedure Foo;", "begin", "{ end; hidden := 1;", "  still := 2; }",
                     "  (* x *) y := 3;", "  z := 4;", "end;"},
                    "Foo",
                    0,
                    {},
                    {"hidden", "still", "y", "z"},
                    {},
                    {{}, {}, {}, {"z"}, {"z"}, {}}},
        RoutineCase{"ParameterNamesLoseTheirLastSevenCharacters",
                    {"procedure Foo;"},
                    "Foo",
                    0,
                    {Var("speed (FARG)", "Foo"), Var("FARG", "Foo"), Var("farg_x", "Foo"),
                     Var("speed (FARG)", "foo")},
                    {},
                    {},
                    {{"", "speed", "speed"}, {"farg_x"}, {}, {}, {}, {}}},
        RoutineCase{"StartBeyondTheSourceScansNothing",
                    {"procedure Foo;", "begin", "x := 1;", "end;"},
                    "Foo",
                    10,
                    {Var("n", "Foo")},
                    {"x"},
                    {},
                    {{}, {"n"}, {}, {}, {}, {}}}),
    [](const ::testing::TestParamInfo<RoutineCase>& param) { return param.param.title; });

// Each source line opens one more block, so the line at index k brings the depth to k. Depth 255
// is accepted and the 256th "begin" raises OverflowError.
TEST(AnalyseRoutineTest, BlockDepthOverflowsAt256) {
  std::vector<std::string> source = {"procedure Foo;"};
  // The numbered name after each "begin" records how far the scan came: "v256" must be missing, as
  // its line fails before the name is gathered.
  for (int k = 1; k <= 256; ++k) source.push_back("begin v" + std::to_string(k));
  WorkModel model = testing::ModelWithLines(source);
  try {
    AnalyseRoutine(model.Listing, model.Unit, 0, "Foo", model.Results);
    // FAIL leaves the test at once, so the checks on the partial lists below run only after the
    // expected exception.
    FAIL() << "256 nested begins did not fail";
  } catch (const OverflowError& e) {
    EXPECT_STREQ(e.what(), "Integer overflow");
  }
  // What was gathered up to the failing line stays, unsorted.
  ASSERT_EQ(model.Results.UsedIdentifiers.Count(), 255u);
  // Index 9 holds "v10" in source order. Sorted as text, "v10" would stand directly behind "v1",
  // at index 1.
  EXPECT_EQ(model.Results.UsedIdentifiers[9], "v10");
  EXPECT_EQ(model.Results.UsedIdentifiers[254], "v255");

  source.pop_back();
  // The last "begin" gives way to an "end;", so the depth peaks at 255 and falls to 254. The
  // source ends with blocks still open, and that is no error.
  source.push_back("end;");
  WorkModel fits = testing::ModelWithLines(source);
  EXPECT_NO_THROW(AnalyseRoutine(fits.Listing, fits.Unit, 0, "Foo", fits.Results));
  EXPECT_EQ(fits.Results.UsedIdentifiers.Count(), 255u);
}

// Shows that "begin", "case" and "asm" raise the same counter, so a mix of them meets the limit
// just as 256 "begin" lines do.
TEST(AnalyseRoutineTest, BlockOpenersShareTheDepthLimit) {
  // begin + 254 cases = 255 levels fit; one more case is the 256th level.
  std::vector<std::string> source = {"procedure Foo;", "begin"};
  for (int k = 1; k <= 254; ++k) source.push_back("case v" + std::to_string(k) + " of");
  // ModelWithLines takes its lines by value, so source stays intact and can grow by one line for
  // the second half.
  WorkModel fits = testing::ModelWithLines(source);
  EXPECT_NO_THROW(AnalyseRoutine(fits.Listing, fits.Unit, 0, "Foo", fits.Results));

  // An "asm" instead of another "case" is the 256th level here, which covers the third kind of
  // opener as well.
  source.push_back("asm");
  WorkModel overflows = testing::ModelWithLines(source);
  EXPECT_THROW(AnalyseRoutine(overflows.Listing, overflows.Unit, 0, "Foo", overflows.Results),
               OverflowError);
}

// Runs the steps of a reload on a fixture unit, then analyses its routines and searches for users
// of three globals. All of it goes into one text output, so any change in a list shows up as a
// line of the golden diff.
TEST(AnalyseRoutineTest, WholeUnitMatchesGolden) {
  WorkModel model;
  model.Unit.UnitFile = "C:\\Proj\\Motor.mpas";
  model.Unit.SourceLines.LoadFromFile(testing::SourceFixture("motor.mpas"));
  // "Run" belongs to Pump, so it does not become a routine of this unit, though it stays in the
  // table that the analysis looks names up in.
  model.Listing.RoutineTable = {{"Start", "Motor"}, {"Speed", "Motor"}, {"Helper", "Motor"},
                                {"Stop", "Motor"},  {"Ext", "Motor"},   {"Run", "Pump"}};
  model.Listing.VariableTable = {Var("count", "", "Motor"),  Var("label_text", "", "Motor"),
                                 Var("i", "Start", "Motor"), Var("speed (FARG)", "Start", "Motor"),
                                 Var("s", "", "Motor"),      Var("x", "", "Pump")};
  model.Listing.GlobalNames = testing::ListOf({"count", "label_text", "s", "x"});
  // Has to come after the routine table is filled, since the unit's routines are chosen from it,
  // and before the loop, which reads the names and starts found here.
  testing::PrepareUnit(model);

  std::vector<std::string> output;
  const auto section = [&output](const std::string& title, const StringList& list) {
    output.push_back("  " + title + ": " + Joined(list.Lines()));
  };
  // Names and starts are parallel lists, so one index serves both. A routine without a usable
  // heading has start 0 and is scanned from the top of the file.
  for (std::size_t k = 0; k < model.Unit.UnitRoutines.Count(); ++k) {
    AnalyseRoutine(model.Listing, model.Unit, model.Unit.UnitRoutineStarts[k],
                   std::string(model.Unit.UnitRoutines[k]), model.Results);
    output.push_back(std::string(model.Unit.UnitRoutines[k]) + " from line " +
                     std::to_string(model.Unit.UnitRoutineStarts[k]));
    // The lists are turned into text at once, because the next pass refills the same
    // model.Results.
    section("Parameters", model.Results.Parameters);
    section("Local variables", model.Results.LocalVariables);
    section("Eliminated locals", model.Results.EliminatedLocals);
    section("Used identifiers", model.Results.UsedIdentifiers);
    section("Used globals", model.Results.UsedGlobals);
    section("Called routines", model.Results.CalledRoutines);
  }
  for (const char* global : {"count", "s", "x"}) {
    // A fresh list for each global, since the search appends to what it is given.
    StringList users;
    FindRoutinesUsingGlobal(model.Listing, model.Unit, global, users, model.Results);
    output.push_back(std::string("Users of ") + global + ": " + Joined(users.Lines()));
  }
  testing::ExpectMatchesGolden(output, testing::SourceFixture("motor.analysis.golden"));
}

// Names and starts are set by hand to bring together duplicates, another case and an order that
// differs from the source.
TEST(FindRoutinesUsingGlobalTest, AppendsEachUserOnceInUnitRoutineOrder) {
  WorkModel model =
      testing::ModelWithLines({"procedure A;", "begin g := 1; end;", "procedure B;",
                               "begin x := 2; end;", "procedure C;", "begin G := 3; end;"});
  // "c" repeats "C" in another case and shares its start, and "Zed" scans the same lines again.
  // All three use the global, so only the check for names already in the list keeps the result
  // short.
  model.Unit.UnitRoutines = testing::ListOf({"C", "B", "A", "c", "Zed"});
  model.Unit.UnitRoutineStarts = {4, 2, 0, 4, 4};
  model.Listing.GlobalNames = testing::ListOf({"g", "x"});
  // The list already holds "Zed", which must stay in front and must not be added a second time.
  StringList result = testing::ListOf({"Zed"});
  FindRoutinesUsingGlobal(model.Listing, model.Unit, "G", result, model.Results);
  // "C" comes before "A" because the unit's list has them in that order. The global is asked for
  // as "G", and A's lower-case "g" still counts as a use.
  EXPECT_EQ(result.Lines(), (std::vector<std::string>{"Zed", "C", "A"}));
  // The six lists hold the last routine's results.
  EXPECT_EQ(model.Results.UsedIdentifiers.Lines(), std::vector<std::string>{"G"});

  // "y" is no global and no routine uses it, so nothing is appended.
  StringList none;
  FindRoutinesUsingGlobal(model.Listing, model.Unit, "y", none, model.Results);
  EXPECT_TRUE(none.Empty());
}

// Analyses a routine, then uses a name from its called routines to analyse the callee with the
// same result lists.
TEST(AnalyseRoutineTest, RoutineNameMayBeAnEntryOfTheListsItRefills) {
  // A name too long for the string's inner buffer, so that a sanitizer sees a dangling use.
  const std::string callee = "Callee_with_a_long_name";
  WorkModel model = testing::ModelWithLines(
      {"procedure A;", "begin " + callee + "; end;", "procedure " + callee + ";", "begin x; end;"});
  // The entries have an empty module, and the call is still recognised by its name.
  model.Listing.RoutineTable = {{"A", ""}, {callee, ""}};
  // Var gives the module "U", which matches the base name of the unit file set below, so "n" is
  // found as a local of the callee.
  model.Listing.VariableTable = {Var("n", callee)};
  model.Unit.UnitFile = "U.mpas";
  AnalyseRoutine(model.Listing, model.Unit, 0, "A", model.Results);
  ASSERT_EQ(model.Results.CalledRoutines.Lines(), std::vector<std::string>{callee});
  // Index 2 is the callee's heading. Its body uses just "x", so the lists afterwards show that
  // nothing of A's analysis remains.
  AnalyseRoutine(model.Listing, model.Unit, 2, std::string(model.Results.CalledRoutines[0]),
                 model.Results);
  EXPECT_EQ(model.Results.LocalVariables.Lines(), std::vector<std::string>{"n"});
  EXPECT_EQ(model.Results.UsedIdentifiers.Lines(), std::vector<std::string>{"x"});
}

// One start without a matching name breaks the rule that the two lists run in parallel. The search
// is expected to report that with a RangeError instead of passing over the entry.
TEST(FindRoutinesUsingGlobalTest, MissingRoutineNameIsARangeError) {
  WorkModel model = testing::ModelWithLines({"procedure A;"});
  model.Unit.UnitRoutineStarts = {0};
  StringList result;
  EXPECT_THROW(FindRoutinesUsingGlobal(model.Listing, model.Unit, "g", result, model.Results),
               RangeError);
}

}  // namespace
}  // namespace vantrel
