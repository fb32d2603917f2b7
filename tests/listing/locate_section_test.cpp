/*
 * Pins how a section of a listing is found from its header line and where its data ends.
 * LocateSection is checked against exact index ranges on listings of filler lines with a few lines
 * replaced. LocateListingSections, which finds both sections in one call, is then compared with
 * LocateSection, so the rules are spelled out once, in the first table of cases.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"

namespace vantrel {
namespace {

// A listing of `count` filler lines with the given lines put at their indexes.
std::vector<std::string> Listing(std::size_t count,
                                 std::vector<std::pair<std::size_t, std::string>> placed) {
  std::vector<std::string> lines(count, "0x0100 [4] filler");
  // at() throws for an index outside the listing, so a mistyped case fails instead of writing past
  // the end.
  for (auto& [index, text] : placed) lines.at(index) = text;
  return lines;
}

// A std::string, so that cases can append to the header or cut it short.
const std::string kHeader(kRoutinesHeader);

struct LocateCase {
  const char* what;
  std::vector<std::string> lines;
  // First and last data index, counted from 0 and both included. A last index below the first
  // means the header was found but no data follows; {0, 0} is the answer when there is no header.
  SectionRange expected;
};

std::string CaseName(const ::testing::TestParamInfo<LocateCase>& param) {
  std::string name;
  for (const char* c = param.param.what; *c != 0; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

class LocateSectionTest : public ::testing::TestWithParam<LocateCase> {};

// LocateSection takes a StringList, so the plain lines are wrapped for the call.
TEST_P(LocateSectionTest, FindsTheDataRange) {
  EXPECT_EQ(LocateSection(StringList(GetParam().lines), kRoutinesHeader), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LocateSectionTest,
    ::testing::Values(
        LocateCase{"empty listing", {}, {0, 0}},
        LocateCase{"no header", Listing(20, {{12, "//** other"}}), {0, 0}},
        LocateCase{
            "other spacing is no header", Listing(20, {{10, "//**Routines locations**"}}), {0, 0}},
        LocateCase{"case matters", Listing(20, {{10, "//** routines locations **"}}), {0, 0}},
        LocateCase{"text after the header is no header",
                   Listing(20, {{10, kHeader + " x"}, {11, kHeader + "*"}}),
                   {0, 0}},
        LocateCase{"a header cut short is none",
                   Listing(20, {{10, kHeader.substr(0, kHeader.size() - 1)}}),
                   {0, 0}},
        LocateCase{"control characters count as blanks after the header",
                   Listing(20, {{10, "\x01" + kHeader + "\x1f\r "}, {16, "//**"}}),
                   {13, 15}},
        LocateCase{"blanks and tabs around the header",
                   Listing(20, {{10, " \t//** Routines locations **  \t"}, {16, "//**"}}),
                   {13, 15}},
        LocateCase{"boundary right after the first data line is too early",
                   Listing(20, {{10, kHeader}, {12, "//**"}, {13, "//** x"}, {14, "//**"}}),
                   {13, 13}},
        LocateCase{"boundary on the header's next line does not count",
                   Listing(20, {{10, kHeader}, {11, "//** Variables locations **"}}),
                   {13, 19}},
        LocateCase{"no boundary: up to the last line", Listing(20, {{10, kHeader}}), {13, 19}},
        LocateCase{"a boundary on the last line is still data",
                   Listing(20, {{10, kHeader}, {19, "//** end"}}),
                   {13, 19}},
        LocateCase{"repeated header starts the section anew",
                   Listing(20, {{2, kHeader}, {6, kHeader}, {8, "//**"}, {10, "//**"}}),
                   {9, 9}},
        LocateCase{"a header inside the first three lines restarts too",
                   Listing(20, {{2, kHeader}, {4, kHeader}, {8, "//**"}}),
                   {7, 7}},
        LocateCase{
            "header among the last three lines: empty section", Listing(5, {{3, kHeader}}), {6, 4}},
        LocateCase{"header on the last line", Listing(5, {{4, kHeader}}), {7, 4}},
        LocateCase{"single line holding the header", {kHeader}, {3, 0}}),
    CaseName);

TEST(LocateSection, AHeaderWithBlanksAtItsEndsMatchesNoTrimmedLine) {
  const StringList lines(Listing(20, {{10, " //** x "}, {11, "//** x"}}));
  EXPECT_EQ(LocateSection(lines, " //** x "), (SectionRange{0, 0}));
  EXPECT_EQ(LocateSection(lines, "//** x"), (SectionRange{14, 19}));
}

// Both sections from one pass give what a search for each gives.
TEST(LocateListingSections, AgreesWithASearchForEachSection) {
  const std::string routines(kRoutinesHeader);
  const std::string variables(kVariablesHeader);
  // Covers both orders of the sections, one or both missing, repeated headers, headers too near
  // the end to have data, and headers on adjacent lines.
  const std::vector<std::vector<std::string>> listings = {
      {},
      Listing(30, {}),
      Listing(30, {{5, routines}, {12, variables}, {20, "//** end"}}),
      Listing(30, {{5, variables}, {12, routines}, {20, "//** end"}}),
      Listing(30, {{5, routines}}),
      Listing(30, {{5, variables}}),
      Listing(30, {{2, routines}, {4, routines}, {9, variables}, {27, variables}}),
      Listing(30, {{26, variables}, {29, routines}}),
      Listing(30, {{10, routines}, {11, variables}, {15, "//**"}}),
      {routines},
      {variables, routines},
  };
  for (std::size_t i = 0; i < listings.size(); ++i) {
    // Adds the index to a failure message, as the listings have no names.
    SCOPED_TRACE(i);
    const StringList lines(listings[i]);
    // The separate searches are the reference, so this test needs no expected numbers of its own.
    const SectionRange routinesRange = LocateSection(lines, kRoutinesHeader);
    const SectionRange variablesRange = LocateSection(lines, kVariablesHeader);

    const ListingSections found = LocateListingSections(lines);
    EXPECT_EQ(found.Routines, routinesRange);
    EXPECT_EQ(found.Variables, variablesRange);
  }
}

}  // namespace
}  // namespace vantrel
