// The bundled example examples/Panel: its unit Display holds what real code holds and what once
// ended a routine's body early: statements after the end; of a case, after the end; of an asm
// block, a body after a local record type's end;, and a local (refresh) named like a routine of
// the unit (Refresh). Each routine must list what its whole body names, with the caller table and
// without it, and its source analysis must agree with its compiled code in the listing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReportRun;
using testing::RunReportIn;
using testing::TempFolder;
using Names = std::vector<std::string>;

const fs::path kPanel = fs::path(VANTREL_SOURCE_DIR) / "examples" / "Panel";

struct RoutineCase {
  const char* name;
  Names parameters;
  Names locals;
  Names globals;  // usedGlobals, sorted as the report sorts them
  Names calls;    // calledRoutines
  const char* shows;
};

// In the order of unitRoutines (by name). LATD is a register the listing names in its variables
// section, so the source analysis counts it among the globals (the cross-check leaves registers
// out on both sides).
const RoutineCase kDisplay[] = {
    {"Blink",
     {},
     {},
     {"LATD", "LedRow", "Ticks"},
     {"SetLeds"},
     "Ticks, LedRow and SetLeds stand after the end; of its asm block"},
    {"Dim",
     {"level"},
     {"refresh"},
     {"Brightness", "LedRow"},
     {"SetLeds"},
     "its local refresh is no call of the routine Refresh"},
    {"HandleKey",
     {"key"},
     {},
     {"Dirty", "LastKey", "Mode"},
     {"Refresh"},
     "LastKey, Dirty and Refresh stand after the end; of its case"},
    {"Init", {}, {}, {"Brightness", "Dirty", "LedRow", "Mode"}, {"Refresh"}, "a plain body"},
    {"Refresh", {}, {}, {"Dirty", "LedRow"}, {"SetLeds"}, "a begin ... end; inside an if"},
    {"SetLeds", {"pattern"}, {}, {"LATD", "LedRow"}, {}, "a leaf"},
    {"ShowValue",
     {"value"},
     {"d"},
     {"Digits", "Dirty"},
     {"Refresh"},
     "its whole body follows the end; of a local record type"},
};

json Report(const fs::path& folder, std::vector<std::string> options) {
  options.insert(options.end(), {"--hide-file", "RamSizes_ToHide.txt", "--format", "json",
                                 "Panel.ppj", "Display.mpas"});
  // Relative paths, run in the folder: on Windows an absolute POSIX path reads as an option.
  const ReportRun run = RunReportIn(folder, options);
  EXPECT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out, nullptr, false);
  EXPECT_FALSE(report.is_discarded()) << run.out.substr(0, 400);
  return report;
}

void ExpectTheRoutinesOfDisplay(const json& report) {
  ASSERT_TRUE(report["error"].is_null()) << report["error"];
  const json& routines = report["routines"];
  ASSERT_EQ(routines.size(), std::size(kDisplay));
  for (std::size_t i = 0; i < std::size(kDisplay); ++i) {
    const RoutineCase& c = kDisplay[i];
    const json& r = routines[i];
    SCOPED_TRACE(std::string(c.name) + ": " + c.shows);
    EXPECT_EQ(r["name"], c.name);
    EXPECT_TRUE(r["error"].is_null()) << r["error"];
    EXPECT_EQ(r["parameters"].get<Names>(), c.parameters);
    EXPECT_EQ(r["localVariables"].get<Names>(), c.locals);
    EXPECT_EQ(r["eliminatedLocals"].get<Names>(), Names{});
    EXPECT_EQ(r["usedGlobals"].get<Names>(), c.globals);
    EXPECT_EQ(r["calledRoutines"].get<Names>(), c.calls);
  }
}

TEST(ExamplePanel, EachRoutineListsWhatItsWholeBodyNames) {
  const json report = Report(kPanel, {});
  EXPECT_EQ(report["deviceName"], "P18F45K22");
  EXPECT_EQ(report["hideList"], json::array({"__Lib_System_Temp", "FSR_Save"}));
  EXPECT_EQ(report["messages"], json::array());
  EXPECT_TRUE(report["isUnitFile"].get<bool>());
  ExpectTheRoutinesOfDisplay(report);
}

TEST(ExamplePanel, ALocalNamedLikeARoutineIsNoCall) {
  // Spelled out beside the table: Dim's local refresh differs from the unit's routine Refresh
  // only in its letter case, which the analysis ignores; Dim calls SetLeds alone.
  const json report = Report(kPanel, {});
  Names unitRoutines;
  for (const json& r : report["unitRoutines"]) unitRoutines.push_back(r["name"].get<std::string>());
  ASSERT_NE(std::find(unitRoutines.begin(), unitRoutines.end(), "Refresh"), unitRoutines.end());
  for (const json& r : report["routines"]) {
    if (r["name"] != "Dim") continue;
    EXPECT_EQ(r["localVariables"], json::array({"refresh"}));
    EXPECT_EQ(r["calledRoutines"], json::array({"SetLeds"}));
    return;
  }
  FAIL() << "no routine Dim";
}

TEST(ExamplePanel, TheSourceAnalysisAndTheCompiledCodeAgreeOnEveryRoutine) {
  // With --project every routine of both units is held against its block in the listing: a body
  // read short shows here as globals and calls "compiled only".
  const json report = Report(kPanel, {"--project"});
  for (const json& unit : report["project"]["units"]) {
    EXPECT_TRUE(unit["error"].is_null()) << unit["file"] << ": " << unit["error"];
  }
  const json& compiled = report["compiled"];
  EXPECT_EQ(compiled["blocks"], 9);  // the seven of Display, Interrupt and main
  ASSERT_EQ(compiled["routines"].size(), 9u);
  for (const json& r : compiled["routines"]) {
    SCOPED_TRACE(r["unit"].get<std::string>() + "." + r["name"].get<std::string>());
    EXPECT_FALSE(r["label"].is_null());
    EXPECT_EQ(r["compiledOnly"], json({{"globals", json::array()}, {"calls", json::array()}}));
    EXPECT_EQ(r["sourceOnly"], json({{"globals", json::array()}, {"calls", json::array()}}));
    EXPECT_FALSE(r["differs"].get<bool>());
  }
  // Every global of the example is used by some routine.
  EXPECT_EQ(report["project"]["unusedGlobals"], json::array());
}

TEST(ExamplePanel, TheCallerTableAndTheCompiledCodeNameTheSameCalls) {
  const json graph = Report(kPanel, {"--calls"})["callGraph"];
  EXPECT_EQ(graph["rootsFrom"], "table");
  ASSERT_EQ(graph["edges"].size(), 11u);
  for (const json& edge : graph["edges"]) {
    EXPECT_EQ(edge["seen"], "both") << edge["from"] << " > " << edge["to"];
  }
  EXPECT_EQ(graph["roots"][0]["deepestPath"], json::array({"main", "Init", "Refresh", "SetLeds"}));
  EXPECT_EQ(graph["worstCase"]["levels"], 4);  // main 3, Interrupt 0 + 1
}

TEST(ExamplePanel, WithoutTheCallerTableTheSameRoutinesAndListsComeFromTheCode) {
  TempFolder copy("vantrel_panel");
  copy.CopyFrom(kPanel);
  copy.Remove("Panel.ppj_callertable.txt");

  const json without = Report(copy.Root(), {"--calls"});
  EXPECT_EQ(without["messages"],
            json::array({"no caller table: calls from the compiled code only"}));
  ExpectTheRoutinesOfDisplay(without);
  EXPECT_EQ(without["routines"], Report(kPanel, {"--calls"})["routines"]);
  EXPECT_EQ(without["callGraph"]["rootsFrom"], "code");
  EXPECT_EQ(without["callGraph"]["worstCase"]["levels"], 4);

  const ReportRun text = RunReportIn(
      copy.Root(), {"--hide-file", "RamSizes_ToHide.txt", "--calls", "Panel.ppj", "Display.mpas"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(
      text.out.find("Message:           no caller table: calls from the compiled code only\n"),
      std::string::npos)
      << text.out;
}

}  // namespace
}  // namespace vantrel
