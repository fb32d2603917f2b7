// A listing cut short (the build still writing it, or a copy cut off) is said to be so on every
// path that reads one, never read as a build with fewer routines and variables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report_run.h"

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kBlinker = fs::path(VANTREL_EXAMPLES_DIR) / "Blinker";

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Where the listing is cut: after `bytes` bytes, or after the line that holds `after` (and
// `extraLines` more lines).
struct CutCase {
  const char* name;
  std::size_t bytes;  // 0: cut at a line
  const char* after;
  int extraLines;
  const char* before;  // what the message says it ends before
};

const CutCase kCuts[] = {
    {"Empty", 1, nullptr, 0, "its routines section"},
    {"InTheCodeMidLine", 2000, nullptr, 0, "its routines section"},
    {"AtTheRoutinesHeader", 0, "//** Routines locations **", 0, "its variables section"},
    {"InTheRoutinesSection", 0, "//** Routines locations **", 5, "its variables section"},
    {"InTheRoutinesSectionMidLine", 0, "//** Routines locations **", -5, "its variables section"},
};

std::string Cut(const std::string& listing, const CutCase& c) {
  if (c.bytes != 0) return listing.substr(0, c.bytes - 1);
  std::size_t at = listing.find(c.after);
  const int lines = c.extraLines < 0 ? -c.extraLines : c.extraLines;
  for (int i = 0; i <= lines; ++i) at = listing.find('\n', at) + 1;
  // A negative count: the cut falls inside that line, at its fifth byte.
  return c.extraLines < 0 ? listing.substr(0, at + 4) : listing.substr(0, at);
}

class CutShortListing : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutShortListing, IsSaidOnEveryPathAndNeverGivesFigures) {
  TempFolder folder;
  for (const auto& entry : fs::directory_iterator(kBlinker)) {
    fs::copy_file(entry.path(), folder.Root() / entry.path().filename());
  }
  const std::string whole = ReadAll(kBlinker / "Blinker.lst");
  const std::string cut = Cut(whole, GetParam());
  ASSERT_LT(cut.size(), whole.size());
  folder.Write("Blinker.lst", cut);
  const auto lines = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n')) +
                     (cut.empty() || cut.back() == '\n' ? 0 : 1);
  const std::string message = "the listing ends at line " + std::to_string(lines) + " before " +
                              GetParam().before +
                              ": it looks cut short (is the build still writing it?)";
  const std::string project = folder.Path("Blinker.ppj");
  const std::string devices = kShippedDevices;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{project, folder.Path("Motor.mpas")},
        {"--summary", project},
        {"--format", "json", "--calls", "--memory", project, folder.Path("Motor.mpas")},
        {"--check", project, folder.Path("Motor.mpas")}}) {
    std::vector<std::string> full = {"--devices", devices, "--hide-file",
                                     folder.Path("RamSizes_ToHide.txt")};
    full.insert(full.end(), args.begin(), args.end());
    const ReportRun run = RunReportWith(full);
    EXPECT_EQ(run.status, 1) << args[0] << "\n" << run.out << run.err;
    EXPECT_THAT(run.err, ::testing::HasSubstr(message)) << args[0];
    // No figure of a build that is not there: the RAM and ROM lines say nothing.
    EXPECT_THAT(run.out, ::testing::Not(::testing::HasSubstr("data RAM 0"))) << args[0];
  }
  const ReportRun diff =
      RunReportWith({"--devices", devices, "--diff", (kBlinker / "Blinker.lst").string(),
                     folder.Path("Blinker.lst")});
  EXPECT_EQ(diff.status, 1) << diff.out;
  EXPECT_THAT(diff.err, ::testing::AnyOf(::testing::HasSubstr(message),
                                         ::testing::HasSubstr("not a compiler listing")));
}

INSTANTIATE_TEST_SUITE_P(Listing, CutShortListing, ::testing::ValuesIn(kCuts),
                         [](const auto& test) { return std::string(test.param.name); });

// The listing the compiler wrote whole is never called cut short: the examples and the
// real-project fixtures.
TEST(CutShortListing, AWholeListingIsNeverCalledCutShort) {
  std::vector<fs::path> listings;
  for (const fs::path& root : {fs::path(VANTREL_EXAMPLES_DIR), fs::path(VANTREL_FIXTURES_DIR)}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.path().extension() == ".lst") listings.push_back(entry.path());
    }
  }
  ASSERT_GE(listings.size(), 10u);
  for (const fs::path& listing : listings) {
    const ReportRun run = RunReportWith({"--diff", listing.string(), listing.string()});
    EXPECT_THAT(run.err, ::testing::Not(::testing::HasSubstr("cut short"))) << listing;
  }
}

// Two section headers and nothing else are no build to compare.
TEST(CutShortListing, TheTwoHeadersAloneAreNoListingToCompare) {
  TempFolder folder;
  folder.Write("H.lst",
               "//** Routines locations **\r\n//ADDRESS    SIZE    PROCEDURE\r\n//------\r\n"
               "//** Variables locations **\r\n//ADDRESS    SIZE    VARIABLE\r\n//------\r\n"
               "0x0000      [1]    R0\r\n");
  const ReportRun run = RunReportWith(
      {"--allow-other-project", "--diff", (kBlinker / "Blinker.lst").string(),
       folder.Path("H.lst")});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_THAT(run.err, ::testing::HasSubstr("not a compiler listing"));
}

}  // namespace
}  // namespace vantrel::testing
