// vantrel-report --calls and --memory, end to end on the bundled example and the fixtures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/report.h"
#include "project_fixture.h"
#include "report_run.h"
#include "system_reasons.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ExampleDir;
using testing::FixtureDir;
using testing::kShippedDevices;
using testing::LineDiff;
using testing::ReadText;
using testing::ReportRun;
using testing::RunReportIn;
using testing::TempProject;

// Whole-output comparison with a line diff.
void ExpectSameText(const std::string& actual, const fs::path& goldenFile) {
  // Shows only the differing lines rather than two whole reports. ADD_FAILURE does not end the
  // test, so later checks in the same test still run.
  const std::string expected = ReadText(goldenFile);
  if (actual == expected) return;
  const std::string diff = LineDiff(actual, expected);
  ADD_FAILURE() << goldenFile.filename() << " differs (- expected, + actual):\n" << diff;
}

// VANTREL_FIXTURES_DIR must be a string literal defined by the build, so golden files are found
// whatever the working folder is.
fs::path Golden(const std::string& name) {
  return fs::path(VANTREL_FIXTURES_DIR) / "report" / name;
}

// The caller's options go between the fixed ones and the two file names, because the project file
// and then the unit come last. An option with a value takes two entries, such as "--format",
// "json".
ReportRun RunExample(const std::vector<std::string>& options) {
  std::vector<std::string> args = {"--hide-file", "RamSizes_ToHide.txt", "--devices",
                                   kShippedDevices};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("Blinker.ppj");
  args.push_back("Motor.mpas");
  return RunReportIn(ExampleDir(), args);
}

// The section an option adds, from its heading on; what comes before it is the plain report.
std::string SectionFrom(const std::string& text, const std::string& heading) {
  // The heading has to fill a line of its own, so the same word inside a sentence does not match.
  // The result runs to the end of the text, hence a test that compares one section with a golden
  // file asks for that option alone. If the heading is missing, the placeholder turns up in the
  // diff.
  const std::size_t start = text.find("\n" + heading + "\n");
  return start == std::string::npos ? "(no " + heading + " section)\n" : text.substr(start + 1);
}

// Stop stands in no chain of the caller table, yet the compiled code has it (calling
// PWM1_Stop): it is listed with no caller.
TEST(ReportCalls, TextOfTheExampleMatchesTheGoldenFile) {
  const ReportRun run = RunExample({"--calls"});
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectSameText(SectionFrom(run.out, "Call graph"), Golden("blinker_calls.txt"));
}

TEST(ReportMemory, TextOfTheExampleMatchesTheGoldenFile) {
  const ReportRun run = RunExample({"--memory"});
  EXPECT_EQ(run.status, 0) << run.err;
  ExpectSameText(SectionFrom(run.out, "Memory"), Golden("blinker_memory.txt"));
}

// Adding a section must not disturb readers of the plain report. The test strips the two new keys
// and expects the rest to be identical, then checks the same for the text.
TEST(ReportCalls, TheNewKeysComeOnlyWithTheirOptionsAndLeaveTheOthersAsTheyWere) {
  const json plain = json::parse(RunExample({"--format", "json"}).out);
  EXPECT_FALSE(plain.contains("callGraph"));
  EXPECT_FALSE(plain.contains("memory"));
  // Not const, unlike the plain report, because the two keys are erased from it below.
  json both = json::parse(RunExample({"--format", "json", "--calls", "--memory"}).out);
  EXPECT_TRUE(both.contains("callGraph"));
  EXPECT_TRUE(both.contains("memory"));
  both.erase("callGraph");
  both.erase("memory");
  // Comparing dumps instead of values makes a failure readable. The json type sorts its keys, so
  // their order in the output plays no part.
  EXPECT_EQ(both.dump(2), plain.dump(2));
  // Text too: the sections come after everything the report printed before.
  const std::string text = RunExample({}).out;
  const std::string withCalls = RunExample({"--calls", "--memory"}).out;
  // The plain report has to be an exact prefix of the longer one; what follows it is left to the
  // golden files.
  EXPECT_EQ(withCalls.substr(0, text.size()), text);
}

TEST(ReportCalls, JsonOfTheExample) {
  // Holds a copy of the "callGraph" value. A reference would dangle, since the parsed document is
  // a temporary that ends with this statement. The other tests that index a fresh parse do the
  // same.
  const json graph = json::parse(RunExample({"--format", "json", "--calls"}).out)["callGraph"];
  // A depth counts the calls below a root: main > Ramp > SetSpeed > Clamp is 3. The worst case
  // adds the interrupt striking at the deepest point, 3 + 0 + 1 = 4 levels. "seen" tells whether a
  // call stands in the caller table and the compiled code ("both") or in the code alone, as for
  // Stop. A root has null there, since no call leads to it.
  const json expected = json::parse(R"({
    "error": null,
    "warnings": [],
    "rootsFrom": "table",
    "roots": [
      {"name": "main", "depth": 3, "deepestPath": ["main", "Ramp", "SetSpeed", "Clamp"],
       "path": [{"name": "main", "seen": null}, {"name": "Ramp", "seen": "both"},
                {"name": "SetSpeed", "seen": "both"}, {"name": "Clamp", "seen": "both"}],
       "bytes": null, "bytesPath": []},
      {"name": "Interrupt", "depth": 0, "deepestPath": ["Interrupt"],
       "path": [{"name": "Interrupt", "seen": null}], "bytes": null, "bytesPath": []}
    ],
    "worstCase": {"levels": 4, "unbounded": false, "bytes": null},
    "room": null,
    "roomFrom": null,
    "stackStart": null,
    "stackLimit": null,
    "stackKind": "hardware",
    "stackLevels": 31,
    "exceedsStack": false,
    "recursion": [],
    "unknownNames": [],
    "edges": [
      {"from": "main", "to": "Init", "seen": "both"},
      {"from": "Init", "to": "PWM1_Init", "seen": "both"},
      {"from": "main", "to": "Start", "seen": "both"},
      {"from": "Start", "to": "PWM1_Start", "seen": "both"},
      {"from": "main", "to": "Ramp", "seen": "both"},
      {"from": "Ramp", "to": "SetSpeed", "seen": "both"},
      {"from": "SetSpeed", "to": "Clamp", "seen": "both"},
      {"from": "SetSpeed", "to": "PWM1_Set_Duty", "seen": "both"},
      {"from": "Ramp", "to": "WaitTicks", "seen": "both"},
      {"from": "Stop", "to": "PWM1_Stop", "seen": "code"}
    ],
    "routines": [
      {"name": "main", "module": "Blinker", "callers": [], "callees": ["Init", "Start", "Ramp"]},
      {"name": "Init", "module": "Motor", "callers": ["main"], "callees": ["PWM1_Init"]},
      {"name": "PWM1_Init", "module": "__Lib_PWM_c2", "callers": ["Init"], "callees": []},
      {"name": "Start", "module": "Motor", "callers": ["main"], "callees": ["PWM1_Start"]},
      {"name": "PWM1_Start", "module": "__Lib_PWM_c2", "callers": ["Start"], "callees": []},
      {"name": "Ramp", "module": "Motor", "callers": ["main"], "callees": ["SetSpeed", "WaitTicks"]},
      {"name": "SetSpeed", "module": "Motor", "callers": ["Ramp"],
       "callees": ["Clamp", "PWM1_Set_Duty"]},
      {"name": "Clamp", "module": "Utils", "callers": ["SetSpeed"], "callees": []},
      {"name": "PWM1_Set_Duty", "module": "__Lib_PWM_c2", "callers": ["SetSpeed"], "callees": []},
      {"name": "WaitTicks", "module": "Utils", "callers": ["Ramp"], "callees": []},
      {"name": "Interrupt", "module": "Blinker", "callers": [], "callees": []},
      {"name": "Stop", "module": "Motor", "callers": [], "callees": ["PWM1_Stop"]},
      {"name": "PWM1_Stop", "module": "__Lib_PWM_c2", "callers": ["Stop"], "callees": []}
    ]
  })");
  // Arrays are compared in order, so the sequence of roots, edges and routines is part of what is
  // fixed here; the order of keys within an object is not.
  EXPECT_EQ(graph, expected) << graph.dump(2);
}

// The fixture project with its files as given, or one of them replaced.
struct CallsProject {
  // Rewrites the project file with the wanted device, so one fixture serves for each kind of
  // stack. The call depth comes from the other files and stays the same.
  explicit CallsProject(const std::string& device = "P16F628A") : project(FixtureDir("Calls")) {
    project.Write("Calls.ppj", "[DEVICE]\r\nName=" + device + "\r\n");
  }
  // Builds the command line anew at each call, so files replaced or a changed stacks member take
  // effect in the next run. The options are put before the project file and the unit.
  ReportRun Run(std::vector<std::string> options, const std::string& unit = "Calc.mpas") const {
    std::vector<std::string> args = {"--hide-file", "Hide.txt", "--devices", stacks};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("Calls.ppj");
    args.push_back(unit);
    return RunReportIn(project.Root(), args);
  }
  // Throws a parse error, which fails the test, if the run printed no JSON at all, as after a
  // usage error. It does not look at the status; tests that care call Run themselves.
  json Json(const std::vector<std::string>& options) const {
    std::vector<std::string> all = {"--format", "json"};
    all.insert(all.end(), options.begin(), options.end());
    return json::parse(Run(all).out);
  }
  // Puts a variant from the project folder in the place of the table the report looks for, named
  // after the project file with "_callertable.txt" added.
  void UseCallerTable(const std::string& file) const {
    project.Write("Calls.ppj_callertable.txt", ReadText(project.Root() / file));
  }
  TempProject project;
  // Passed as the value of --devices. A relative name is looked up from the project's folder,
  // where the run takes place.
  std::string stacks = kShippedDevices;
};

TEST(ReportCalls, EachKindOfDeviceStack) {
  // The expected values are of type json so that one field can hold a number, a bool, a string or
  // null, depending on the kind of stack.
  struct Case {
    const char* device;
    json kind;
    json levels;
    json exceeds;
    const char* textLine;
  };
  // Only a hardware stack has a number of levels to compare with: 9 of 8 exceeds it by 1, 9 of 31
  // does not. For a software stack or an unknown device both "stackLevels" and "exceedsStack" are
  // null, so null must not be read as "fits".
  const Case cases[] = {
      {"P16F628A", "hardware", 8, true,
       "  Device P16F628A: 9 of 8 levels: exceeds the hardware stack by 1 (device pattern "
       "P16F6*)\n"},
      {"P18F4550", "hardware", 31, false,
       "  Device P18F4550: 9 of 31 levels (device pattern P18*)\n"},
      {"P32MX795F512L", "software", nullptr, nullptr,
       "  Device P32MX795F512L: 9 levels; software stack, no level limit (device pattern P32*)\n"},
      {"ATmega328", "unknown", nullptr, nullptr,
       "  Device ATmega328: 9 levels; the stack of device \"ATmega328\" is unknown (depth "
       "only)\n"},
  };
  for (const Case& c : cases) {
    const CallsProject project(c.device);
    const json graph = project.Json({"--calls"})["callGraph"];
    // The depth does not depend on the device, only the verdict does.
    EXPECT_EQ(graph["worstCase"]["levels"], 9) << c.device;
    EXPECT_EQ(graph["stackKind"], c.kind) << c.device;
    EXPECT_EQ(graph["stackLevels"], c.levels) << c.device;
    EXPECT_EQ(graph["exceedsStack"], c.exceeds) << c.device;
    const std::string text = project.Run({"--calls"}).out;
    EXPECT_NE(text.find(c.textLine), std::string::npos) << text;
  }
}

TEST(ReportCalls, TheFixtureTableInItsRealFormat) {
  const CallsProject project;
  const json graph = project.Json({"--calls"})["callGraph"];
  // Asm_Setup is called in the caller table but has no entry among the listing's routines. It
  // stays in the graph, with null for its module.
  EXPECT_EQ(graph["unknownNames"], json::array({"Asm_Setup"}));
  EXPECT_EQ(graph["roots"][0]["depth"], 6);
  // Two calls below the interrupt, which is the 2 in the worst case of 6 + 2 + 1 = 9 levels.
  EXPECT_EQ(graph["roots"][1]["deepestPath"], json::array({"Interrupt", "Tick", "Mul_16x16_U"}));
  const json& routines = graph["routines"];
  const auto mul = std::find_if(routines.begin(), routines.end(),
                                [](const json& r) { return r["name"] == "Mul_16x16_U"; });
  ASSERT_NE(mul, routines.end());
  EXPECT_EQ((*mul)["module"], "__Lib_Math");
  // Gathers callers from both roots: Tick is reached from the interrupt, ReadTemp from main.
  EXPECT_EQ((*mul)["callers"], json::array({"ReadTemp", "Div_16x16_U", "Tick"}));
  const auto unknown = std::find_if(routines.begin(), routines.end(),
                                    [](const json& r) { return r["name"] == "Asm_Setup"; });
  ASSERT_NE(unknown, routines.end());
  EXPECT_EQ((*unknown)["module"], nullptr);
  const std::string text = project.Run({"--calls"}).out;
  EXPECT_NE(text.find("  Not in the routine table: Asm_Setup\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  ReadTemp (Calc)\n    callers: main (Calls)\n    callees: Mul_16x16_U "
                      "(__Lib_Math), Filter (Calc)\n"),
            std::string::npos)
      << text;
  // Eval is in no chain of the table, but the code knows it: it is listed, without callers.
  EXPECT_NE(text.find("  Eval (Calc)\n    callers: (none)\n"), std::string::npos) << text;
}

TEST(ReportCalls, RecursionMakesTheDepthUnbounded) {
  const CallsProject project;
  project.UseCallerTable("recursive_callertable.txt");
  const json graph = project.Json({"--calls"})["callGraph"];
  // A cycle lists its routines once, without coming back to the first; the text report closes it
  // as Eval > Parse > Eval. The expected value is parsed from text because a braced {{"Eval",
  // "Parse"}} can turn into an object with the key "Eval".
  EXPECT_EQ(graph["recursion"], json::parse(R"([["Eval", "Parse"]])"));
  // Only the root that reaches the cycle loses its depth. The interrupt does not reach it and
  // keeps its 2.
  EXPECT_EQ(graph["roots"][0]["depth"], nullptr);
  EXPECT_EQ(graph["roots"][1]["depth"], 2);
  EXPECT_EQ(graph["worstCase"],
            json::parse(R"({"levels": null, "unbounded": true, "bytes": null})"));
  // Recursion counts as exceeding a hardware stack of any size, although there is no number of
  // levels to compare.
  EXPECT_EQ(graph["exceedsStack"], true);
  const std::string text = project.Run({"--calls"}).out;
  for (const char* line :
       {"  Root main: depth unbounded (recursion)\n", "  Recursion: Eval > Parse > Eval\n",
        "  Worst case: unbounded (recursion)\n",
        "  Device P16F628A: unbounded of 8 levels: recursion can exceed the "
        "hardware stack (device pattern P16F6*)\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  }
}

// A damaged caller table costs the call graph alone. The run still ends with status 0 and no
// overall error, and the memory figures, which come from the listing, are complete.
TEST(ReportCalls, ADamagedTableGivesNoCallGraphButTheReloadCompletes) {
  const CallsProject project;
  project.UseCallerTable("damaged_callertable.txt");
  const ReportRun run = project.Run({"--format", "json", "--calls", "--memory"});
  EXPECT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out);
  EXPECT_EQ(report["error"], nullptr);
  const json& graph = report["callGraph"];
  // A line may be at most one tab deeper than the one before it. After a line with 1 tab the limit
  // is 2, so 3 tabs leave a level without a caller.
  EXPECT_EQ(graph["error"],
            "The caller table is damaged: line 3 is 3 tabs deep, more than one below the line "
            "before it (1 tab)");
  EXPECT_EQ(graph["roots"], json::array());
  // Here null levels go with "unbounded" false: the depth is not known, which differs from the
  // endless depth of recursion.
  EXPECT_EQ(graph["worstCase"],
            json::parse(R"({"levels": null, "unbounded": false, "bytes": null})"));
  EXPECT_EQ(graph["exceedsStack"], nullptr);
  EXPECT_EQ(report["memory"]["ram"]["bytes"], 21);
  EXPECT_NE(project.Run({"--calls"}).out.find("  No call graph: The caller table is damaged"),
            std::string::npos);
}

// A missing caller table, unlike a damaged one, is no obstacle: the graph is built from the CALLs
// of the listing and the status stays 0. The loss is told in the messages and in the graph's own
// warnings.
TEST(ReportCalls, WithoutACallerTableTheCompiledCodeGivesTheGraph) {
  const CallsProject project;
  project.project.Remove("Calls.ppj_callertable.txt");
  const ReportRun run = project.Run({"--format", "json", "--calls", "--memory"});
  EXPECT_EQ(run.status, 0);
  const json report = json::parse(run.out);
  EXPECT_EQ(report["error"], nullptr);
  EXPECT_EQ(report["messages"], json::array({"no caller table: calls from the compiled code only"}));
  const json& graph = report["callGraph"];
  EXPECT_EQ(graph["error"], nullptr);
  EXPECT_EQ(graph["rootsFrom"], "code");
  EXPECT_EQ(graph["warnings"][0], "no caller table, the calls come from the compiled code only");
  EXPECT_EQ(graph["roots"][0]["name"], "main");
  for (const json& edge : graph["edges"]) EXPECT_EQ(edge["seen"], "code") << edge;
  EXPECT_NE(project.Run({"--calls"}).out.find("  From the compiled code only"), std::string::npos);
  EXPECT_EQ(report["memory"]["error"], nullptr);
  EXPECT_EQ(report["memory"]["ram"]["bytes"], 21);
  // Tick is unreadable with the caller table in place as well, so this entry comes from the
  // listing and not from the removed file.
  EXPECT_EQ(report["memory"]["rom"]["unreadable"], json::array({"Tick"}));
}

// The reverse of the test before: the caller table alone still gives the full depth of 9. The
// listing is needed for the rest of the report, though, so the status is 1.
TEST(ReportCalls, AMissingListingStillGivesTheCallGraphWithoutModules) {
  const CallsProject project;
  project.project.Remove("Calls.lst");
  const ReportRun run = project.Run({"--format", "json", "--calls", "--memory"});
  EXPECT_EQ(run.status, 1);
  const json report = json::parse(run.out);
  const json& graph = report["callGraph"];
  EXPECT_EQ(graph["error"], nullptr);
  EXPECT_EQ(graph["worstCase"]["levels"], 9);
  // An assertion, because the next check reads the first element and would have nothing to read in
  // an empty array.
  ASSERT_EQ(graph["warnings"].size(), 1u);
  // rfind with position 0 compares only the start of the warning. The file name and the system's
  // reason that may follow are left open.
  EXPECT_EQ(graph["warnings"][0].get<std::string>().rfind(
                "the listing could not be read whole, so its code and modules may be missing: "
                "Cannot open file",
                0),
            0u);
  // With no listing there is no routine table to match against, so all the names in the graph
  // count as unknown.
  EXPECT_EQ(graph["unknownNames"].size(), graph["routines"].size());
  EXPECT_NE(report["memory"]["error"], nullptr);
  // The 0 here means "not read"; a reader of the JSON has to look at "error" before trusting the
  // figure.
  EXPECT_EQ(report["memory"]["ram"]["bytes"], 0);
}

// Covers a replacement table in the current form, one in the former form and one that does not
// exist. The project is not const, since the test changes its stacks member between runs.
TEST(ReportCalls, AnotherDeviceTableTakesThePlaceOfTheShippedOne) {
  CallsProject project;
  // The second entry is wrong on purpose. The device's own entry must still work beside it, and
  // the bad one is reported even though this device does not need it.
  project.project.Write("Mine.ini", "[P16F628A]\nStack=12\n[P16*]\nStack=bad\n");
  project.stacks = "Mine.ini";
  const json graph = project.Json({"--calls"})["callGraph"];
  EXPECT_EQ(graph["stackLevels"], 12);
  // 9 levels fit into the 12 of this table, while the shipped one allows 8 and reports an overflow
  // for the same project.
  EXPECT_EQ(graph["exceedsStack"], false);
  EXPECT_EQ(graph["warnings"],
            json::array({"Mine.ini: [P16*] \"Stack=bad\": the stack must be a number of "
                         "levels from 1 to 255 or \"software\"; entry skipped"}));
  // The table of the former name and form, through the former option, reads as it did.
  project.project.Write("Stacks.ini", "[ReturnStack]\nP16F628A=12\nP16*=8\n");
  // Calls RunReportIn directly, because CallsProject::Run always passes --devices and this run has
  // to use --device-stacks alone.
  const ReportRun former = RunReportIn(
      project.project.Root(), {"--format", "json", "--calls", "--hide-file", "Hide.txt",
                               "--device-stacks", "Stacks.ini", "Calls.ppj", "Calc.mpas"});
  // P16F628A fits both entries of the table; its own 12 must be used and not the 8 of the pattern
  // P16*.
  EXPECT_EQ(json::parse(former.out)["callGraph"]["stackLevels"], 12) << former.err;
  // A table named on the command line must be there: without it every device would read as
  // unknown, which is not what the user asked for.
  project.stacks = "no-such.ini";
  // Handled as a mistake in the arguments: status 2, the file's name on stderr and no report.
  const ReportRun missing = project.Run({"--calls"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no-such.ini"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.out, "");
}

// --check turns what the call graph says into the exit status: 3 when the stack may overflow,
// the reasons on stderr and in the JSON.
TEST(ReportCalls, CheckExitsThreeWhenTheStackMayOverflow) {
  // An empty list of reasons means that the check passes, so the expected "passed" value is
  // derived from it and needs no field of its own.
  struct Case {
    const char* name;
    const char* device;
    // A fixture file to use as the caller table, "" for an empty one, nullptr for the project's.
    const char* callerTable;
    int status;
    std::vector<std::string> reasons;
  };
  // The recursion and the damaged table use a device with 31 levels, so they fail for their own
  // reason and not for a small stack. A graph that cannot be built fails the check too: an unknown
  // depth does not pass.
  const Case cases[] = {
      // main 6 + Interrupt 2 + 1 = 9 levels.
      {"InterruptTipsItOver", "P16F628A", nullptr, 3,
       {"the worst case of 9 levels exceeds the hardware stack of 8 levels by 1"}},
      {"Fits", "P18F4550", nullptr, 0, {}},
      {"SoftwareStackHasNoLevelLimit", "P32MX795F512L", nullptr, 0, {}},
      {"Recursion", "P18F4550", "recursive_callertable.txt", 3,
       {"recursion makes the stack depth unbounded: Eval > Parse > Eval"}},
      {"DamagedTable", "P18F4550", "damaged_callertable.txt", 3,
       {"the stack cannot be checked without a call graph: The caller table is damaged: line 3 "
        "is 3 tabs deep, more than one below the line before it (1 tab)"}},
      // An empty table leaves the roots to the compiled code.
      {"EmptyTable", "P18F4550", "", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CallsProject project(c.device);
    // The null test has to come first, since the next line dereferences the pointer to look for an
    // empty string.
    if (c.callerTable != nullptr) {
      if (*c.callerTable == '\0') {
        project.project.Write("Calls.ppj_callertable.txt", "");
      } else {
        project.UseCallerTable(c.callerTable);
      }
    }
    // --calls is not given: --check brings the graph into the report by itself, as tested below.
    const ReportRun run = project.Run({"--check", "--format", "json"});
    EXPECT_EQ(run.status, c.status) << run.err;
    const json report = json::parse(run.out);
    EXPECT_EQ(report["check"]["passed"], c.reasons.empty());
    EXPECT_EQ(report["check"]["reasons"], json(c.reasons));
    // --check shows the graph it judged.
    EXPECT_TRUE(report.contains("callGraph"));
    // Built from the same reasons as the JSON, in the same order. The exact comparison also proves
    // that a check that passes writes nothing to stderr.
    std::string stderrLines;
    for (const std::string& reason : c.reasons) {
      stderrLines += "vantrel-report: check failed: " + reason + "\n";
    }
    EXPECT_EQ(run.err, stderrLines);
  }
}

// When the reload fails and the stack check fails too, status 1 wins over 3. The reasons are still
// written to stderr, so the finding is not lost.
TEST(ReportCalls, CheckAfterAFailedReloadStillExitsOne) {
  const CallsProject project("P16F628A");
  // The calls come from the caller table and the listing, so without the unit the worst case is
  // still 9 levels, too many for the 8 of this device.
  project.project.Remove("Calc.mpas");
  const ReportRun run = project.Run({"--check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vantrel-report: check failed: the worst case of 9 levels"),
            std::string::npos)
      << run.err;
}

// The unit is a part of its own: without it the listing's calls and memory are whole.
TEST(ReportCalls, AMissingUnitLeavesTheCallsAndTheMemoryOfTheListing) {
  const CallsProject project("P16F628A");
  // Taken before the unit is removed, as the measure for the second run.
  const json whole = json::parse(project.Run({"--format", "json", "--calls", "--memory"}).out);
  project.project.Remove("Calc.mpas");
  const ReportRun run = project.Run({"--format", "json", "--calls", "--memory"});
  EXPECT_EQ(run.status, 1);
  const json report = json::parse(run.out);
  EXPECT_NE(report["error"], nullptr);
  // Compares the whole section, warnings included: the missing unit must not leave a trace in the
  // graph.
  EXPECT_EQ(report["callGraph"], whole["callGraph"]);
  EXPECT_EQ(report["memory"], whole["memory"]);
}

TEST(ReportMemory, JsonOfTheFixture) {
  const CallsProject project;
  const json memory = project.Json({"--memory"})["memory"];
  EXPECT_EQ(memory["error"], nullptr);
  // The variables' sizes add up to 21 bytes but take up 16 different ones, because some of them
  // share addresses. The two figures have to be kept apart when comparing with the device's RAM.
  EXPECT_EQ(memory["ram"]["bytes"], 21);
  EXPECT_EQ(memory["ram"]["distinctBytes"], 16);
  EXPECT_EQ(memory["ram"]["byModule"][0],
            json::parse(R"({"module": "Calc", "bytes": 3, "distinctBytes": 3, "variables": 2})"));
  // Largest first, each list.
  EXPECT_EQ(memory["ram"]["byRoutine"][1], json::parse(R"({
    "routine": "Filter", "module": "Calc", "bytes": 5, "variables": [
      {"name": "sum", "kind": "local", "size": 2, "address": 34},
      {"name": "sample", "kind": "parameter", "size": 2, "address": 32},
      {"name": "count", "kind": "local", "size": 1, "address": 36}]})"));
  // Addresses are plain decimal numbers in the JSON: 51 is 0x33 in the listing's notation.
  EXPECT_EQ(
      memory["ram"]["globals"][1],
      json::parse(R"({"name": "TickCount", "module": "_Global__", "size": 2, "address": 51})"));
  // A mid-range part counts its ROM in 14-bit words: 336 words hold 588 bytes.
  EXPECT_EQ(memory["rom"]["units"], 336);
  EXPECT_EQ(memory["rom"]["unit"], "word14");
  // 336 words of 14 bits are 336 * 14 / 8 = 588 bytes; the 160 words of __Lib_Math below give 280
  // in the same way.
  EXPECT_EQ(memory["rom"]["bytes"], 588);
  EXPECT_EQ(memory["rom"]["byModule"][0],
            json::parse(
                R"({"module": "__Lib_Math", "units": 160, "bytes": 280, "routines": 2})"));
  EXPECT_EQ(memory["rom"]["routines"][0],
            json::parse(
                R"({"name": "Div_16x16_U", "module": "__Lib_Math", "address": 214, "size": 96})"));
  // A routine listed here is named rather than silently passed over, so the ROM total can be
  // judged with it in mind.
  EXPECT_EQ(memory["rom"]["unreadable"], json::array({"Tick"}));
}

TEST(ReportCalls, HelpNamesTheOptions) {
  const ReportRun help = RunReportIn(ExampleDir(), {"--help"});
  // Each name is searched for by itself. "--device-stacks" does not contain "--devices", so
  // neither option can stand in for the other.
  for (const char* option : {"--calls", "--memory", "--devices", "--device-stacks"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace vantrel
