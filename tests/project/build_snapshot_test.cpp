// A build's snapshot as the diff reads it: the JSON report's reading (either form of the worst
// case, what it passes over, what it refuses), the decoding of an input's text, the project of
// a listing, the depth scan the fuzz target holds the reading to. The diff of whole builds
// through the command is in report_diff_test.cpp.

#include "diff/build_snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "support/errors.h"

namespace vantrel {
namespace {

// The worst case is an object now (levels, and whether recursion made it unbounded); reports
// of earlier versions wrote the levels alone. Both are read.
TEST(BuildSnapshot, TheStackIsReadFromEitherFormOfTheWorstCase) {
  struct Case {
    const char* worstCase;
    std::optional<std::uint32_t> levels;
    bool unbounded;
    bool unknown;
  };
  const Case cases[] = {
      {"5", 5, false, false},
      {"null", std::nullopt, true, false},
      {R"({"levels": 5, "unbounded": false})", 5, false, false},
      {R"({"levels": null, "unbounded": true})", std::nullopt, true, false},
      // No root: nothing known, which no --fail-if-grows may take for a growth.
      {R"({"levels": null, "unbounded": false})", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    const std::string report =
        std::string(R"({"memory": {"ram": {"bytes": 1, "byRoutine": [], "globals": []},
                       "rom": {"bytes": 1, "routines": []}},
                       "callGraph": {"error": null, "worstCase": )") +
        c.worstCase + "}}";
    const BuildSnapshot build = SnapshotFromJson(report, "x.json");
    EXPECT_EQ(build.stackLevels, c.levels) << c.worstCase;
    EXPECT_EQ(build.stackUnbounded, c.unbounded) << c.worstCase;
    EXPECT_EQ(build.stackUnknownWhy.has_value(), c.unknown) << c.worstCase;
  }
}

// The reading keeps what the snapshot needs and passes over the rest, whatever it holds: members
// it does not know, inside the objects it reads too, and values it does not read.
TEST(BuildSnapshot, AReportIsReadPastWhatTheSnapshotDoesNotNeed) {
  const BuildSnapshot build = SnapshotFromJson(
      R"({"padding": [{"memory": 1}, [[["x"]]], "globals", 1.5, null],
          "memory": {"ram": {"bytes": 3, "byRoutine": [],
                             "globals": [{"module": "M", "extra": [1, {"name": 2}],
                                          "name": "v", "size": 2}]},
                     "rom": {"bytes": 7, "routines": [{"name": "R", "size": 4, "module": "M"}]}},
          "deviceName": "P18F45K22"})",
      "x.json");
  EXPECT_EQ(build.ramBytes, 3u);
  EXPECT_EQ(build.romBytes, 7u);
  EXPECT_EQ(build.device, "P18F45K22");
  EXPECT_EQ(build.variables,
            (std::map<std::pair<std::string, std::string>, std::uint32_t>{{{"M", "v"}, 2u}}));
  ASSERT_EQ(build.routines.size(), 1u);
  EXPECT_EQ(build.routines.at("R").module, "M");
  EXPECT_EQ(build.routines.at("R").size, 4u);
  EXPECT_FALSE(build.eliminated.has_value());
}

// What is no report of ours is refused with a message that says what is wrong.
TEST(BuildSnapshot, InputsThatAreNoReportAreRefusedClearly) {
  struct Case {
    const char* content;
    const char* message;
  };
  const Case cases[] = {
      {"{\"memory\": {\"ram\": ", "bad JSON: "},
      {"{}", "the report has no \"memory\""},
      {"[1, 2]", "the report is not an object"},
      {"{\"memory\": {\"ram\": {\"bytes\": \"31\"}, \"rom\": {}}}",
       "memory.ram.bytes is not a whole number"},
      {"{\"memory\": {\"ram\": {\"bytes\": -1}, \"rom\": {}}}",
       "memory.ram.bytes is not a whole number"},
      {"{\"memory\": {\"ram\": {\"bytes\": 1, \"byRoutine\": [{\"routine\": 5}]}, \"rom\": "
       "{\"bytes\": 1}}}",
       "memory.ram.byRoutine[0].routine is not a text"},
      {"{\"memory\": {\"ram\": {\"bytes\": 1, \"byRoutine\": {}}, \"rom\": {\"bytes\": 1}}}",
       "memory.ram.byRoutine is not an array"},
      {"5", "the report is not an object"},
      {"{\"memory\": {\"ram\": {\"bytes\": 1.0}, \"rom\": {}}}",
       "memory.ram.bytes is not a whole number"},
      // A syntax error where nothing is read is still one.
      {"{\"padding\": [1, 2,], \"memory\": {}}", "bad JSON: "},
      // Two members of one name that is read: which counts is no parser's to guess.
      {"{\"memory\": {\"ram\": {}, \"rom\": {}}, \"memory\": 5}",
       "\"memory\" appears twice in the report"},
      // An object or array where a text or number is read is named by its place.
      {"{\"memory\": {\"ram\": {\"bytes\": 1, \"byRoutine\": [], \"globals\": [{\"module\": "
       "\"M\", \"name\": {\"a\": 1}, \"size\": 1}]}, \"rom\": {\"bytes\": 1}}}",
       "memory.ram.globals[0].name is not a text"},
      {"{\"memory\": {\"ram\": {\"bytes\": 1, \"byRoutine\": [{\"routine\": \"R\", "
       "\"variables\": [{\"name\": \"v\", \"size\": 4294967296}]}]}, \"rom\": {\"bytes\": 1}}}",
       "memory.ram.byRoutine[0].variables[0].size is not a whole number from 0 to 4294967295"},
      {"{\"memory\": {\"ram\": {\"bytes\": 1, \"byRoutine\": [], \"globals\": []}, \"rom\": "
       "{\"bytes\": 1, \"routines\": [{\"name\": \"R\", \"size\": [2]}]}}}",
       "memory.rom.routines[0].size is not a whole number"},
      {"{\"memory\": {\"ram\": {\"bytes\": 1, \"byRoutine\": [], \"globals\": []}, \"rom\": "
       "{\"bytes\": 1, \"routines\": []}}, \"routines\": [{\"name\": \"R\", "
       "\"eliminatedLocals\": [\"a\", 5]}]}",
       "routines[0].eliminatedLocals[1] is not a text"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(
        {
          try {
            SnapshotFromJson(c.content, "x.json");
          } catch (const VantrelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("x.json: not a report written with --calls "
                                                  "--memory: ",
                                                  0),
                      0u)
                << e.what();
            throw;
          }
        },
        VantrelError)
        << c.content;
  }
  // Deep nesting is refused before it costs a deep recursion.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_THROW(SnapshotFromJson(deep, "deep.json"), VantrelError);
  // The limit is 32 levels, the report's own object the first, in a part read or not.
  const std::string report =
      R"({"memory": {"ram": {"bytes": 1, "byRoutine": [], "globals": []},
                     "rom": {"bytes": 1, "routines": []}}, "padding": )";
  EXPECT_NO_THROW(
      SnapshotFromJson(report + std::string(31, '[') + std::string(31, ']') + "}", "x.json"));
  EXPECT_THROW(
      SnapshotFromJson(report + std::string(32, '[') + std::string(32, ']') + "}", "x.json"),
      VantrelError);
}

TEST(BuildSnapshot, Utf16SurrogatesDecodeAndStrayOnesBecomeReplacements) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  for (const Case& c : {
           Case{std::string("\xFF\xFE"
                            "A\0",
                            4),
                "A"},
           Case{std::string("\xFE\xFF\0A", 4), "A"},
           Case{std::string("\xFF\xFE\xE9\0", 4), "\xC3\xA9"},
           Case{std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // U+1F600
           Case{std::string("\xFF\xFE\x00\xDE"
                            "A\0",
                            6),
                "\xEF\xBF\xBD"
                "A"},                                                 // lone low
           Case{std::string("\xFF\xFE\x3D\xD8", 4), "\xEF\xBF\xBD"},  // lone high
           Case{"\xEF\xBB\xBF{}", "{}"},
           Case{"{}", "{}"},
       }) {
    EXPECT_EQ(DecodedInput(c.bytes, "x"), c.text) << ::testing::PrintToString(c.bytes);
  }
}

TEST(BuildSnapshot, ProjectOfAListing) {
  EXPECT_EQ(ProjectFileOfListing("a/b/Blinker.lst"), "a/b/Blinker.ppj");
  EXPECT_EQ(ProjectFileOfListing("a.b\\Blinker"), "a.b\\Blinker.ppj");
  EXPECT_EQ(ProjectFileOfListing("x.y/Blinker"), "x.y/Blinker.ppj");
}

// The depth is checked by a scan of the text before the parse: brackets inside strings do not
// count, escaped quotes do not end a string.
TEST(BuildSnapshot, NestingDepthCountsOnlyStructure) {
  struct Case {
    const char* text;
    int depth;
  };
  for (const Case& c : {Case{"", 0}, Case{"{}", 1}, Case{"[[{}]]", 3}, Case{"{\"a\": \"[[[\"}", 1},
                        Case{"[\"\\\"[[\", [1]]", 2}, Case{"[][][]", 1}, Case{"[[]][", 2}}) {
    EXPECT_EQ(JsonNestingDepth(c.text, 100), c.depth) << c.text;
  }
  EXPECT_EQ(JsonNestingDepth(std::string(1000, '['), 32), 33);
}

}  // namespace
}  // namespace vantrel
