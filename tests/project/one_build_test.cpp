// A build is read once and every answer comes from that one read: a unit's lines are numbered
// alike in every section, a project file that cannot be read is that part's failure, and the
// diff's failures keep their place in the listing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "report_run.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kBlinker = fs::path(VANTREL_EXAMPLES_DIR) / "Blinker";

// The bundled example copied into a folder of its own.
class BlinkerCopy {
 public:
  BlinkerCopy() {
    for (const auto& entry : fs::directory_iterator(kBlinker)) {
      fs::copy_file(entry.path(), folder_.Root() / entry.path().filename());
    }
  }
  fs::path Path(const std::string& name) const { return folder_.Root() / name; }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << text;
  }
  ReportRun Report(std::vector<std::string> options, const std::string& unit = "Motor.mpas") {
    options.insert(options.end(), {"--hide-file", Path("RamSizes_ToHide.txt").string(),
                                   "--devices", kShippedDevices, Path("Blinker.ppj").string()});
    if (!unit.empty()) options.push_back(Path(unit).string());
    return RunReportWith(options);
  }

 private:
  TempFolder folder_;
};

const json* RoutineNamed(const json& list, const std::string& name,
                         const std::string& unit = {}) {
  for (const json& entry : list) {
    if (entry.value("name", "") != name) continue;
    if (!unit.empty() && entry.value("unit", "") != unit) continue;
    return &entry;
  }
  return nullptr;
}

// Where each section says a routine's heading is, in the file on disk.
struct HeadingLineCase {
  const char* name;
  std::vector<std::string> options;
};

class HeadingLineEverywhere : public ::testing::TestWithParam<HeadingLineCase> {};

TEST_P(HeadingLineEverywhere, ALoadWithBlankLinesOnTopNumbersTheLinesAsTheFileOnDisk) {
  BlinkerCopy copy;
  const std::string motor = copy.Read("Motor.mpas");
  // The line of Init's heading before the blank lines go in front.
  const std::size_t at = motor.find("procedure Init", motor.find("implementation"));
  ASSERT_NE(at, std::string::npos);
  const auto lineOf = [&](std::size_t offset) {
    return static_cast<std::uint64_t>(std::count(motor.begin(), motor.begin() + offset, '\n')) + 1;
  };
  const std::uint64_t expected = lineOf(at) + 3;
  copy.Write("Motor.mpas", "\r\n  \r\n\r\n" + motor);

  std::vector<std::string> options = {"--format", "json"};
  options.insert(options.end(), GetParam().options.begin(), GetParam().options.end());
  const ReportRun run = copy.Report(options);
  ASSERT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out);

  const json* listed = RoutineNamed(report["unitRoutines"], "Init");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ((*listed)["line"], expected) << "unitRoutines";
  const json* analysed = RoutineNamed(report["routines"], "Init");
  ASSERT_NE(analysed, nullptr);
  EXPECT_EQ((*analysed)["line"], expected) << "routines";
  const json* checked = RoutineNamed(report["compiled"]["routines"], "Init", "Motor");
  ASSERT_NE(checked, nullptr) << report["compiled"].dump();
  EXPECT_EQ((*checked)["sourceLines"]["first"], expected) << "compiled";
}

INSTANTIATE_TEST_SUITE_P(
    OneBuild, HeadingLineEverywhere,
    ::testing::Values(HeadingLineCase{"UnitAgainstItsCode", {"--compiled"}},
                      HeadingLineCase{"EveryUnitOfTheProject", {"--project"}},
                      HeadingLineCase{"EverySection", {"--calls", "--memory", "--project"}}),
    [](const auto& test) { return std::string(test.param.name); });

#ifndef _WIN32
// A project file that is there but cannot be read as one: the run fails with that part's reason
// and never gives figures against a device it does not know.
struct UnreadableProjectCase {
  const char* name;
  void (*make)(const fs::path& file);
  const char* reason;
};

const UnreadableProjectCase kUnreadableProjects[] = {
    {"Folder", [](const fs::path& file) { fs::create_directory(file); }, "is a folder, not a file"},
    {"Fifo", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
     "is a FIFO (named pipe), not a file"},
};

class UnreadableProjectFile : public ::testing::TestWithParam<UnreadableProjectCase> {};

TEST_P(UnreadableProjectFile, IsThatPartsFailureWithItsReasonAndExitOne) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--summary"}, {"--memory", "--calls"}, {"--format", "json"}}) {
    BlinkerCopy copy;
    fs::remove(copy.Path("Blinker.ppj"));
    GetParam().make(copy.Path("Blinker.ppj"));
    const ReportRun run = copy.Report(options, options[0] == "--summary" ? "" : "Motor.mpas");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr("Blinker.ppj")) << options[0];
    EXPECT_THAT(run.err, ::testing::HasSubstr(GetParam().reason)) << options[0];
    // The parts that were read keep their figures: the listing's routines are there.
    if (options[0] == "--format") {
      const json report = json::parse(run.out);
      EXPECT_EQ(report["deviceName"], "");
      EXPECT_FALSE(report["routineTable"].empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OneBuild, UnreadableProjectFile, ::testing::ValuesIn(kUnreadableProjects),
                         [](const auto& test) { return std::string(test.param.name); });
#endif

// The diff reads a listing as the report does: its failure names the file and the line.
TEST(OneBuildDiff, ADamagedListingsFailureNamesItsFileAndLine) {
  BlinkerCopy copy;
  std::string listing = copy.Read("Blinker.lst");
  const std::size_t variables = listing.find("//** Variables locations **");
  ASSERT_NE(variables, std::string::npos);
  const std::size_t size = listing.find('[', variables);
  ASSERT_NE(size, std::string::npos);
  const auto line = static_cast<std::size_t>(
                        std::count(listing.begin(), listing.begin() + size, '\n')) + 1;
  listing.replace(size, listing.find(']', size) - size + 1, "[zz]");
  copy.Write("Damaged.lst", listing);
  const ReportRun run = RunReportWith({"--diff", kBlinker.string() + "/Blinker.lst",
                                       copy.Path("Damaged.lst").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, ::testing::HasSubstr("'zz' is not a valid integer value"));
  EXPECT_THAT(run.err, ::testing::HasSubstr("line " + std::to_string(line))) << run.err;
  EXPECT_THAT(run.err, ::testing::HasSubstr("Damaged.lst")) << run.err;
}


// The unit on disk held against the lines the build compiled (the listing's marker lines): an
// edit since the build is said, with how many compiled lines differ and the first, on every
// surface of the report; the figures stay the listing's.
struct SourceChangeCase {
  const char* name;
  const char* from;  // replaced in Motor.mpas (empty: the file as built)
  const char* to;
  const char* warning;  // empty: none
};

const SourceChangeCase kSourceChanges[] = {
    {"AsBuilt", "", "", ""},
    {"ALineChanged", "  MotorSpeed := 0;", "  MotorSpeed := 1;",
     "Motor.mpas has changed since the build: 1 of its 10 compiled lines differ, the first at "
     "line 29; the figures are those of the last build"},
    {"ALineRemoved", "// Drives a small DC motor through the PWM module on RC2.\n", "",
     "Motor.mpas has changed since the build: 10 of its 10 compiled lines differ, the first at "
     "line 28; the figures are those of the last build"},
    {"ALineAdded", "implementation\n", "implementation\n// soon: a brake\n",
     "Motor.mpas has changed since the build: 10 of its 10 compiled lines differ, the first at "
     "line 28; the figures are those of the last build"},
    {"OnlyWhitespaceAtTheEnds", "  MotorSpeed := 0;", "\tMotorSpeed := 0;   ", ""},
};

class SourceChangedSinceBuild : public ::testing::TestWithParam<SourceChangeCase> {};

TEST_P(SourceChangedSinceBuild, IsSaidOnEverySurfaceAndFailsTheCheck) {
  BlinkerCopy copy;
  const SourceChangeCase& c = GetParam();
  const std::string warning = c.warning;
  const ReportRun built = copy.Report({"--format", "json", "--memory"});
  if (*c.from != '\0') {
    std::string motor = copy.Read("Motor.mpas");
    const std::size_t at = motor.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    motor.replace(at, std::string(c.from).size(), c.to);
    copy.Write("Motor.mpas", motor);
  }
  // JSON: a warning, and the unit's entry in the project.
  const ReportRun run = copy.Report({"--format", "json", "--memory", "--project"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out);
  const json warnings = report.value("warnings", json::array());
  if (warning.empty()) {
    EXPECT_TRUE(warnings.empty()) << warnings.dump();
  } else {
    EXPECT_THAT(warnings, ::testing::Contains(warning)) << warnings.dump();
  }
  bool found = false;
  for (const json& unit : report["project"]["units"]) {
    if (unit["file"] != "Motor.mpas") continue;
    found = true;
    EXPECT_EQ(unit.contains("changedSinceBuild"), !warning.empty()) << unit.dump();
  }
  EXPECT_TRUE(found);
  // The figures are the build's whatever became of the source.
  EXPECT_EQ(report["memory"]["ram"], json::parse(built.out)["memory"]["ram"]);
  // Text: the header's warning; --check: a reason to fail.
  const ReportRun text = copy.Report({});
  EXPECT_EQ(text.out.find("Warning:           " + warning) != std::string::npos, !warning.empty());
  const ReportRun check = copy.Report({"--check"});
  EXPECT_EQ(check.status, warning.empty() ? 0 : 3) << check.err;
  if (!warning.empty()) {
    EXPECT_THAT(check.err, ::testing::HasSubstr("check failed: " + warning));
  }
}

INSTANTIATE_TEST_SUITE_P(OneBuild, SourceChangedSinceBuild, ::testing::ValuesIn(kSourceChanges),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vantrel::testing
