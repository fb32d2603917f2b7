/*
 * Checks how a unit's routines are found and placed: which table entries belong to the unit, at
 * which line each heading stands, and how the list is sorted. LocateUnitRoutines reads the source
 * lines with their comment states, the routine table, the unit's file name and the listing, so the
 * tests set these up first and then compare the names, the parallel starts and the kind of file.
 * Starts are zero-based indexes in which 0 means no heading was found, except that main takes the
 * listing's line number as it stands. The tests of HeadingLineInFile and DeclaresInterruptVector
 * build on those two lists.
 */
#include "source/unit_routines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "source_test_support.h"
#include "support/errors.h"

namespace vantrel {
namespace {

using testing::WorkModel;

using testing::ExpectMatchesGolden;
using testing::PrepareUnit;
using testing::SourceFixture;

// A backslash, a slash and a drive colon all end the folder part. Only the last dot after it
// starts the extension, so "motor.x.mpas" keeps "motor.x" and the dot in "Proj.d" is left alone. A
// name that is all extension gives an empty base.
TEST(UnitBaseNameOfTest, DropsFolderAndLastExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Proj\\Motor.mpas", "Motor"},
      {"Motor.mpas", "Motor"},
      {"/home/p/motor.x.mpas", "motor.x"},
      {"C:Motor.mpas", "Motor"},
      {"C:\\Proj.d\\Motor", "Motor"},
      {"Motor", "Motor"},
      {".mpas", ""},
      {"", ""},
      {"C:\\Proj\\", ""}};
  for (const auto& [path, base] : cases) EXPECT_EQ(UnitBaseNameOf(path), base) << path;
}

// What a located unit must look like. Both flags can be false, for a file that opens with neither
// kind word.
struct UnitExpectation {
  std::vector<std::string> routines;
  // Parallel to routines and in the same sorted order; 0 stands for a routine without a usable
  // heading.
  std::vector<std::uint32_t> starts;
  bool isProgram;
  bool isUnit;
};

// Builds a model from a fixture file. The file name also serves as the unit's path, so
// "motor.mpas" picks the routines of module "Motor", ignoring case. Without a listing, main gets
// no start.
WorkModel LocatedFixture(const std::string& file, TProcedureList routines,
                             std::vector<std::string> listing = {}) {
  WorkModel model;
  model.Unit.UnitFile = "C:\\Proj\\" + file;
  model.Unit.SourceLines.LoadFromFile(SourceFixture(file));
  model.Listing.RoutineTable = std::move(routines);
  model.ListingLines = StringList(std::move(listing));
  // Comes last because it reads everything set above: the file name, the lines, the routine table
  // and the listing.
  PrepareUnit(model);
  return model;
}

// Uses EXPECT throughout, so one wrong list does not hide the state of the others.
void ExpectUnit(const WorkModel& model, const UnitExpectation& expected) {
  EXPECT_EQ(model.Unit.UnitRoutines.Lines(), expected.routines);
  EXPECT_EQ(model.Unit.UnitRoutineStarts, expected.starts);
  EXPECT_EQ(model.Unit.IsProgramFile, expected.isProgram);
  EXPECT_EQ(model.Unit.IsUnitFile, expected.isUnit);
}

TEST(LocateUnitRoutinesTest, UnitTakesHeadingsFromItsImplementationPart) {
  // Interface headings, forward and external declarations and a heading inside a comment give
  // no starts; module names match ignoring case; routines of other modules stay out.
  const WorkModel model = LocatedFixture("motor.mpas", {{"Start", "Motor"},
                                                            {"Speed", "Motor"},
                                                            {"Helper", "MOTOR"},
                                                            {"Stop", "motor"},
                                                            {"Missing", "Motor"},
                                                            {"Other", "Pump"},
                                                            {"Ext", "Motor"},
                                                            {"Start", "Motor "}});
  // "Start" appears once, so its second entry, whose module has a trailing blank, was left out.
  // "Missing" has no heading and "Ext" just an external one, yet both stay in the list with start
  // 0.
  ExpectUnit(model, {{"Ext", "Helper", "Missing", "Speed", "Start", "Stop"},
                     {0, 31, 0, 26, 18, 36},
                     false,
                     true});
}

// Does the steps of PrepareUnit one by one, because the states must be copied between computing
// them and locating the routines.
TEST(LocateUnitRoutinesTest, NormalisesCodeLinesButKeepsTheirLoadedStates) {
  WorkModel model;
  model.Unit.UnitFile = "Motor.mpas";
  model.Unit.SourceLines.LoadFromFile(SourceFixture("motor.mpas"));
  TrimLines(model.Unit.SourceLines, DropLeadingBlank | DropTrailingBlank);
  ComputeLineStates(model.Unit);
  const std::vector<LineStatesEntry> loadedStates = model.Unit.LineStates;
  LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
  ExpectMatchesGolden(model.Unit.SourceLines.Lines(), SourceFixture("motor.normalised.golden"));
  // The text of the lines has changed by now, so this fails if the states were computed again from
  // the normalised lines.
  EXPECT_EQ(model.Unit.LineStates, loadedStates);
}

// "main" is put first although "Blink" sorts before it. Its 17 is the number in the marker line
// after "_main:", while 6 and 11 are zero-based indexes of headings in the source.
TEST(LocateUnitRoutinesTest, ProgramTakesMainFromTheListing) {
  const WorkModel model = LocatedFixture(
      "project.mpas",
      {{"Blink", "Project"}, {"main", "Project"}, {"Twice", "Project"}, {"Start", "Motor"}},
      {"Project_Blink:", ";Project.mpas,7 :: begin", "_main:", ";Project.mpas,17 :: begin",
       "  CALL _Blink"});
  // The listing's line number is kept as it stands.
  ExpectUnit(model, {{"main", "Blink", "Twice"}, {17, 6, 11}, true, false});
}

TEST(LocateUnitRoutinesTest, UnitOpeningWithACommentFindsItsHeadings) {
  // The header comment does not hide the unit line, so the implementation part is entered.
  const WorkModel model = LocatedFixture("quiet.mpas", {{"Hush", "Quiet"}});
  // Start 5 could not be found without entering the implementation part, where a unit's headings
  // are taken from.
  ExpectUnit(model, {{"Hush"}, {5}, false, true});
}

TEST(LocateUnitRoutinesTest, KindOfFileComesFromTheFirstLineThatHoldsCode) {
  struct Case {
    std::vector<std::string> lines;
    bool isProgram;
    bool isUnit;
  };
  const std::vector<Case> cases = {
      // The first line holds code: a plain prefix test, as it always was.
      {{"program P;"}, true, false},
      {{"  Program P;"}, true, false},
      {{"PROGRAMS"}, true, false},
      {{"unitx"}, false, true},
      // Comment lines before the code are passed over.
      {{"{ header }", "unit U;"}, false, true},
      {{"// header", "", "unit U;"}, false, true},
      {{"(* licence", "   any text", "*)", "unit U;"}, false, true},
      {{"{ c }", "program P;"}, true, false},
      // Code after a comment on the same line counts, also where a block comment closes.
      {{"{ c } unit U;"}, false, true},
      {{"(* licence", "*) unit U;"}, false, true},
      // Only the first line with code decides; a kind word inside a comment does not.
      {{"{ c }", "x := 1;", "unit U;"}, false, false},
      {{"{ unit U; }", "interface"}, false, false},
      {{"// unit"}, false, false},
      // No code at all: neither.
      {{"{ a }", "// b", "(* c", "d *)"}, false, false},
      {{}, false, false}};
  for (const Case& c : cases) {
    WorkModel model = testing::ModelWithLines(c.lines);
    // Both flags begin with the opposite of the expected value, so a call that leaves one unset
    // fails, even when there are no lines at all.
    model.Unit.IsProgramFile = !c.isProgram;
    model.Unit.IsUnitFile = !c.isUnit;
    LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
    // Calling back on an empty vector is undefined, so the case without lines needs a text of its
    // own.
    const std::string shown = c.lines.empty() ? "(no lines)" : c.lines.back();
    EXPECT_EQ(model.Unit.IsProgramFile, c.isProgram) << shown;
    EXPECT_EQ(model.Unit.IsUnitFile, c.isUnit) << shown;
  }
}

// An ordinary start becomes a line number by adding one for the zero-based index and then the
// blank lines removed from the top of the file.
TEST(HeadingLineInFileTest, CountsTheRemovedBlankLinesAndTakesMainAsTheListingGivesIt) {
  UnitState unit;
  unit.UnitRoutines = StringList(std::vector<std::string>{"main", "A", "B", " Main "});
  // The starts belong to the names above by position. The 0 of "B" means that no heading was
  // found.
  unit.UnitRoutineStarts = {17, 6, 0, 9};
  unit.LeadingBlankLines = 2;
  // Without a start from the listing, main's start is an index like the others.
  EXPECT_EQ(HeadingLineInFile(unit, 0), 20u);
  unit.MainStartFromListing = true;
  EXPECT_EQ(HeadingLineInFile(unit, 0), 17u);  // the listing's line, as it stands
  EXPECT_EQ(HeadingLineInFile(unit, 1), 9u);   // index 6, the 7th line, two blank ones above
  EXPECT_EQ(HeadingLineInFile(unit, 2), std::nullopt);  // no heading found
  // Here 9 is the start itself. Treated as an index it would give 9 + 1 + 2 = 12, so the blanks
  // and the case of " Main " must not keep it from being taken for main.
  EXPECT_EQ(HeadingLineInFile(unit, 3), 9u);            // main's name as the lookup reads it
  EXPECT_EQ(HeadingLineInFile(unit, 4), std::nullopt);  // beyond the routines
}

// The word may stand directly behind the semicolon, in any case, or open the next line. A longer
// word such as "ivt_table", a parameter name or a comment does not count.
TEST(DeclaresInterruptVectorTest, TheWordIvAfterASemicolonOfTheHeading) {
  struct Case {
    const char* heading;
    const char* next;
    bool entry;
  };
  const Case cases[] = {
      {"procedure Timer2_ISR(); iv IVT_ADDR_T2INTERRUPT; ics ICS_AUTO;", "", true},
      {"procedure Timer2_ISR();IV IVT_ADDR_T2INTERRUPT;", "", true},
      {"procedure Timer2_ISR();", "  iv IVT_ADDR_T2INTERRUPT;", true},  // on the next line
      {"procedure Timer2_ISR(); // iv IVT_ADDR_T2INTERRUPT;", "", false},  // a comment
      {"procedure Ivy(ivory : byte);", "", false},
      {"procedure Tick(); ivt_table;", "", false},  // another word
      {"procedure Tick();", "var iv : byte;", false},
  };
  for (const Case& c : cases) {
    UnitState unit;
    // The heading stands at index 1, not 0, because a start of 0 means that no heading was found.
    unit.SourceLines = StringList(std::vector<std::string>{"unit U;", c.heading, c.next});
    unit.UnitRoutines = StringList(std::vector<std::string>{"R"});
    unit.UnitRoutineStarts = {1};
    EXPECT_EQ(DeclaresInterruptVector(unit, 0), c.entry) << c.heading << " / " << c.next;
  }
  UnitState none;
  EXPECT_FALSE(DeclaresInterruptVector(none, 0));  // beyond the routines
}

// The same source is located with and without a "_main:" label in the listing, to show that the
// flag follows the listing and decides how main's start is read.
TEST(HeadingLineInFileTest, MainTakesItsLineFromTheListingOnlyWhenTheListingGivesOne) {
  const WorkModel fromListing = LocatedFixture(
      "project.mpas", {{"Blink", "Project"}, {"main", "Project"}},
      {"Project_Blink:", ";Project.mpas,7 :: begin", "_main:", ";Project.mpas,17 :: begin"});
  EXPECT_TRUE(fromListing.Unit.MainStartFromListing);
  EXPECT_EQ(HeadingLineInFile(fromListing.Unit, 0), 17u);
  // "Blink" keeps the usual sum: index 6 plus 1, with no blank lines removed above.
  EXPECT_EQ(HeadingLineInFile(fromListing.Unit, 1), 7u);

  const WorkModel withoutMarker =
      LocatedFixture("project.mpas", {{"Blink", "Project"}, {"main", "Project"}});
  EXPECT_FALSE(withoutMarker.Unit.MainStartFromListing);
  EXPECT_EQ(HeadingLineInFile(withoutMarker.Unit, 0), std::nullopt);
}

// Pairs one heading with the start it must give: 1 when it is taken for Foo, 0 when it is not.
struct HeadingCase {
  const char* heading;
  std::uint32_t start;  // of the routine Foo; the heading stands on line 1
};

class HeadingTest : public ::testing::TestWithParam<HeadingCase> {};

// The parenthesis is looked for first, so the colon inside "Foo(const s: string): byte;" does not
// matter, while "Foo: byte;" is cut at its colon. The file is a program, so no implementation part
// is needed before the heading counts.
TEST_P(HeadingTest, NameIsCutAtParenthesisThenColon) {
  WorkModel model = testing::ModelWithLines({"program P;", GetParam().heading});
  model.Unit.UnitFile = "P.mpas";
  model.Listing.RoutineTable = {{"Foo", "P"}};
  LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
  EXPECT_EQ(model.Unit.UnitRoutineStarts, std::vector<std::uint32_t>{GetParam().start});
}

// The headings that give 0 are those with "forward", "external" or a body on the same line, one
// without a name, one without a blank after the keyword, and one that does not open its line. A
// comment inside the heading or extra blanks do no harm.
INSTANTIATE_TEST_SUITE_P(Cases, HeadingTest,
                         ::testing::Values(HeadingCase{"procedure Foo(a: byte);", 1},
                                           HeadingCase{"procedure Foo ;", 1},
                                           HeadingCase{"function Foo: byte;", 1},
                                           HeadingCase{"function Foo(const s: string): byte;", 1},
                                           HeadingCase{"  procedure   foo ;  { c }", 1},
                                           HeadingCase{"procedure Foo{x}(a: byte);", 1},
                                           HeadingCase{"procedure Foo; forward;", 0},
                                           HeadingCase{"procedure Foo; external;", 0},
                                           HeadingCase{"procedure Foo; begin x := 1; end;", 0},
                                           HeadingCase{"Procedure", 0},
                                           HeadingCase{"procedureFoo;", 0},
                                           HeadingCase{"x; procedure Foo;", 0}));

// The first entry named "Foo" gets 1 and then 3 from the later heading, while the second entry
// stays at 0. The starts before sorting are therefore 3 and 0.
TEST(LocateUnitRoutinesTest, LaterHeadingWinsAndOnlyTheFirstEqualEntryGetsIt) {
  WorkModel model = testing::ModelWithLines(
      {"program P;", "procedure Foo;", "begin end;", "procedure foo;", "begin end;"});
  model.Unit.UnitFile = "P.mpas";
  model.Listing.RoutineTable = {{"Foo", "P"}, {"Foo", "P"}};
  LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
  // Equal names change places in the sort, their starts with them.
  EXPECT_EQ(model.Unit.UnitRoutines.Lines(), (std::vector<std::string>{"Foo", "Foo"}));
  EXPECT_EQ(model.Unit.UnitRoutineStarts, (std::vector<std::uint32_t>{0, 3}));
}

// With 65534 letters the parenthesis is character 65535 of the text behind the keyword, the
// highest number that fits sixteen bits. With 65536 letters the parenthesis or the colon is
// character 65537, which must raise RangeError instead of wrapping round to 1.
TEST(LocateUnitRoutinesTest, HeadingPositionsAreSixteenBit) {
  for (const std::string& rest :
       {std::string(65536, 'x') + "(a);", std::string(65536, 'x') + ":"}) {
    WorkModel model = testing::ModelWithLines({"program P;", "procedure " + rest});
    model.Unit.UnitFile = "P.mpas";
    model.Listing.RoutineTable = {{"Foo", "P"}};
    EXPECT_THROW(LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit), RangeError);
  }
  WorkModel model =
      testing::ModelWithLines({"program P;", "procedure " + std::string(65534, 'x') + "(a);"});
  model.Unit.UnitFile = "P.mpas";
  EXPECT_NO_THROW(LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit));
}

// A start of 0 means that the listing gave no line number for main.
struct MainCase {
  std::vector<std::string> listing;
  std::uint32_t start;
};

class MainStartTest : public ::testing::TestWithParam<MainCase> {};

// The model holds no source lines, so whatever start main gets has to come from the listing.
TEST_P(MainStartTest, ReadsTheLineNumberAfterTheMainLabel) {
  WorkModel model;
  model.Unit.UnitFile = "Project.mpas";
  model.Listing.RoutineTable = {{"main", "Project"}};
  model.ListingLines = StringList(GetParam().listing);
  LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
  EXPECT_EQ(model.Unit.UnitRoutineStarts, std::vector<std::uint32_t>{GetParam().start});
}

// The label must fill its line exactly, apart from case; a blank on either side makes it no label.
// In the fifth case the marker with 3 lacks "begin" and is passed over, and 9 is taken before 10
// is reached. The number is the text between the comma and "::", where "$10" is read as
// hexadecimal 16. The last case is the largest value thirty-two unsigned bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainStartTest,
    ::testing::Values(
        MainCase{{"_main:", ";Project.mpas,12 :: begin"}, 12},
        MainCase{{"_MAIN:", ";Project.mpas,7 :: BEGIN"}, 7},
        MainCase{{" _main:", ";Project.mpas,7 :: begin"}, 0},
        MainCase{{"_main: ", ";Project.mpas,7 :: begin"}, 0},
        // The first line holding "BEGIN" in any case, else the listing's last line.
        MainCase{{"_main:", ";P.mpas,3 :: x := 1", "nop", ";P.mpas,9 :: Begin", ";P.mpas,10 :: "},
                 9},
        MainCase{{"_main:", "x", ";P.mpas,5 :: y"}, 5},
        MainCase{{"_main:", ";P.mpas,3 :: x := 1", "nop"}, 0}, MainCase{{"nop", "_main:"}, 0},
        // A line without "," sends the walk on to the next label.
        MainCase{{"_main:", "begin", "_main:", ";P.mpas,21 :: begin"}, 21},
        MainCase{{"_main:", ";P.mpas, $10 :: begin"}, 16},
        MainCase{{"_main:", ";P.mpas,4294967295 :: begin"}, 4294967295u}));

TEST(MainStartTest, NumbersThatDoNotFitFailAndLeaveTheRoutinesUnsorted) {
  struct Case {
    const char* marker;
    const char* message;
  };
  // Without "::" the whole rest "12 begin" is taken as the number and fails as text. -4 and
  // 4294967296 are proper integers but lie just outside the unsigned 32-bit range on either side,
  // so they fail with the other message.
  const std::vector<Case> cases = {{";P.mpas,abc :: begin", "'abc' is not a valid integer value"},
                                   {";P.mpas,12 begin", "'12 begin' is not a valid integer value"},
                                   {";P.mpas,-4 :: begin", "Range check error"},
                                   {";P.mpas,4294967296 :: begin", "Range check error"}};
  for (const Case& c : cases) {
    WorkModel model = testing::ModelWithLines({"program P;", "procedure b;"});
    model.Unit.UnitFile = "P.mpas";
    model.Listing.RoutineTable = {{"b", "P"}, {"main", "P"}};
    model.ListingLines = testing::ListOf({"_main:", c.marker});
    try {
      LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
      // ADD_FAILURE does not leave the test, so the remaining markers are still tried.
      ADD_FAILURE() << c.marker << " did not fail";
    } catch (const VantrelError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Sorting would have put "main" first. The order of the table shows that the failure came
    // before the sort, and the 1 shows that the heading of "b" had been found by then.
    EXPECT_EQ(model.Unit.UnitRoutines.Lines(), (std::vector<std::string>{"b", "main"}));
    EXPECT_EQ(model.Unit.UnitRoutineStarts, (std::vector<std::uint32_t>{1, 0}));
  }
}

// The listing lookup ignores case, but the sort moves just the exact name "main" to the front, so
// "Main" stays behind "b". There are no source lines, so "b" has start 0.
TEST(MainStartTest, MainInAnyCaseTakesTheListingStart) {
  WorkModel model;
  model.Unit.UnitFile = "P.mpas";
  model.Listing.RoutineTable = {{"b", "P"}, {"Main", "P"}};
  model.ListingLines = testing::ListOf({"_main:", ";P.mpas,8 :: begin"});
  LocateUnitRoutines(model.Listing, model.ListingLines, model.Unit);
  EXPECT_EQ(model.Unit.UnitRoutines.Lines(), (std::vector<std::string>{"b", "Main"}));
  EXPECT_EQ(model.Unit.UnitRoutineStarts, (std::vector<std::uint32_t>{0, 8}));
}

struct SortCase {
  std::vector<std::string> names;
  std::vector<std::string> sorted;
  std::vector<std::uint32_t> sortedStarts;  // the starts were 1, 2, 3, ... before sorting
};

class SortUnitRoutinesTest : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortUnitRoutinesTest, MainFirstThenUpperCaseBytesWithStartsInStep) {
  const SortCase& c = GetParam();
  WorkModel model;
  model.Unit.UnitRoutines = StringList(c.names);
  // Numbering the starts from 1 makes each one tell where its name stood before, so a start that
  // did not move with its name is easy to see.
  for (std::uint32_t k = 1; k <= c.names.size(); ++k) model.Unit.UnitRoutineStarts.push_back(k);
  SortUnitRoutines(model.Unit);
  EXPECT_EQ(model.Unit.UnitRoutines.Lines(), c.sorted);
  EXPECT_EQ(model.Unit.UnitRoutineStarts, c.sortedStarts);
}

// Names compare by their upper-case bytes, so "_x" (95) comes after "a1", whose "A" is 65; in
// lower case it would come before. In the first case "main" was second and "A" third, so the
// starts begin with 2 and 3. "Main" gets no special place and sorts under M. The digit "9" comes
// before the letters, and "z" before "Z1" as the shorter of two equal beginnings.
INSTANTIATE_TEST_SUITE_P(
    Cases, SortUnitRoutinesTest,
    ::testing::Values(
        SortCase{{"b", "main", "A", "_x", "a1"}, {"main", "A", "a1", "b", "_x"}, {2, 3, 5, 1, 4}},
        SortCase{{"b", "Main", "A", "_x", "a1"}, {"A", "a1", "b", "Main", "_x"}, {3, 5, 1, 2, 4}},
        SortCase{{"z", "9", "Z1", "main"}, {"main", "9", "z", "Z1"}, {4, 2, 1, 3}},
        // Names equal ignoring case end as the quicksort leaves them.
        SortCase{{"b", "B"}, {"B", "b"}, {2, 1}}, SortCase{{"x"}, {"x"}, {1}},
        SortCase{{}, {}, {}}));

}  // namespace
}  // namespace vantrel
