// The four builds in the image of real projects (tests/fixtures/real/): every unit of each loads
// in the report, alone and with the whole project, its calls and its memory, without a crash and
// with the listing read whole. Their figures are listed in tests/fixtures/real/README.md.

#include <gtest/gtest.h>

#include <filesystem>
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

struct RealFixture {
  const char* folder;
  const char* project;
  const char* device;
  std::size_t routines;   // rows of the listing's routines section
  std::size_t variables;  // rows of its variables section (all have a size above 0)
  std::size_t files;      // units of the project file's [FILES]
  bool callerTable;       // the build left one
};

const RealFixture kFixtures[] = {
    {"solar", "SolarCharger", "P12F675", 10, 61, 2, true},
    {"thermostat", "ThermoController", "P18F4550", 35, 250, 6, true},
    {"bootloader", "Bootloader30F", "P30F4013", 27, 47, 7, true},
    {"netstack", "NetStack", "P33EP512MU810", 42, 104, 16, false},
};

fs::path Folder(const RealFixture& f) { return fs::path(VANTREL_FIXTURES_DIR) / "real" / f.folder; }

class RealFixtureLoads : public ::testing::TestWithParam<RealFixture> {};

TEST_P(RealFixtureLoads, WithTheProjectItsCallsAndItsMemory) {
  const RealFixture& f = GetParam();
  const fs::path folder = Folder(f);
  // Relative paths run in the fixture's folder: on Windows an absolute POSIX path such as
  // "/work/..." would be taken for an option.
  const ReportRun run =
      RunReportIn(folder, {"--project", "--calls", "--memory", "--format", "json",
                           std::string(f.project) + ".ppj", std::string(f.project) + ".mpas"});
  // Every build loads whole, with or without a caller table.
  EXPECT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << run.out.substr(0, 400);
  EXPECT_EQ(report["deviceName"], f.device);
  EXPECT_TRUE(report["error"].is_null()) << report["error"];
  if (!f.callerTable) {
    EXPECT_EQ(report["messages"],
              json::array({"no caller table: calls from the compiled code only"}));
  }
  EXPECT_EQ(report["routineTable"].size(), f.routines);
  EXPECT_EQ(report["variableTable"].size(), f.variables);
  ASSERT_TRUE(report["project"].is_object()) << report["error"];
  std::size_t fromFiles = 0;
  for (const json& unit : report["project"]["units"]) {
    if (unit["foundBy"] == "files") {
      ++fromFiles;
      EXPECT_TRUE(unit["error"].is_null()) << unit["file"] << ": " << unit["error"];
    }
  }
  EXPECT_EQ(fromFiles, f.files);
}

TEST_P(RealFixtureLoads, EveryUnitAlone) {
  const RealFixture& f = GetParam();
  const fs::path folder = Folder(f);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".mpas") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const ReportRun run = RunReportIn(
        folder, {std::string(f.project) + ".ppj",
                 fs::relative(entry.path(), folder).generic_string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("Device:            ") + f.device), std::string::npos)
        << run.out.substr(0, 400);
  }
}

INSTANTIATE_TEST_SUITE_P(Real, RealFixtureLoads, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<RealFixture>& param) {
                           return std::string(param.param.folder);
                         });

}  // namespace
}  // namespace vantrel
