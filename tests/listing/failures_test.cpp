/*
 * Runs the whole listing analysis over small listings built in code and pins how it ends: the
 * message, and what the tables held at that moment. Listing assembles the lines, ModelOf wraps
 * them, Analyse plants stale rows and turns an exception into its message, and DumpTables gives
 * the text to compare. The order matters, since the dump shows the state Analyse left in the
 * model. Further tests cover the location the exception carries, the capacity of 65,536 table
 * entries and a hidden line with unreadable numbers.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"
#include "support/errors.h"

namespace vantrel {
namespace {

using testing_listing::DumpTables;
using testing_listing::ModelOf;

std::vector<std::string> Listing(std::vector<std::string> code, std::vector<std::string> routines,
                                 std::vector<std::string> variables) {
  std::vector<std::string> lines = std::move(code);
  lines.emplace_back(kRoutinesHeader);
  lines.emplace_back("//ADDRESS    SIZE    PROCEDURE");
  lines.emplace_back("//------------------------------");
  for (std::string& line : routines) lines.push_back(std::move(line));
  lines.emplace_back(kVariablesHeader);
  lines.emplace_back("//ADDRESS    SIZE    VARIABLE");
  lines.emplace_back("//------------------------------");
  for (std::string& line : variables) lines.push_back(std::move(line));
  return lines;
}

// The message AnalyseListing ends with, "" when it completes.
std::string Analyse(AnalysisModel& model) {
  // Tables of an earlier analysis, which the reset must drop.
  model.Listing.RoutineTable = {{"stale", "stale"}};
  // The routine cases that fail expect no modules, variables or global names in the dump, so the
  // reset has to clear these tables before the routines section is read.
  model.Listing.ModuleList = {{"stale"}};
  model.Listing.VariableTable = {{"stale", 1, 1, "stale", "stale"}};
  model.Listing.GlobalNames = StringList({"stale"});
  try {
    AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  } catch (const VantrelError& error) {
    // The tables stay as the failure left them, which is what the caller dumps next. An exception
    // of another type is not caught here and fails the test.
    return error.what();
  }
  return "";
}

// The bare text is the whole message for a bracket or a marker extension too far along its line;
// the line length and table capacity limits append their own detail.
const std::string kRange = "Range check error";
// Built from kRange, so it must stay below it: these strings are initialised in the order they are
// defined.
const std::string kLineTooLong =
    kRange + ": a code line of 65,536 bytes, more than the 65,535 a line may hold";
// The module list starts with these entries even when no module was found. A failure on a routine
// line leaves them out of the dump, because they are added after the routine rows.
const std::string kPseudo = "_Unknown__\n_Global__\n_All__\n_All__without_Unknown\n";
// The first two tables of a listing whose single routine, A, got no module.
const std::string kRoutineA = "[RoutineTable]\nA | \n[ModuleList]\n" + kPseudo;

struct FailureCase {
  const char* what;
  std::vector<std::string> lines;
  std::string message;  // "" when the analysis completes
  std::string tables;   // DumpTables after it ended
};

class FailureTest : public ::testing::TestWithParam<FailureCase> {};

// EXPECT rather than ASSERT, so that a wrong message does not hide a difference in the tables.
TEST_P(FailureTest, EndsWithTheMessageAndKeepsWhatTheTablesHeld) {
  AnalysisModel model = ModelOf(GetParam().lines);
  EXPECT_EQ(Analyse(model), GetParam().message);
  EXPECT_EQ(DumpTables(model), GetParam().tables);
}

std::string CaseName(const ::testing::TestParamInfo<FailureCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    // Test names may hold only letters, digits and underscores, so two descriptions in one suite
    // must differ in more than punctuation. The cast is needed because isalnum is undefined for
    // negative char values.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// Bracket positions count from 1 in the untrimmed line: "0 [" plus 251 digits puts the closing
// bracket at 255, which passes, and one digit more fails. A marker extension is counted after the
// semicolon, so 254 letters put its dot at 255. Code lines are measured after trimming, and only
// where the label scan examines them: 70,000 characters between a label and its marker pass. Rows
// read before a failure stay, so the variable case keeps b before a, unsorted and with blank
// module and routine, and does not reach d.
INSTANTIATE_TEST_SUITE_P(
    Widths, FailureTest,
    ::testing::Values(
        FailureCase{"routine close bracket at 255 is fine",
                    Listing({}, {"0 [" + std::string(251, '1') + "] A"}, {}), "",
                    kRoutineA + "[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"routine open bracket at 256",
                    Listing({}, {"0 [1] A", std::string(255, '0') + "[4] B", "0 [1] C"}, {}),
                    kRange, "[RoutineTable]\nA | \n[ModuleList]\n[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"routine close bracket at 256",
                    Listing({}, {"0 [1] A", "0 [" + std::string(252, '1') + "] B"}, {}), kRange,
                    "[RoutineTable]\nA | \n[ModuleList]\n[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"a far bracket fails even without its partner",
                    Listing({}, {"0 [1] A", std::string(299, ' ') + "[ no close"}, {}), kRange,
                    "[RoutineTable]\nA | \n[ModuleList]\n[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"trimmed label-scan line of 65535 is fine",
                    Listing({"\t" + std::string(65535, 'x') + "  "}, {"0 [1] A"}, {}), "",
                    kRoutineA + "[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"trimmed label-scan line of 65536",
                    Listing({"A:", ";M.mpas,1 :: x", std::string(65536, 'x')}, {"0 [1] A"}, {}),
                    kLineTooLong,
                    "[RoutineTable]\nA | M\n[ModuleList]\n" + kPseudo +
                        "M\n[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"a long line between label and marker is not examined",
                    Listing({"A:", std::string(70000, 'x'), ";M.mpas,1 :: x"}, {"0 [1] A"}, {}), "",
                    "[RoutineTable]\nA | M\n[ModuleList]\n" + kPseudo +
                        "M\n[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"marker extension at 255 is fine",
                    Listing({"A:", ";" + std::string(254, 'm') + ".mpas,1 :: x"}, {"0 [1] A"}, {}),
                    "",
                    "[RoutineTable]\nA | " + std::string(254, 'm') + "\n[ModuleList]\n" + kPseudo +
                        std::string(254, 'm') + "\n[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"marker extension at 256",
                    Listing({"A:", ";" + std::string(255, 'm') + ".c,1 :: x"}, {"0 [1] A"}, {}),
                    kRange, kRoutineA + "[VariableTable]\n[GlobalNames]\n"},
        FailureCase{
            "only the selected extension is measured",
            Listing({"A:", ";M.mpas,1 :: " + std::string(300, ' ') + "a.count"}, {"0 [1] A"}, {}),
            "",
            "[RoutineTable]\nA | M\n[ModuleList]\n" + kPseudo +
                "M\n[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"variable bracket at 256: the table is neither sorted nor resolved",
                    Listing({}, {"0 [1] A"},
                            {"2 [1] b", "1 [1] a", std::string(255, ' ') + "[1] c", "3 [1] d"}),
                    kRange,
                    kRoutineA + "[VariableTable]\nb | 1 | 0x00000002 |  | \n"
                                "a | 1 | 0x00000001 |  | \n[GlobalNames]\n"}),
    CaseName);

// The size is the trimmed text between the brackets and is read before the address: "zz [0] b"
// completes because a size of zero or less drops the line before zz is converted. 2147483648 is
// one above the largest signed 32-bit value, so it fails. In "0x10 ] [2] d" the closing bracket
// precedes the opening one, which leaves an empty size. A row enters the table once both numbers
// are read, so a bad address keeps row a and adds nothing for b.
INSTANTIATE_TEST_SUITE_P(
    Conversions, FailureTest,
    ::testing::Values(
        FailureCase{"size that is no number", Listing({}, {"0 [1] A"}, {"1 [1] a", "2 [abc] b"}),
                    "'abc' is not a valid integer value",
                    kRoutineA + "[VariableTable]\na | 1 | 0x00000001 |  | \n[GlobalNames]\n"},
        FailureCase{"size is named trimmed", Listing({}, {"0 [1] A"}, {"2 [ 2x\t] b"}),
                    "'2x' is not a valid integer value",
                    kRoutineA + "[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"size beyond 32 bits", Listing({}, {"0 [1] A"}, {"2 [2147483648] b"}),
                    "'2147483648' is not a valid integer value",
                    kRoutineA + "[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"closing bracket first gives an empty size",
                    Listing({}, {"0 [1] A"}, {"0x10 ] [2] d"}), "'' is not a valid integer value",
                    kRoutineA + "[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"address that is no number leaves no half-filled row",
                    Listing({}, {"0 [1] A"}, {"1 [1] a", "zz [2] b"}),
                    "'zz' is not a valid integer value",
                    kRoutineA + "[VariableTable]\na | 1 | 0x00000001 |  | \n[GlobalNames]\n"},
        FailureCase{"empty address", Listing({}, {"0 [1] A"}, {"[2] b"}),
                    "'' is not a valid integer value",
                    kRoutineA + "[VariableTable]\n[GlobalNames]\n"},
        FailureCase{"address of a skipped line is never read",
                    Listing({}, {"0 [1] A"}, {"zz [0] b", "zz [-1] c"}), "",
                    kRoutineA + "[VariableTable]\n[GlobalNames]\n"}),
    CaseName);

// Where a failure lay: the 1-based line of the listing and, for a variable's numbers, which one.
// The file is named by whoever opened it (the reload), not here.
struct LocationCase {
  const char* what;
  std::vector<std::string> lines;
  std::uint64_t line;
  // Empty when the failure concerns a line as a whole rather than a variable's size or address.
  std::string field;
};

TEST(FailureLocation, NamesTheLineAndTheField) {
  const LocationCase cases[] = {
      // header, column titles, rule, A, header, titles, rule, a, b: b is line 9.
      {"variable size", Listing({}, {"0 [1] A"}, {"1 [1] a", "2 [abc] b"}), 9, "size"},
      {"variable address", Listing({}, {"0 [1] A"}, {"1 [1] a", "zz [2] b"}), 9, "address"},
      {"variable bracket too far", Listing({}, {"0 [1] A"}, {std::string(255, ' ') + "[1] c"}), 8,
       ""},
      {"routine bracket too far", Listing({}, {"0 [1] A", std::string(255, '0') + "[4] B"}, {}), 5,
       ""},
      {"label-scan line too long",
       Listing({"A:", ";M.mpas,1 :: x", std::string(65536, 'x')}, {"0 [1] A"}, {}), 3, ""},
  };
  for (const LocationCase& c : cases) {
    SCOPED_TRACE(c.what);
    AnalysisModel model = ModelOf(c.lines);
    try {
      // Called directly because Analyse hands back just the message and drops the location.
      AnalyseListing(model.ListingLines, model.HideList, model.Listing);
      // Reached when nothing was thrown; without it such a case would pass unnoticed.
      ADD_FAILURE() << "no failure";
    } catch (const VantrelError& failure) {
      // ASSERT, since the lines below dereference the optional. It leaves the test function, so a
      // missing location also ends the loop over the remaining cases.
      ASSERT_TRUE(failure.Location().has_value());
      EXPECT_EQ(failure.Location()->File, "");
      EXPECT_EQ(failure.Location()->Line, c.line);
      EXPECT_EQ(failure.Location()->Field, c.field);
    }
  }
}

TEST(FailureTableCounts, EntrySixtyFiveThousandFiveHundredThirtySevenFails) {
  for (const bool routines : {true, false}) {
    // Identical rows are enough, because duplicates each take an entry. The count is one more than
    // a table holds.
    std::vector<std::string> data(65537, "0 [1] r");
    AnalysisModel model =
        ModelOf(routines ? Listing({}, data, {}) : Listing({}, {"0 [1] A"}, data));
    EXPECT_EQ(Analyse(model), kRange + (routines ? ": more than the 65,536 routines the routine "
                                                   "table holds"
                                                 : ": more than the 65,536 variables the "
                                                   "variable table holds"));
    // The entry that did not fit is left out, and the 65,536 before it stay.
    EXPECT_EQ(routines ? model.Listing.RoutineTable.size() : model.Listing.VariableTable.size(),
              65536u);
    EXPECT_TRUE(model.Listing.GlobalNames.Empty());
    // The EXPECT above does not stop the test, so the empty check guards the call to back().
    if (!routines && !model.Listing.VariableTable.empty()) {
      EXPECT_EQ(model.Listing.VariableTable.back().Module, "");  // not resolved
    }

    // Leaves exactly 65,536 entries, the largest count that must still complete.
    data.pop_back();
    AnalysisModel full = ModelOf(routines ? Listing({}, data, {}) : Listing({}, {"0 [1] A"}, data));
    EXPECT_EQ(Analyse(full), "");
  }
}

// Neither abc nor zz is a number, so reading either would end the analysis with a message. The
// hide entry SECRET matches Secret regardless of case.
TEST(FailureHiddenLine, IsSkippedBeforeItsSizeIsRead) {
  AnalysisModel model = ModelOf(Listing({}, {}, {"zz [abc] Secret", "1 [1] a"}));
  model.HideList = StringList({"SECRET"});
  EXPECT_EQ(Analyse(model), "");
  EXPECT_EQ(model.Listing.GlobalNames, StringList({"a"}));
}

}  // namespace
}  // namespace vantrel
