// The report run in-process: relative paths are taken from the folder given, and the working
// folder is back as it was afterwards, whether the run succeeds, fails or cannot start.

#include "testing/report_runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vantrel::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kTiny = fs::path(VANTREL_FIXTURES_DIR) / "project" / "Tiny";

TEST(RunReportIn, TakesRelativePathsFromTheFolderAndRestoresTheWorkingFolder) {
  const fs::path before = fs::current_path();
  const ReportRun run =
      RunReportIn(kTiny, {"--format", "json", "--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("\"Calc\""), std::string::npos) << run.out;
  EXPECT_EQ(fs::current_path(), before);
}

TEST(RunReportIn, AFailedRunRestoresTheWorkingFolderToo) {
  const fs::path before = fs::current_path();
  const ReportRun run = RunReportIn(kTiny, {"--hide-file", "Hide.txt", "Nope.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(fs::current_path(), before);
}

TEST(RunReportIn, AFolderThatDoesNotExistThrowsAndChangesNothing) {
  const fs::path before = fs::current_path();
  EXPECT_THROW(RunReportIn(kTiny / "no_such_folder", {"--help"}), fs::filesystem_error);
  EXPECT_EQ(fs::current_path(), before);
}

TEST(RunReportWith, GivesTheStatusAndBothStreams) {
  const ReportRun help = RunReportWith({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("vantrel-report"), std::string::npos) << help.out;
  const ReportRun wrong = RunReportWith({"--no-such-option"});
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.err, "");
}

}  // namespace
}  // namespace vantrel::testing
