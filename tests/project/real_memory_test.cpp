// The memory figures of the four builds in the image of real projects (tests/fixtures/real/,
// whose README explains each figure) with the shipped device table: registers and constants
// apart from data RAM, data RAM against the part's, ROM in the core's own unit.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "report_run.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ReportRun;
using testing::RunReportIn;

// One build's expected memory figures, compared field by field with the JSON report. An empty
// optional means that the report must hold null there, which is not the same as 0.
struct MemoryCase {
  const char* folder;
  const char* project;
  // Distinct counts an address once however many variables lie on it, while summed adds up the
  // sizes. In the solar row 62 summed against 57 distinct leaves 5 bytes of overlap.
  std::uint64_t dataDistinct, dataSummed;
  // The percentage is distinct data bytes over capacity, rounded to nearest: 1488 of 2048 is 72.66
  // and gives 73. The summed 62 of 64 would give 97 for solar, not the 89 expected.
  std::optional<std::uint64_t> capacity, percent;
  std::uint64_t workCells;
  std::uint64_t registersDistinct, registersSummed;
  std::uint64_t constants;
  std::uint64_t romUnits;
  const char* romUnit;
  // Follows from romUnits and the unit's width. 674 words of 14 bits are 1179.5 bytes, rounded up
  // to 1180; a pc16 count gives three bytes for every two units, so 1590 becomes 2385.
  std::uint64_t romBytes;
  // Set just for the pc16 rows, where an instruction takes two units: 1590 / 2 = 795.
  std::optional<std::uint64_t> instructions;
};

// Registers named twice at one address (LATD, PORTD on the 16-bit parts) count once, so their
// sums are the README's less those second rows.
const MemoryCase kCases[] = {
    {"solar", "SolarCharger", 57, 62, 64, 89, 19, 15, 15, 0, 674, "word14", 1180, std::nullopt},
    {"thermostat", "ThermoController", 1488, 1488, 2048, 73, 23, 139, 168, 0, 21014, "byte",
     21014, std::nullopt},
    {"bootloader", "Bootloader30F", 107, 107, 2048, 5, 0, 44, 56, 19, 1590, "pc16", 2385, 795},
    {"netstack", "NetStack", 5488, 5488, 53248, 10, 0, 42, 90, 64, 22008, "pc16", 33012, 11004},
};

// The plain TESTs further down share this suite name but not the class, so they have no
// GetParam().
class RealMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(RealMemory, KindsCapacityAndRomUnit) {
  const MemoryCase& c = GetParam();
  // Relative paths, run in the fixture's folder: on Windows an absolute POSIX path would be
  // taken for an option.
  const fs::path folder = fs::path(VANTREL_FIXTURES_DIR) / "real" / c.folder;
  // The device table's path is relative to the build's folder: four levels up from
  // tests/fixtures/real/<folder> is the root that holds data/. Moving the fixtures to another
  // depth breaks it.
  const ReportRun run = RunReportIn(
      folder, {"--format", "json", "--memory", "--devices", "../../../../data/Devices.ini",
               std::string(c.project) + ".ppj", std::string(c.project) + ".mpas"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Taken by value because the parsed document is a temporary that ends with this statement; ram
  // and rom below then refer into this copy.
  const json memory = json::parse(run.out)["memory"];
  const json& ram = memory["ram"];
  EXPECT_EQ(ram["data"]["distinctBytes"], c.dataDistinct);
  EXPECT_EQ(ram["data"]["bytes"], c.dataSummed);
  // Both arms are wrapped in json so that the conditional has a single type and an empty optional
  // compares as null.
  EXPECT_EQ(ram["capacity"], c.capacity ? json(*c.capacity) : json(nullptr));
  EXPECT_EQ(ram["dataPercent"], c.percent ? json(*c.percent) : json(nullptr));
  EXPECT_EQ(ram["workCells"]["distinctBytes"], c.workCells);
  EXPECT_EQ(ram["registers"]["distinctBytes"], c.registersDistinct);
  EXPECT_EQ(ram["registers"]["bytes"], c.registersSummed);
  EXPECT_EQ(ram["constants"]["bytes"], c.constants);
  const json& rom = memory["rom"];
  EXPECT_EQ(rom["units"], c.romUnits);
  EXPECT_EQ(rom["unit"], c.romUnit);
  EXPECT_EQ(rom["bytes"], c.romBytes);
  EXPECT_EQ(rom["instructions"], c.instructions ? json(*c.instructions) : json(nullptr));
}

// The folder becomes the last part of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Builds, RealMemory, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.folder); });

// Figures once read wrong, on the builds where they showed.
TEST(RealMemory, TheBootloadersNameInProgramMemoryIsAConstantNotRam) {
  const fs::path folder = fs::path(VANTREL_FIXTURES_DIR) / "real" / "bootloader";
  const ReportRun run =
      RunReportIn(folder, {"--format", "json", "--memory", "--devices",
                           "../../../../data/Devices.ini", "Bootloader30F.ppj", "Bootloader30F.mpas"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json ram = json::parse(run.out)["memory"]["ram"];
  // Must stop the test on failure, since the next lines index element 0.
  ASSERT_EQ(ram["constantVariables"].size(), 1u);
  EXPECT_EQ(ram["constantVariables"][0]["name"], "USER_BOOTLOADER_APP_NAME");
  EXPECT_EQ(ram["constantVariables"][0]["size"], 19);
  for (const json& g : ram["globals"]) EXPECT_NE(g["name"], "USER_BOOTLOADER_APP_NAME");
}

// The network stack's three constants stand in the constants section at 0x8000-0x803F: inside
// the data RAM's addresses (0x1000-0xDFFF), yet program memory seen through the data window.
TEST(RealMemory, TheNetworkStacksConstantsSectionIsReadAndKeptOutOfDataRam) {
  const fs::path folder = fs::path(VANTREL_FIXTURES_DIR) / "real" / "netstack";
  // Shared by the three runs below, so that they differ in their format options alone.
  const std::vector<std::string> files = {"--devices", "../../../../data/Devices.ini",
                                          "NetStack.ppj", "NetStack.mpas"};
  std::vector<std::string> jsonArgs = {"--format", "json", "--memory"};
  jsonArgs.insert(jsonArgs.end(), files.begin(), files.end());
  const ReportRun run = RunReportIn(folder, jsonArgs);
  ASSERT_EQ(run.status, 0) << run.err;
  const json ram = json::parse(run.out)["memory"]["ram"];
  EXPECT_EQ(ram["constants"]["bytes"], 64);
  EXPECT_EQ(ram["constants"]["distinctBytes"], 64);
  EXPECT_EQ(ram["constants"]["variables"], 3);
  std::vector<std::string> rows;
  for (const json& c : ram["constantVariables"]) {
    rows.push_back(c["module"].get<std::string>() + "." + c["name"].get<std::string>() + " " +
                   std::to_string(c["size"].get<int>()) + " @" +
                   std::to_string(c["address"].get<int>()));
  }
  // Addresses print in decimal: 32768 is 0x8000. The three lie end to end, 32768 + 48 = 32816, + 3
  // = 32819, + 13 = 32832 (0x8040), which makes the 64 bytes with no overlap. The rows keep the
  // report's order, which is not address order here.
  EXPECT_EQ(rows, (std::vector<std::string>{"Net_Http.HTTP_HEADER 48 @32768",
                                            "Net_Dns.DNS_DEFAULT_HOST 13 @32819",
                                            "_Global__.APP_VERSION 3 @32816"}));
  for (const json& g : ram["globals"]) EXPECT_NE(g["name"], "HTTP_HEADER");
  std::vector<std::string> textArgs = {"--memory"};
  textArgs.insert(textArgs.end(), files.begin(), files.end());
  const ReportRun text = RunReportIn(folder, textArgs);
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("  Constants in program memory: 64 bytes in 3 variables, 64 distinct "
                          "bytes\n"),
            std::string::npos)
      << text.out;
  // The leading newline ties the match to the section's heading rather than the indented summary
  // line, and HTTP_HEADER must be its first row.
  EXPECT_NE(text.out.find("\nConstants in program memory\n  HTTP_HEADER (Net_Http): 48 bytes at "),
            std::string::npos)
      << text.out;
  std::vector<std::string> htmlArgs = {"--format", "html", "--memory"};
  htmlArgs.insert(htmlArgs.end(), files.begin(), files.end());
  const ReportRun html = RunReportIn(folder, htmlArgs);
  ASSERT_EQ(html.status, 0) << html.err;
  const std::size_t heading = html.out.find("Constants in program memory");
  ASSERT_NE(heading, std::string::npos);
  for (const char* name : {"HTTP_HEADER", "DNS_DEFAULT_HOST", "APP_VERSION"}) {
    // Searching from the heading onwards keeps a mention earlier in the page from passing.
    EXPECT_NE(html.out.find(name, heading), std::string::npos) << name;
  }
}

TEST(RealMemory, TheSolarChargersStatusLineSaysHowFullThePartIs) {
  const fs::path folder = fs::path(VANTREL_FIXTURES_DIR) / "real" / "solar";
  const ReportRun run =
      RunReportIn(folder, {"--summary", "--devices", "../../../../data/Devices.ini",
                           "SolarCharger.ppj", "SolarCharger.mpas"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Same figures as the solar row of kCases, here without --memory. The ROM share is rounded too:
  // 674 of 1,024 is 65.8, shown as 66%.
  EXPECT_NE(run.out.find("RAM:               data RAM 57 of 64 B (89%)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("ROM:               674 words (14-bit) of 1,024 (66%) = 1,180 B"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace vantrel
