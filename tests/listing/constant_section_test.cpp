// The constants section that 16-bit listings write after the variables, and the label list that
// may end such a listing: the constants are read by the variables' row rules into a table of
// their own, and the label list is read as nothing.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"
#include "support/errors.h"

namespace vantrel {
namespace {

using testing_listing::DumpGlobals;
using testing_listing::DumpVariables;
using testing_listing::ModelOf;

// Runs small 16-bit listings through AnalyseListing and compares the constants it collects with
// expected text. Each case supplies the lines after the variables section; BootListing puts a
// fixed start before them, and DumpConstants prints the resulting table in its own order, so a
// changed row order fails as surely as a changed value. The variables are compared as well, since
// the added lines must not leak into them. A separate test breaks one address and checks the
// error's text, line and field; its line number depends on how many lines BootListing and
// kConstantsHead hold.
std::string DumpConstants(const AnalysisModel& model) {
  std::ostringstream out;
  for (const VariableItem& constant : model.Listing.ConstantTable) {
    char address[16];
    // A 32-bit address prints as ten characters, so with the ending null it takes 11 of the 16
    // bytes.
    std::snprintf(address, sizeof address, "0x%08X", constant.Address);
    out << constant.Name << " | " << constant.Size << " | " << address << " | " << constant.Module
        << " | " << constant.Routine << "\n";
  }
  return out.str();
}

// A 16-bit listing of one routine of the program Boot and one global, then the lines of tail.
std::vector<std::string> BootListing(std::vector<std::string> tail) {
  std::vector<std::string> lines = {"_main:",
                                    ";Boot.mpas,12 :: \t\tbegin",
                                    "0x0100\t0x2085CF\t\tMOV\t#2140, W15",
                                    "; end of _main",
                                    std::string(kRoutinesHeader),
                                    "//ADDRESS    SIZE    PROCEDURE",
                                    "//----------------------------------------------",
                                    "0x0100      [8]    _main",
                                    std::string(kVariablesHeader),
                                    "//ADDRESS    SIZE    VARIABLE",
                                    "//----------------------------------------------",
                                    "0x0014      [2]    W10",
                                    "0x0850      [2]    _app_state"};
  for (std::string& line : tail) lines.push_back(std::move(line));
  return lines;
}

// A line added here also moves the line number expected in AFailureNamesTheConstantsLineAndField.
const std::vector<std::string> kConstantsHead = {
    std::string(kConstantsHeader), "//ADDRESS    SIZE    CONSTANT",
    "//----------------------------------------------"};
// Unlike the other section heads, this one has no line of column titles.
const std::vector<std::string> kLabelListHead = {
    "//** Label List: **", "//----------------------------------------------"};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The same for each case, because BootListing writes the same two variables. W10 matches no module
// and has no leading "_", so it is unknown; _app_state loses its "_" and is global. The routine is
// empty in both, which leaves the space before each line end.
const std::string kVariables =
    "W10 | 2 | 0x00000014 | _Unknown__ | \napp_state | 2 | 0x00000850 | _Global__ | \n";

struct ConstantCase {
  // Also the source of the test's name through CaseName, so two cases must still differ once their
  // punctuation has become "_".
  const char* what;
  std::vector<std::string> tail;  // after the variables section
  std::vector<std::string> hidden;
  std::string constants;  // DumpConstants
  std::string variables;  // DumpVariables
};

class ConstantSectionTest : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantSectionTest, ReadsTheRowsOfTheConstantsSectionAlone) {
  const ConstantCase& c = GetParam();
  AnalysisModel model = ModelOf(BootListing(c.tail));
  // Set before the analysis, which drops hidden rows while it fills the tables.
  model.HideList = StringList(c.hidden);
  AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  EXPECT_EQ(DumpConstants(model), c.constants);
  EXPECT_EQ(DumpVariables(model), c.variables);
  // A constant is never a global of the source analysis: only the variables give those.
  EXPECT_EQ(DumpGlobals(model), "W10\napp_state\n");
}

// GoogleTest accepts only letters, digits and "_" in a parameter's name, so any other character
// becomes "_": "section order kept, not" gives "section_order_kept__not". The cast matters because
// isalnum is undefined for a negative char.
std::string CaseName(const ::testing::TestParamInfo<ConstantCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != 0; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

// Rows that must vanish are shaped to show up if their rule failed. In the row rules case,
// NoBrackets lacks the brackets, Empty has size 0 and Secret is hidden by "SECRET" in another
// case, so only Kept remains. NotAConstant and NotAVariable are well-formed rows that only their
// place after the label list's header keeps out. Boot_VERSION belongs to Boot, the module named by
// the ";Boot.mpas" line of BootListing.
INSTANTIATE_TEST_SUITE_P(
    Listings, ConstantSectionTest,
    ::testing::Values(
        ConstantCase{"no constants section, as in every 8-bit listing", {}, {}, "", kVariables},
        ConstantCase{"a program's constant and a unit's, owned as variables are",
                     Joined({kConstantsHead,
                             {"0x7732      [19]    _USER_APP_NAME",
                              "0x8030      [3]    Boot_VERSION"}}),
                     {},
                     "USER_APP_NAME | 19 | 0x00007732 | _Global__ | \n"
                     "VERSION | 3 | 0x00008030 | Boot | \n",
                     kVariables},
        ConstantCase{"section order kept, not sorted by name",
                     Joined({kConstantsHead,
                             {"0x8000 [48] Zeta", "0x8030 [3] Alpha", "0x8033 [13] Mid"}}),
                     {},
                     "Zeta | 48 | 0x00008000 | _Unknown__ | \nAlpha | 3 | 0x00008030 | _Unknown__ | \n"
                     "Mid | 13 | 0x00008033 | _Unknown__ | \n",
                     kVariables},
        ConstantCase{"the variables' row rules: no brackets, size 0, hidden names",
                     Joined({kConstantsHead,
                             {"0x8000 48 NoBrackets", "0x8000 [0] Empty", "0x8002 [2] Secret",
                              "0x8004 [2] Kept"}}),
                     {"SECRET"},
                     "Kept | 2 | 0x00008004 | _Unknown__ | \n",
                     kVariables},
        ConstantCase{"a label list after the constants is read as nothing",
                     Joined({kConstantsHead, {"0x7732 [19] _USER_APP_NAME"}, kLabelListHead,
                             {"  _main", "  L_main0", "0x9000 [2] NotAConstant"}}),
                     {},
                     "USER_APP_NAME | 19 | 0x00007732 | _Global__ | \n",
                     kVariables},
        ConstantCase{"a label list right after the variables ends them",
                     Joined({kLabelListHead, {"  _main", "0x0900 [2] NotAVariable"}}),
                     {},
                     "",
                     kVariables}),
    CaseName);

TEST(ConstantSection, AFailureNamesTheConstantsLineAndField) {
  AnalysisModel model =
      ModelOf(BootListing(Joined({kConstantsHead, {"0x8000 [2] Fine", "0x80Q0 [2] Broken"}})));
  try {
    AnalyseListing(model.ListingLines, model.HideList, model.Listing);
    // FAIL leaves the test at once, so an analysis that accepts the bad address cannot pass by
    // never reaching the catch block.
    FAIL() << "no failure";
  } catch (const VantrelError& failure) {
    // The message quotes the bad field alone; where it stood is carried separately by Location.
    EXPECT_EQ(std::string(failure.what()), "'0x80Q0' is not a valid integer value");
    // Line 18 of the listing: 13 lines of code and sections, three of the header, one row.
    ASSERT_TRUE(failure.Location().has_value());
    EXPECT_EQ(failure.Location()->Line, 18u);
    EXPECT_EQ(failure.Location()->Field, "address");
  }
}

}  // namespace
}  // namespace vantrel
