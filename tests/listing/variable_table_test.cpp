/*
 * Checks four steps on a listing's variable table: reading the section into entries, sorting them,
 * splitting each name into owner and rest, and collecting the names no routine owns. All four work
 * on the Listing part of an AnalysisModel, and each test fills that state by hand, so a failure in
 * one step does not show up in the tests of another. Reading starts from text lines, while the
 * other steps start from entries pushed straight into the table. The reading and ownership tests
 * are tables of cases, where a new rule is covered by adding a row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"

namespace vantrel {
namespace {

using testing_listing::DumpVariables;
using testing_listing::ModelOf;

// The header and two heading lines go in front, so a case states its data lines alone. The list is
// taken by value because its strings are moved into the result.
std::vector<std::string> VariablesListing(std::vector<std::string> data) {
  std::vector<std::string> lines = {std::string(kVariablesHeader), "//ADDRESS  SIZE  VARIABLE",
                                    "//------------"};
  for (std::string& line : data) lines.push_back(std::move(line));
  return lines;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and the names must
// differ within one suite. Two descriptions that differ only in punctuation would collide: "a-b"
// and "a b" both become "a_b".
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    // The cast keeps bytes above 0x7F from reaching isalnum as negative values, which is undefined
    // behaviour.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// --- Reading the section -----------------------------------------------------------------------

struct ReadCase {
  const char* what;
  // Raw lines as they would stand below the headings, with blanks and tabs kept as typed.
  std::vector<std::string> data;
  // Compared with the name as the listing spells it, before any prefix is moved.
  std::vector<std::string> hidden;
  // An empty text means that each data line was skipped. Module and Routine stay blank here
  // because reading does not fill them.
  std::string expected;  // "Name | Size | Address | Module | Routine" a line
};

class ReadVariableSectionTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadVariableSectionTest, MakesOneEntryPerAcceptedLine) {
  AnalysisModel model = ModelOf(VariablesListing(GetParam().data));
  // The list has to be in place before the call, since hiding happens while the lines are read and
  // not afterwards on the table.
  model.HideList = StringList(GetParam().hidden);
  ReadVariableSection(model.ListingLines, model.HideList, model.Listing);
  EXPECT_EQ(DumpVariables(model), GetParam().expected);
}

// The address case keeps the low 29 bits: 0xA0000100 becomes 0x00000100, 0x20000004 becomes 4, and
// -1 becomes 0x1FFFFFFF. Sizes are signed 32-bit values, so $FFFFFFFF and $80000000 count as
// negative and drop the line. A hidden line is dropped before its size matters, which is why
// "[abc]" does no harm there. Hiding needs the whole name: "Start_pwm" in the list leaves
// "Start_pwm (FARG)" in the table. Prefixes are case-sensitive, so "farg_x" stays as it is, and an
// empty name still makes an entry.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadVariableSectionTest,
    ::testing::Values(
        ReadCase{"address size and name",
                 {"0x0030 [2] Motor_Start_speed", "  $10\t[ 4 ]   Motor_count  "},
                 {},
                 "Motor_Start_speed | 2 | 0x00000030 |  | \nMotor_count | 4 | 0x00000010 |  | \n"},
        ReadCase{"lines without both brackets are skipped",
                 {"0x0030 2] a", "0x0030 [2 b", "0x0030 2 c"},
                 {},
                 ""},
        ReadCase{"sizes that are not positive are skipped",
                 {"0x0062 [0] x", "0x0062 [-3] y", "0x0062 [$FFFFFFFF] z", "0x0062 [$80000000] w"},
                 {},
                 ""},
        ReadCase{"size may carry blanks and tabs, sign and hex",
                 {"1 [\t2] a", "2 [ 3 ] b", "3 [+5] c", "4 [x1F] d", "5 [0X20] e"},
                 {},
                 "a | 2 | 0x00000001 |  | \nb | 3 | 0x00000002 |  | \nc | 5 | 0x00000003 |  | \n"
                 "d | 31 | 0x00000004 |  | \ne | 32 | 0x00000005 |  | \n"},
        ReadCase{"address keeps its low 29 bits",
                 {"0xA0000100 [1] a", "$10 [1] b", "16 [1] c", "-1 [1] d", "0x20000004 [1] e",
                  " 0xFFFFFFFFFFFFFFFF [1] f"},
                 {},
                 "a | 1 | 0x00000100 |  | \nb | 1 | 0x00000010 |  | \nc | 1 | 0x00000010 |  | \n"
                 "d | 1 | 0x1FFFFFFF |  | \ne | 1 | 0x00000004 |  | \nf | 1 | 0x1FFFFFFF |  | \n"},
        ReadCase{"hidden names ignoring case, before the rewrite, junk size never read",
                 {"0 [1] Motor_count", "1 [abc] secret", "2 [1] FARG_Start_pwm", "3 [1] \xE9t\xE9",
                  "4 [1] Start_pwm (FARG)", "5 [1] kept"},
                 {"MOTOR_COUNT", "Secret", "farg_start_PWM", "\xC9T\xC9", "Start_pwm"},
                 "Start_pwm (FARG) | 1 | 0x00000004 |  | \nkept | 1 | 0x00000005 |  | \n"},
        ReadCase{
            "prefix rewrites",
            {"0 [1] FARG_Start_pwm", "1 [1] FLOC_main_i", "2 [1] FLOC__x", "3 [6] ?lstr1_Motor",
             "4 [1] ?lstr2", "5 [1] ?lstr3__a_b", "6 [1] farg_x", "7 [1] FARG_", "8 [1] _FARG_x"},
            {},
            "Start_pwm (FARG) | 1 | 0x00000000 |  | \nmain_i_FLOC | 1 | 0x00000001 |  | \n"
            "x_FLOC | 1 | 0x00000002 |  | \nMotor_?lstr1 | 6 | 0x00000003 |  | \n"
            "?lstr2 | 1 | 0x00000004 |  | \n_a_b_?lstr3 | 1 | 0x00000005 |  | \n"
            "farg_x | 1 | 0x00000006 |  | \n (FARG) | 1 | 0x00000007 |  | \n"
            "_FARG_x | 1 | 0x00000008 |  | \n"},
        ReadCase{"a name of any length kept whole, trimmed",
                 {"0 [1]" + std::string(252, 'n') + "   tail ", "1 [1]   "},
                 {},
                 std::string(252, 'n') + "   tail | 1 | 0x00000000 |  | \n | 1 | 0x00000001 |  | \n"}),
    CaseName<ReadCase>);

TEST(ReadVariableSection, MissingOrEmptySectionMakesNoEntry) {
  // Three ways to have no data: no header at all, so a line that looks valid is ignored; the
  // header as the last line, with no headings to step over; and a complete heading with nothing
  // below it.
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{"0 [1] x"},
        std::vector<std::string>{"a", std::string(kVariablesHeader)}, VariablesListing({})}) {
    AnalysisModel model = ModelOf(lines);
    ReadVariableSection(model.ListingLines, model.HideList, model.Listing);
    EXPECT_TRUE(model.Listing.VariableTable.empty());
  }
}

// --- Sorting -----------------------------------------------------------------------------------

TEST(SortVariableTable, ByteWiseCaseSensitiveWholeEntries) {
  AnalysisModel model;
  // "Zeta" is there twice to show that sorting does not merge equal names, and "\xE9" is there
  // because it sorts last only if bytes are compared as unsigned.
  const std::vector<std::string> names = {"alpha", "_zeta", "Zeta", "ab", "a", "\xE9", "Zeta", "B"};
  // Size and address both come from the index and always differ by 99, so a swap that moved only
  // some fields of an entry would show.
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    model.Listing.VariableTable.push_back(VariableItem{names[i], i + 1, 100 + i, "", ""});
  }
  SortVariableTable(model.Listing);
  std::vector<std::string> sorted;
  for (const VariableItem& v : model.Listing.VariableTable) {
    sorted.push_back(v.Name);
    // Size and address travel with their name.
    const auto original =
        static_cast<std::uint32_t>(std::find(names.begin(), names.end(), v.Name) - names.begin());
    // The search finds the first "Zeta", at index 2, for both of them. The second was made with
    // size 7, not 3, and the order of the two is left open, so this check passes over them.
    if (v.Name != "Zeta") {
      EXPECT_EQ(v.Size, original + 1) << v.Name;
    }
    // Holds for the duplicates too: sizes 3 and 7 belong to addresses 102 and 106.
    EXPECT_EQ(v.Address, v.Size + 99) << v.Name;
  }
  EXPECT_EQ(sorted,
            (std::vector<std::string>{"B", "Zeta", "Zeta", "_zeta", "a", "ab", "alpha", "\xE9"}));
}

// --- Ownership ---------------------------------------------------------------------------------

struct OwnerCase {
  const char* what;
  std::vector<std::string> modules;                           // after the four pseudo-modules
  std::vector<std::pair<std::string, std::string>> routines;  // name, module
  // The name as reading leaves it, with prefixes such as FARG_ already moved to the end.
  std::string variable;
  // What the entry must hold afterwards; an empty routine means that only a module, or a fallback,
  // owns the variable.
  std::string name, module, routine;
};

class ResolveOwnershipTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(ResolveOwnershipTest, FindsModuleAndRoutine) {
  const OwnerCase& c = GetParam();
  AnalysisModel model;
  // These come first because table order decides between modules of equal length.
  for (const char* pseudo : {kUnknownModule, kGlobalModule, kAllModule, kAllWithoutUnknownModule}) {
    model.Listing.ModuleList.push_back(ModuleItem{pseudo});
  }
  for (const std::string& module : c.modules)
    model.Listing.ModuleList.push_back(ModuleItem{module});
  // Order is kept for the same reason: of two routines equally long, the earlier one owns the
  // variable.
  for (const auto& [name, module] : c.routines)
    model.Listing.RoutineTable.push_back({name, module});
  // Module and routine start empty, so what is found in them later was put there by the call.
  model.Listing.VariableTable.push_back(VariableItem{c.variable, 1, 0, "", ""});
  ResolveOwnership(model.Listing);
  const VariableItem& v = model.Listing.VariableTable.front();
  EXPECT_EQ(v.Name, c.name);
  EXPECT_EQ(v.Module, c.module);
  EXPECT_EQ(v.Routine, c.routine);
}

const std::vector<std::string> kMotorProject = {"Motor", "Project"};
const std::vector<std::pair<std::string, std::string>> kStartMain = {{"Start", "Motor"},
                                                                     {"main", "Project"}};

// The longest match wins, and a routine beats a module of the same length: with both named
// "Motor_Util" the owner is the routine, and its module "Lib" replaces the matched one. In
// "Mo_X_X_y" the first "X" lies inside the module "Mo_X", and the second is not tried, so "X_y"
// remains with no routine. "_Start" beats "Start" by 6 characters to 5, yet is reported without
// its underscore. With no match, a name that starts with "_" or "?" loses that character and goes
// to "_Global__"; others go to "_Unknown__" unchanged.
INSTANTIATE_TEST_SUITE_P(
    Examples, ResolveOwnershipTest,
    ::testing::Values(
        OwnerCase{"routine right after its module", kMotorProject, kStartMain, "Motor_Start_speed",
                  "speed", "Motor", "Start"},
        OwnerCase{"module only", kMotorProject, kStartMain, "Motor_count", "count", "Motor", ""},
        OwnerCase{"parameter takes the routine's module", kMotorProject, kStartMain,
                  "Start_pwm (FARG)", "pwm (FARG)", "Motor", "Start"},
        OwnerCase{"local of main", kMotorProject, kStartMain, "main_i_FLOC", "i_FLOC", "Project",
                  "main"},
        OwnerCase{"string constant", kMotorProject, kStartMain, "Motor_?lstr1", "?lstr1", "Motor",
                  ""},
        OwnerCase{"no match with underscore", kMotorProject, kStartMain, "_flag", "flag",
                  "_Global__", ""},
        OwnerCase{"no match with question mark", kMotorProject, kStartMain, "?x", "x", "_Global__",
                  ""},
        OwnerCase{"no match at all", kMotorProject, kStartMain, "flag2", "flag2", "_Unknown__", ""},
        OwnerCase{"empty name", kMotorProject, kStartMain, "", "", "_Unknown__", ""},
        OwnerCase{"upper case compare", kMotorProject, kStartMain, "MOTOR_START_x", "x", "Motor",
                  "Start"},
        OwnerCase{"equally long modules: the first stays", {"Ab", "AB"}, {}, "AB_x", "x", "Ab", ""},
        OwnerCase{"longer module wins over a shorter routine",
                  {"Motor_Util"},
                  {{"Motor", "M"}},
                  "Motor_Util_x",
                  "x",
                  "Motor_Util",
                  ""},
        OwnerCase{"a routine as long as the module wins",
                  {"Motor_Util"},
                  {{"Motor_Util", "Lib"}},
                  "Motor_Util_x",
                  "x",
                  "Lib",
                  "Motor_Util"},
        OwnerCase{"only the first occurrence of the routine counts",
                  {"Mo_X"},
                  {{"X", "R"}},
                  "Mo_X_X_y",
                  "X_y",
                  "Mo_X",
                  ""},
        OwnerCase{"routine at the start, module elsewhere",
                  {"Motor"},
                  {{"Run", "Lib"}},
                  "Run_Motor_x",
                  "Motor_x",
                  "Lib",
                  "Run"},
        OwnerCase{"equally long routines: the first stays",
                  {},
                  {{"Ab", "M1"}, {"AB", "M2"}},
                  "ab_v",
                  "v",
                  "M1",
                  "Ab"},
        OwnerCase{"stored length counts the underscore",
                  {},
                  {{"Start", "A"}, {"_Start", "B"}},
                  "Start_x",
                  "x",
                  "B",
                  "Start"},
        OwnerCase{"a name with underscore needs the routine's underscore",
                  {},
                  {{"Start", "A"}},
                  "_Start_x",
                  "Start_x",
                  "_Global__",
                  ""},
        OwnerCase{"a name with underscore matches it",
                  {},
                  {{"Start", "A"}, {"_Start", "B"}},
                  "_Start_x",
                  "x",
                  "B",
                  "Start"},
        OwnerCase{"underscore name, module and routine",
                  {"Motor"},
                  {{"_Start", "Motor"}},
                  "_Motor_Start_x",
                  "x",
                  "Motor",
                  "Start"},
        OwnerCase{"empty routine name never owns",
                  {},
                  {{"", "A"}, {"_", "B"}},
                  "_x",
                  "x",
                  "_Global__",
                  ""},
        OwnerCase{"routine of no module, module empty: fallback",
                  {},
                  {{"_", ""}},
                  "___x",
                  "x",
                  "_Global__",
                  ""},
        OwnerCase{
            "pseudo-modules match like any module", {}, {}, "__Global___v", "v", "_Global__", ""},
        OwnerCase{"cut beyond the end leaves nothing", {"Motor"}, {}, "Motor_", "", "Motor", ""}),
    CaseName<OwnerCase>);

TEST(CollectGlobalNames, TakesEveryEntryWithoutRoutineInTableOrder) {
  AnalysisModel model;
  // Put in beforehand to show that the call replaces the list and does not append to it.
  model.Listing.GlobalNames.Add("stale");
  model.Listing.VariableTable = {{"b", 1, 0, "Motor", ""},
                                 {"x", 1, 0, "Motor", "Start"},
                                 {"a", 1, 0, "_Unknown__", ""},
                                 {"b", 1, 0, "_Global__", ""}};
  // Only an empty routine counts, whatever the module is: "x" belongs to Start and is left out,
  // while both entries named "b" are kept.
  CollectGlobalNames(model.Listing);
  EXPECT_EQ(model.Listing.GlobalNames, StringList({"b", "a", "b"}));
}

}  // namespace
}  // namespace vantrel
