// vantrel-report --diff: two builds of the example project, as listings, as JSON reports, as
// a JSON report of an older run, and mixed; the gate on growth; inputs that are no report.

#include "app/report_diff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "project_fixture.h"
#include "report_run.h"
#include "support/errors.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LineDiff;
using testing::ReadText;
using testing::ReportRun;
using testing::RunReportIn;

fs::path DiffDir() { return fs::path(VANTREL_FIXTURES_DIR) / "diff"; }

ReportRun Diff(const std::string& oldFile, const std::string& newFile,
               std::vector<std::string> options = {}) {
  std::vector<std::string> args = {"--hide-file", "old/RamSizes_ToHide.txt", "--diff", oldFile,
                                   newFile};
  args.insert(args.end(), options.begin(), options.end());
  return RunReportIn(DiffDir(), args);
}

json DiffJson(const std::string& oldFile, const std::string& newFile) {
  const ReportRun run = Diff(oldFile, newFile, {"--format", "json"});
  EXPECT_EQ(run.status, 0) << run.err;
  return json::parse(run.out)["diff"];
}

TEST(ReportDiff, TwoListingsAsText) {
  const ReportRun run = Diff("old/Blinker.lst", "new/Blinker.lst");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string expected = ReadText(DiffDir() / "listings_diff.txt");
  EXPECT_EQ(run.out, expected) << LineDiff(run.out, expected);
}

// Every change the fixture makes, whichever kind of input each side is. Only two JSON reports
// know the eliminated locals.
TEST(ReportDiff, EachKindOfInputFindsTheSameChanges) {
  const json routineAdded = {{"module", "Motor"}, {"name", "Brake"}, {"size", 8}};
  const json routineRemoved = {{"module", "Motor"}, {"name", "Stop"}, {"size", 8}};
  const json routineGrown = {
      {"module", "Motor"}, {"name", "SetSpeed"}, {"oldSize", 16}, {"newSize", 20}, {"change", 4}};
  const json variableChanged = {
      {"owner", "Utils"}, {"name", "TickCount"}, {"oldSize", 2}, {"newSize", 4}, {"change", 2}};
  const json variableRemoved = {{"owner", "SetSpeed"}, {"name", "scaled"}, {"size", 2}};
  struct Case {
    const char* oldFile;
    const char* newFile;
    bool knowsEliminated;
  };
  for (const Case& c :
       {Case{"old/Blinker.lst", "new/Blinker.lst", false}, Case{"old.json", "new.json", true},
        Case{"old/Blinker.lst", "new.json", false}, Case{"old.json", "new/Blinker.lst", false},
        Case{"old_older_run.json", "new.json", true}}) {
    SCOPED_TRACE(std::string(c.oldFile) + " -> " + c.newFile);
    const json d = DiffJson(c.oldFile, c.newFile);
    EXPECT_EQ(d["routines"]["added"], json::array({routineAdded}));
    // The older run wrote no module for the ROM routines.
    json removed = routineRemoved;
    if (std::string(c.oldFile) == "old_older_run.json") removed["module"] = "";
    EXPECT_EQ(d["routines"]["removed"], json::array({removed}));
    EXPECT_EQ(d["routines"]["changed"], json::array({routineGrown}));
    EXPECT_EQ(d["variables"]["added"], json::array());
    EXPECT_EQ(d["variables"]["removed"], json::array({variableRemoved}));
    EXPECT_EQ(d["variables"]["changed"], json::array({variableChanged}));
    EXPECT_EQ(d["totals"]["ramBytes"], json({{"old", 31}, {"new", 31}, {"change", 0}}));
    // The older run's distinct bytes are worked out from the variables' addresses.
    EXPECT_EQ(d["totals"]["ramDistinctBytes"], json({{"old", 31}, {"new", 29}, {"change", -2}}));
    EXPECT_EQ(d["totals"]["romBytes"], json({{"old", 120}, {"new", 124}, {"change", 4}}));
    EXPECT_EQ(d["totals"]["stackDepth"], json({{"old", 4}, {"new", 5}, {"change", 1}}));
    if (c.knowsEliminated) {
      EXPECT_EQ(d["eliminatedLocals"],
                json({{"became", {{{"routine", "SetSpeed"}, {"name", "scaled"}}}},
                      {"stoppedBeing", json::array()}}));
      EXPECT_EQ(d["notes"], json::array());
    } else {
      EXPECT_TRUE(d["eliminatedLocals"].is_null());
      ASSERT_EQ(d["notes"].size(), 1u);
      EXPECT_NE(d["notes"][0].get<std::string>().find("Eliminated locals are not compared"),
                std::string::npos);
    }
  }
}

TEST(ReportDiff, FailIfGrowsGatesOnlyTheNamedFigures) {
  struct Case {
    const char* oldFile;
    const char* newFile;
    std::vector<std::string> figures;
    int status;
    json grew;
  };
  const Case cases[] = {
      {"old.json", "new.json", {}, 0, json::array()},
      {"old.json", "new.json", {"stack"}, 3, {"stack"}},
      {"old.json", "new.json", {"rom", "ram"}, 3, {"rom"}},  // distinct RAM bytes shrank
      {"old.json", "new.json", {"ram"}, 0, json::array()},
      {"new.json", "old.json", {"ram", "rom", "stack"}, 3, {"ram"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = {"--format", "json"};
    for (const std::string& f : c.figures) {
      options.push_back("--fail-if-grows");
      options.push_back(f);
    }
    const ReportRun run = Diff(c.oldFile, c.newFile, options);
    EXPECT_EQ(run.status, c.status) << c.oldFile << " " << ::testing::PrintToString(c.figures);
    EXPECT_EQ(json::parse(run.out)["diff"]["grew"], c.grew);
  }
}

// The worst case is an object now (levels, and whether recursion made it unbounded); reports
// of earlier versions wrote the levels alone. Both are read.
TEST(ReportDiff, TheStackIsReadFromEitherFormOfTheWorstCase) {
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

TEST(ReportDiff, HtmlShowsTheChangesAsText) {
  const ReportRun run = Diff("old/Blinker.lst", "new.json", {"--format", "html"});
  EXPECT_EQ(run.status, 0);
  for (const char* part :
       {"<section id=\"totals\">", "<th>ROM</th><td class=\"num\">120 &rarr; 124",
        "<section id=\"routines\">", "<th>Brake</th>", "<section id=\"variables\">",
        "<th>TickCount</th>"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
  EXPECT_TRUE(run.out.ends_with("</body></html>\n"));
}

// What is no report of ours gets a message that says what is wrong, and exit status 1.
TEST(ReportDiff, InputsThatAreNoReportAreRefusedClearly) {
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

  const ReportRun missing = Diff("old/Blinker.lst", "nowhere/Blinker.lst");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Cannot open file"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

TEST(ReportDiff, OptionsThatDoNotFitAreUsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--fail-if-grows", "ram", "Blinker.ppj", "Motor.mpas"},
        std::vector<std::string>{"--diff", "a.lst", "b.lst", "--fail-if-grows", "heap"},
        std::vector<std::string>{"--diff", "a.lst"},
        std::vector<std::string>{"--diff", "a.lst", "b.lst", "Blinker.ppj", "Motor.mpas"},
        std::vector<std::string>{}}) {
    EXPECT_EQ(RunReportIn(DiffDir(), args).status, 2) << ::testing::PrintToString(args);
  }
}

TEST(ReportDiff, HelpDescribesTheOptions) {
  const ReportRun help = RunReportIn(DiffDir(), {"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* part :
       {"--diff", "--fail-if-grows", "ram|rom|stack", "html", "_callertable.txt"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
}

TEST(ReportDiff, ProjectOfAListing) {
  EXPECT_EQ(ProjectFileOfListing("a/b/Blinker.lst"), "a/b/Blinker.ppj");
  EXPECT_EQ(ProjectFileOfListing("a.b\\Blinker"), "a.b\\Blinker.ppj");
  EXPECT_EQ(ProjectFileOfListing("x.y/Blinker"), "x.y/Blinker.ppj");
}

}  // namespace
}  // namespace vantrel
