// The compiled code against the source analysis on the four builds in the image of real
// projects (tests/fixtures/real/, README "The pairs"): of the globals the compiled code of the
// analysed routines names, those the source analysis misses. What remains are names the
// compiler makes (the string literal "?lstr1") and lines that open with a compiler directive
// ("{$IFDEF DEBUG_COUNTERS} Inc(dbg_count); {$ENDIF}" reads as a comment); the cross-check shows
// each of them on its routine's line.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

struct MissedCase {
  const char* folder;
  const char* project;
  std::vector<std::string> missed;  // "Unit.Routine global", in the report's order
};

const MissedCase kCases[] = {
    {"solar", "SolarCharger", {}},
    {"thermostat", "ThermoController", {"ThermoController.Log_Debug dbg_count"}},
    {"bootloader", "Bootloader30F", {"bootloader_core.SendInfo ?lstr1"}},
    {"netstack", "NetStack", {"Net_Http.Eth_Http_SendHeader ?lstr1", "Net_Log.Net_Log_Write log_drops"}},
};

class RealCompiled : public ::testing::TestWithParam<MissedCase> {};

TEST_P(RealCompiled, TheSourceAnalysisMissesOnlyWhatNoSourceLineNames) {
  const MissedCase& c = GetParam();
  const fs::path folder = fs::path(VANTREL_FIXTURES_DIR) / "real" / c.folder;
  const std::string project = std::string(c.project) + ".ppj";
  const testing::ReportRun run = testing::RunReportIn(folder, {"--project", "--format", "json", project});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json compiled = nlohmann::json::parse(run.out).at("compiled");
  std::vector<std::string> missed;
  for (const nlohmann::json& routine : compiled.at("routines")) {
    for (const nlohmann::json& global : routine.at("compiledOnly").at("globals")) {
      missed.push_back(routine.at("unit").get<std::string>() + "." +
                       routine.at("name").get<std::string>() + " " + global.get<std::string>());
    }
  }
  EXPECT_EQ(missed, c.missed);

  // The text gives each on its routine's line.
  const testing::ReportRun text = testing::RunReportIn(folder, {"--project", project});
  for (const std::string& pair : c.missed) {
    const std::size_t blank = pair.find(' ');
    const std::string routine = "  " + pair.substr(0, blank) + ": ";
    const std::size_t line = text.out.find("\n" + routine);
    ASSERT_NE(line, std::string::npos) << routine << "\n" << text.out;
    const std::string shown = text.out.substr(line + 1, text.out.find('\n', line + 1) - line - 1);
    EXPECT_NE(shown.find("compiled only: "), std::string::npos) << shown;
    EXPECT_NE(shown.find(pair.substr(blank + 1)), std::string::npos) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Real, RealCompiled, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MissedCase>& param) {
                           return std::string(param.param.folder);
                         });

}  // namespace
}  // namespace vantrel
