// vantrel-report --project: the project's units and the cross-references, as text and JSON.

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

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kBoot = fs::path(VANTREL_FIXTURES_DIR) / "project" / "Boot";

using testing::ReadText;
using testing::ReportRun;
using testing::RunReportIn;

// The failure messages name absolute paths; the expected files say <root> for the fixture's.
std::string WithRoot(std::string text) {
  const std::string root = kBoot.lexically_normal().string();
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at)) {
    text.replace(at, root.size(), "<root>");
  }
  return text;
}

void ExpectSameLines(const std::string& actual, const std::string& expected) {
  EXPECT_EQ(testing::LineDiff(actual, expected), "");
}

TEST(ReportProject, TextOfTheProjectFileAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "the Boot fixture lists a unit in another letter case, which the Windows file "
                  "system opens as written (no note, the name as listed)";
#endif
  const ReportRun run = RunReportIn(kBoot / "app", {"--project", "Boot.ppj", "--global", "ticks",
                                                    "--global", "KEYS", "--global", "nobody"});
  EXPECT_EQ(run.status, 0);
  // Not a terminal: no progress bar.
  EXPECT_EQ(run.err, "");
  // The file ends with the cross-check against the compiled code: this fixture's code part
  // holds a bare RETURN per routine, so every global and call its sources name is "source
  // only", and Garbage.Junk (whose analysis finds nothing) is the one routine not listed. R0,
  // the compiler's work cell, is listed apart instead of among the unused globals.
  ExpectSameLines(WithRoot(run.out), ReadText(kBoot / "expected_project.txt"));
}

TEST(ReportProject, JsonOfTheProjectFileAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "the Boot fixture lists a unit in another letter case, which the Windows file "
                  "system opens as written (no note, the name as listed)";
#endif
  const ReportRun run = RunReportIn(kBoot / "app", {"--project", "Boot.ppj", "--format", "json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const json project = json::parse(WithRoot(run.out)).at("project");
  const json expected = json::parse(ReadText(kBoot / "expected_project.json"));
  ExpectSameLines(project.dump(2), expected.dump(2));
}

// With the unit as well, the unit's report is as before and the project follows it.
TEST(ReportProject, WithTheUnitBothReports) {
  const ReportRun plain = RunReportIn(kBoot / "app", {"--format", "json", "Boot.ppj", "Boot.mpas"});
  const ReportRun run =
      RunReportIn(kBoot / "app", {"--project", "--format", "json", "Boot.ppj", "Boot.mpas"});
  EXPECT_EQ(run.status, 0);
  json withProject = json::parse(run.out);
  EXPECT_EQ(withProject.at("project").at("units").size(), 10u);
  withProject.erase("project");
  // --project implies the cross-check with the compiled code, which follows it.
  EXPECT_TRUE(withProject.at("compiled").is_object());
  withProject.erase("compiled");
  EXPECT_EQ(withProject, json::parse(plain.out));
  // One argument with a comma is still the project and the unit.
  const ReportRun comma =
      RunReportIn(kBoot / "app", {"--project", "--format", "json", "Boot.ppj,Boot.mpas"});
  EXPECT_EQ(json::parse(comma.out), json::parse(run.out));
}

// The unit the IDE passed fails as it always did; the project is analysed all the same.
TEST(ReportProject, AFailingUnitFailsTheReportButNotTheProject) {
  const ReportRun run = RunReportIn(
      kBoot / "app", {"--project", "--format", "json", "Boot.ppj", "../core/Folder.mpas"});
  EXPECT_EQ(run.status, 1);
  const json report = json::parse(run.out);
  EXPECT_NE(report.at("error"), nullptr);
  EXPECT_EQ(report.at("project").at("units").size(), 10u);
  EXPECT_EQ(report.at("project").at("globalUsers").at("ticks").size(), 4u);
}

TEST(ReportProject, WithoutFilesSectionTheModulesAlone) {
  const ReportRun run =
      RunReportIn(kBoot / "app", {"--project", "NoFiles.ppj", "--format", "json"});
  EXPECT_EQ(run.status, 0);
  const json units = json::parse(run.out).at("project").at("units");
  ASSERT_EQ(units.size(), 8u);
  for (const json& unit : units) EXPECT_EQ(unit.at("foundBy"), "module");
  EXPECT_EQ(units.back().at("file"), "Boot.mpas");
  EXPECT_EQ(units.back().at("kind"), "program");
  EXPECT_EQ(units.back().at("note"),
            "the project file has no [FILES] section: found through the module list");
}

TEST(ReportProject, MissingListingGivesItsMessageAndNoProject) {
  testing::TempProject temp(kBoot / "app");
  temp.Remove("Boot.lst");
  const ReportRun run = RunReportIn(temp.Root(), {"--project", "Boot.ppj", "--format", "json"});
  EXPECT_EQ(run.status, 1);
  const json report = json::parse(run.out);
  EXPECT_FALSE(report.contains("project"));
  EXPECT_EQ(report.at("messages").at(0), "\"Boot.lst\" does not exist, compile the project first");
}

TEST(ReportProject, DamagedListingIsTheReportsError) {
  testing::TempProject temp(kBoot / "app");
  temp.Write("Boot.lst", "//** Variables locations **\n//A\n//-\n0x0001 [99999999999] X_y\n");
  const ReportRun run = RunReportIn(temp.Root(), {"--project", "Boot.ppj", "--format", "json"});
  EXPECT_EQ(run.status, 1);
  const json report = json::parse(run.out);
  EXPECT_EQ(report.at("error"), "'99999999999' is not a valid integer value");
  EXPECT_EQ(report.at("project"), nullptr);
}

TEST(ReportProject, ExampleProject) {
  const ReportRun run = RunReportIn(fs::path(VANTREL_EXAMPLES_DIR) / "Blinker",
                                    {"--project", "Blinker.ppj", "--format", "json"});
  EXPECT_EQ(run.status, 0);
  const json project = json::parse(run.out).at("project");
  std::vector<std::string> files;
  for (const json& unit : project.at("units")) files.push_back(unit.at("file"));
  EXPECT_EQ(files,
            (std::vector<std::string>{"Blinker.mpas", "Motor.mpas", "Utils.mpas", "__Lib_PWM_c2"}));
  EXPECT_EQ(project.at("sourceCallers").at("SetSpeed"),
            json::parse(R"([{"unit": "Motor", "routine": "Ramp"}])"));
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(ReportProject, CombinesWithCallsAndMemory) {
  const testing::ReportRun run =
      testing::RunReportIn(std::filesystem::path(VANTREL_EXAMPLES_DIR) / "Blinker",
                           {"--project", "--calls", "--memory", "--format", "json", "Blinker.ppj"});
  EXPECT_EQ(run.status, 0) << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  EXPECT_TRUE(report.contains("callGraph"));
  EXPECT_TRUE(report.contains("memory"));
  EXPECT_EQ(report.at("project").at("units").size(), 4u);
}

}  // namespace
}  // namespace vantrel
