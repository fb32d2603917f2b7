// The report's options where they once went silent: --check and the options --diff does not
// use, what --fail-if-grows found, --summary of a unit without routines, the device table's
// warnings, a comma in a folder's name, escape bytes in a usage error, a diff's JSON with a key
// given twice, and the listing's limits named in its failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "diff/build_snapshot.h"
#include "project_fixture.h"
#include "reading/command_line.h"
#include "report_run.h"
#include "support/errors.h"
#include "testing/temp_folder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::FixtureDir;
using testing::kShippedDevices;
using testing::ReadText;
using testing::ReportRun;
using testing::RunReportIn;
using testing::TempFolder;
using testing::TempProject;

// The diff fixtures: old.json and new.json at the top, and the two builds' own files under old/
// and new/. Tests that change a file work on a temporary copy instead of this folder.
fs::path DiffDir() { return fs::path(VANTREL_FIXTURES_DIR) / "diff"; }

bool Has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// The diff's fixture with recursion added to the new build (Brake calling SetSpeed again), and
// the new build's JSON report beside it.
class RecursiveNewBuild : public TempFolder {
 public:
  // The fixture is copied first, so the edits below stay in the temporary folder. The caller table
  // has to be patched before the report runs, because recursive.json must describe the build that
  // already has the recursion.
  RecursiveNewBuild() : TempFolder("vantrel_option_rules") {
    CopyFrom(DiffDir());
    std::string table = ReadText(Root() / "new" / "Blinker.ppj_callertable.txt");
    // Depth in the caller table is the number of leading tabs, so a SetSpeed row with five tabs
    // right after the Brake row with four makes SetSpeed a callee of Brake. The search text
    // includes the tabs and the CRLF, so it must match the fixture's row byte for byte.
    const std::string brake = "\t\t\t\tBrake\r\n";
    table.insert(table.find(brake) + brake.size(), "\t\t\t\t\tSetSpeed\r\n");
    Write("new/Blinker.ppj_callertable.txt", table);
    // The diff accepts a JSON report as a build when it was written with --calls and --memory,
    // hence both options. Without --check the recursion does not change the exit status, so 0 is
    // expected here.
    const ReportRun report = RunReportIn(
        Root(), {"--format", "json", "--calls", "--memory", "--devices", kShippedDevices,
                 "--hide-file", "new/RamSizes_ToHide.txt", "new/Blinker.ppj", "new/Motor.mpas"});
    EXPECT_EQ(report.status, 0) << report.err;
    Write("recursive.json", report.out);
  }

  // Runs the diff inside the temporary folder, with the hide list and device table shared by both
  // builds. The caller's options go after the two file names, so the tests also cover options that
  // follow the files.
  ReportRun Diff(const std::string& oldFile, const std::string& newFile,
                 std::vector<std::string> options) const {
    std::vector<std::string> args = {"--hide-file", "old/RamSizes_ToHide.txt", "--devices",
                                     kShippedDevices, "--diff", oldFile, newFile};
    args.insert(args.end(), options.begin(), options.end());
    return RunReportIn(Root(), args);
  }
};

// The cycle is printed from the routine where it closes, with that name repeated at the end:
// SetSpeed calls Clamp, Clamp calls Brake, and the added row makes Brake call SetSpeed.
constexpr const char* kRecursion =
    "vantrel-report: check failed: recursion makes the stack depth unbounded: SetSpeed > Clamp > "
    "Brake > SetSpeed\n";

// Compares exit status and the whole of stderr for builds given as listings and as JSON, since
// both forms must lead to the same verdict. Status 3 means the gate failed, as opposed to 1 for a
// failed run and 2 for a usage error.
TEST(ReportOptionRules, DiffCheckJudgesTheNewBuildAsTheReportDoes) {
  const RecursiveNewBuild folder;
  struct Case {
    const char* oldFile;
    const char* newFile;
    std::vector<std::string> options;
    int status;
    const char* err;  // stderr, whole
  };
  // new/Blinker.lst is read with the patched caller table, so it recurses. new.json is the
  // fixture's untouched copy, so it does not, and the row that pairs it with old.json passes.
  const Case cases[] = {
      {"old/Blinker.lst", "new/Blinker.lst", {"--check"}, 3, kRecursion},
      {"old.json", "recursive.json", {"--check"}, 3, kRecursion},
      // The old build's recursion is not the gate's business.
      {"new/Blinker.lst", "old/Blinker.lst", {"--check"}, 0, ""},
      {"old.json", "new.json", {"--check"}, 0, ""},
      // Without --check the recursion is shown, not gated.
      {"old/Blinker.lst", "new/Blinker.lst", {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oldFile) + " -> " + c.newFile + " " +
                 ::testing::PrintToString(c.options));
    const ReportRun run = folder.Diff(c.oldFile, c.newFile, c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
  const ReportRun js = folder.Diff("old/Blinker.lst", "new/Blinker.lst",
                                   {"--check", "--format", "json"});
  // In JSON the verdict moves into the document while the status stays 3. The reason is the same
  // sentence as on stderr, without the program name and the "check failed" prefix.
  EXPECT_EQ(js.status, 3);
  const json check = json::parse(js.out)["check"];
  EXPECT_EQ(check["passed"], false);
  EXPECT_EQ(check["reasons"],
            json::array({"recursion makes the stack depth unbounded: SetSpeed > Clamp > Brake > "
                         "SetSpeed"}));
  // With a cycle there is no greatest depth to give, so the total holds a word where a number
  // would stand. Readers of this member must accept both.
  EXPECT_EQ(json::parse(js.out)["diff"]["totals"]["stackDepth"]["new"], "unbounded");
}

TEST(ReportOptionRules, OptionsTheDiffDoesNotUseAreUsageErrors) {
  // An inner list is one option with its value, and its first element is the name the message must
  // carry. --format json is accepted alone in the second loop, so the last row's refusal has to
  // come from --with-source.
  const std::vector<std::vector<std::string>> unused = {
      {"--project"}, {"--global", "TickCount"}, {"--memory"},  {"--calls"},
      {"--compiled"}, {"--summary"},            {"--with-source", "--format", "json"},
  };
  for (const std::vector<std::string>& option : unused) {
    SCOPED_TRACE(option.front());
    std::vector<std::string> args = {"--diff", "old.json", "new.json"};
    args.insert(args.end(), option.begin(), option.end());
    const ReportRun run = RunReportIn(DiffDir(), args);
    // A refused option stops the run before the diff is printed: status 2, the reason on stderr
    // and an empty stdout.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Has(run.err, option.front() + ": not used by --diff")) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // What the diff reads stays allowed.
  for (const std::vector<std::string>& used :
       {std::vector<std::string>{"--hide-file", "old/RamSizes_ToHide.txt"},
        std::vector<std::string>{"--devices", kShippedDevices},
        std::vector<std::string>{"--format", "json"}, std::vector<std::string>{"--check"}}) {
    std::vector<std::string> args = {"--diff", "old.json", "new.json"};
    args.insert(args.end(), used.begin(), used.end());
    EXPECT_EQ(RunReportIn(DiffDir(), args).status, 0) << used.front();
  }
}

// Growth is judged from the first file to the second, for the one figure named. A figure that grew
// gives status 3 and one line on stderr with old value, new value and difference.
TEST(ReportOptionRules, FailIfGrowsSaysWhatGrewOldToNew) {
  struct Case {
    const char* oldFile;
    const char* newFile;
    const char* figure;
    int status;
    const char* err;
  };
  // Data RAM shrinks from 28 to 26 bytes between these builds, so the third row swaps the files to
  // make it grow by 2. The last row keeps the normal order and shows that a smaller figure passes
  // with nothing on stderr.
  const Case cases[] = {
      {"old.json", "new.json", "stack", 3,
       "vantrel-report: grew: stack: worst-case depth 4 -> 5 (+1)\n"},
      {"old.json", "new.json", "rom", 3, "vantrel-report: grew: rom: ROM bytes 120 -> 124 (+4)\n"},
      {"new.json", "old.json", "ram", 3,
       "vantrel-report: grew: ram: data RAM distinct bytes 26 -> 28 (+2)\n"},
      {"old.json", "new.json", "ram", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figure);
    const ReportRun run = RunReportIn(
        DiffDir(), {"--devices", kShippedDevices, "--diff", c.oldFile, c.newFile,
                    "--fail-if-grows", c.figure});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

// --- Runs on a unit -----------------------------------------------------------------------------

TEST(ReportOptionRules, SummaryOfAUnitWithoutRoutinesSucceeds) {
  TempProject project(FixtureDir("Tiny"));
  // A unit of tasks only, as an RTOS has them: no routine of the listing is its.
  project.Write("Tasks.mpas", "unit Tasks;\r\n\r\nimplementation\r\n\r\nend.\r\n");
  // The empty string stands for a run without --check. It must not reach the argument list, where
  // it would be an argument of its own, so the insert below is skipped for it.
  for (const char* check : {"", "--check"}) {
    SCOPED_TRACE(check);
    std::vector<std::string> args = {"--summary", "--hide-file", "Hide.txt", "Tiny.ppj",
                                     "Tasks.mpas"};
    if (*check != 0) args.insert(args.begin(), check);
    const ReportRun summary = RunReportIn(project.Root(), args);
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_TRUE(Has(summary.out, "Message:           No procedures or Functions in this file\n"))
        << summary.out;
    EXPECT_TRUE(Has(summary.out, "Stack:             ")) << summary.out;
    EXPECT_TRUE(Has(summary.out, "ROM:               ")) << summary.out;
  }
}

TEST(ReportOptionRules, DeviceTableWarningsNameTheFileGivenAndTheSummaryShowsThem) {
  TempProject project(FixtureDir("Tiny"));
  // Two entries are bad in different ways, one not a number and one zero, so two warnings are due.
  // RomSize is 2^32, one more than 32 bits can hold, and has to be read without wrapping to 0.
  project.Write("bad.ini",
                "[TestChip]\r\nRamBytes=lots\r\nDataSpaceEnd=0\r\nRomSize=4294967296\r\n"
                "RomUnit=byte\r\nStack=8\r\n");
  // The warnings begin with the file name as passed to --devices and quote the entry as written.
  // The same texts are looked for in the summary, the call report and the JSON, which differ just
  // in what surrounds them.
  const std::vector<std::string> warnings = {
      "bad.ini: [TestChip] \"RamBytes=lots\": the RAM size must be a positive number of bytes; "
      "entry skipped",
      "bad.ini: [TestChip] \"DataSpaceEnd=0\": the end of the data space must be above 0 (0 "
      "leaves no data RAM); entry skipped"};
  const ReportRun summary = RunReportIn(
      project.Root(), {"--summary", "--devices", "bad.ini", "--hide-file", "Hide.txt", "Tiny.ppj"});
  EXPECT_EQ(summary.status, 0) << summary.err;
  for (const std::string& w : warnings) {
    EXPECT_TRUE(Has(summary.out, "Warning:           " + w + "\n")) << summary.out;
  }
  EXPECT_FALSE(Has(summary.out, "Devices.ini")) << summary.out;
  // A ROM beyond 32 bits is taken.
  EXPECT_TRUE(Has(summary.out, "4,294,967,296")) << summary.out;

  const ReportRun calls = RunReportIn(
      project.Root(), {"--calls", "--devices", "bad.ini", "--hide-file", "Hide.txt", "Tiny.ppj",
                       "Calc.mpas"});
  for (const std::string& w : warnings) {
    EXPECT_TRUE(Has(calls.out, "  Warning: " + w + "\n")) << calls.out;
  }
  const ReportRun js = RunReportIn(
      project.Root(), {"--format", "json", "--calls", "--memory", "--devices", "bad.ini",
                       "--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  const json report = json::parse(js.out);
  // Comparing the whole array also fixes the order of the warnings and rules out extra ones, which
  // the searches in the text output cannot do.
  EXPECT_EQ(report["callGraph"]["warnings"], json(warnings));
  EXPECT_EQ(report["memory"]["rom"]["capacity"], 4294967296u);
}

// Commas are legal in folder names, so the first comma of a joined argument may belong to a path.
// The test goes through the program first and then calls DerivePaths directly for the finer cases.
TEST(ReportOptionRules, OneArgumentSplitsAtTheCommaThatLeavesAProjectFile) {
  TempFolder folder("vantrel_option_rules");
  fs::copy(FixtureDir("Tiny"), folder.Root() / "x,y", fs::copy_options::recursive);
  const ReportRun run = RunReportIn(
      folder.Root(), {"--hide-file", "x,y/Hide.txt", "x,y/Tiny.ppj,x,y/Calc.mpas"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "Project file:      x,y/Tiny.ppj\nUnit file:         x,y/Calc.mpas\n"))
      << run.out;

  struct Case {
    const char* argument;
    const char* project;
    const char* unit;
  };
  const std::string root = folder.Root().string();
  // Where no comma leaves a project file, the first comma splits, as before.
  const Case cases[] = {
      {"x,y/Tiny.ppj,x,y/Calc.mpas", "x,y/Tiny.ppj", "x,y/Calc.mpas"},
      {"\"x,y/Tiny.ppj\" , Calc.mpas", "x,y/Tiny.ppj", "Calc.mpas"},
      {"a,b/None.ppj,Calc.mpas", "a", "b/None.ppj,Calc.mpas"},
      {"NoComma.ppj", "", ""},
  };
  const fs::path before = fs::current_path();
  // The rows hold relative paths, and which comma splits depends on the files found, so the
  // working directory must be the temporary folder. It belongs to the whole process and is put
  // back after the loop; an ASSERT in the loop would return early and skip that.
  fs::current_path(folder.Root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // DerivePaths takes a whole command line, so a quoted program name has to come before the
    // argument under test.
    const ProjectPaths paths = DerivePaths(std::string("\"vantrel-report\" ") + c.argument);
    EXPECT_EQ(paths.ProjectFile, c.project);
    EXPECT_EQ(paths.UnitFile, c.unit);
  }
  fs::current_path(before);
}

TEST(ReportOptionRules, UsageErrorsEscapeControlBytesOfTheArguments) {
  // The bad format value is a terminal sequence that sets the window title: ESC at the start, BEL
  // at the end. Echoed raw, it would act on the terminal showing the error. Each control byte must
  // come out as four visible characters, such as \x1b.
  const ReportRun run =
      RunReportIn(FixtureDir("Tiny"), {"--format", "\x1b]0;title\x07", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 2);
  EXPECT_FALSE(Has(run.err, "\x1b")) << run.err;
  EXPECT_TRUE(Has(run.err, "\\x1b]0;title\\x07")) << run.err;
  EXPECT_EQ(run.out, "");
}

// --- A diff's JSON with a key given twice -------------------------------------------------------

TEST(ReportOptionRules, ADiffJsonWithAKeyGivenTwiceIsRefusedNamingIt) {
  // These two fragments are a memory section small enough to read in a row yet complete enough to
  // be accepted. The rows paste them together, so the repeated key is the one thing that can cause
  // a refusal.
  const std::string rom = R"("rom": {"bytes": 1, "routines": [{"name": "A", "size": 2}]})";
  const std::string ram = R"("ram": {"bytes": 1, "byRoutine": [], "globals": []})";
  struct Case {
    const char* what;
    std::string text;
    const char* refused;  // nullptr: read
  };
  // The message names the innermost object holding the repeated key, with list positions counted
  // from 0. In the last row "size" is repeated in the entry for B, the second routine, so the
  // place is memory.rom.routines[1].
  const Case cases[] = {
      {"no key twice", "{\"memory\": {" + ram + ", " + rom + "}}", nullptr},
      {"a key read nowhere may repeat",
       "{\"padding\": 1, \"padding\": 2, \"memory\": {" + ram + ", " + rom + "}}", nullptr},
      {"the report's member", "{\"memory\": {}, \"memory\": {" + ram + ", " + rom + "}}",
       "\"memory\" appears twice in the report"},
      {"a nested member", "{\"memory\": {" + ram + ", " + rom + ", " + rom + "}}",
       "\"rom\" appears twice in memory"},
      {"a member of a list's element",
       "{\"memory\": {" + ram +
           R"(, "rom": {"bytes": 1, "routines": [{"name": "A", "size": 2}, {"name": "B", "size": 2, "size": 4}]}}})",
       "\"size\" appears twice in memory.rom.routines[1]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const BuildSnapshot build = SnapshotFromJson(c.text, "dup.json");
      // Reaching this line means the text was read, which is right just for rows without an
      // expected refusal.
      EXPECT_EQ(c.refused, nullptr);
    } catch (const VantrelError& e) {
      // This has to be an ASSERT: on a row that should have been read, refused is null, and the
      // comparison below would append a null pointer to a string.
      ASSERT_NE(c.refused, nullptr) << e.what();
      EXPECT_EQ(std::string(e.what()),
                std::string("dup.json: not a report written with --calls --memory: ") + c.refused);
    }
  }
  TempFolder folder("vantrel_option_rules");
  folder.CopyFrom(DiffDir());
  std::string text = ReadText(folder.Root() / "new.json");
  // The first "memory" is null and the real one follows, so a reader that kept the last value
  // would accept the file. The run must still refuse it, with status 1 because the file is at
  // fault and not the command line.
  text.insert(text.find('{') + 1, "\"memory\": null, ");
  folder.Write("dup.json", text);
  const ReportRun run = RunReportIn(folder.Root(), {"--diff", "old.json", "dup.json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "vantrel-report: dup.json: not a report written with --calls --memory: \"memory\" "
            "appears twice in the report\n");
}

// --- The listing's limits named -----------------------------------------------------------------

TEST(ReportOptionRules, AListingPastItsLimitsSaysWhichAndWhere) {
  struct Case {
    const char* what;
    std::function<std::string(std::string)> change;  // of the listing's text
    const char* said;                                // stderr, whole
  };
  const Case cases[] = {
      {"a code line over 65,535 bytes",
       [](std::string listing) { return std::string(70000, 'x') + "\r\n" + listing; },
       "vantrel-report: Range check error: a code line of 70,000 bytes, more than the 65,535 a "
       "line may hold (Tiny.lst, line 1).\n"},
      {"a 65,537th routine",
       [](std::string listing) {
         const std::string header = "//** Routines locations **";
         // Finds the end of the header line, then steps over the two lines below it, so the rows
         // land where the table's entries begin. Searching from at + 2 skips the CRLF just found;
         // from at it would find the same one again.
         std::size_t at = listing.find("\r\n", listing.find(header));
         for (int rule = 0; rule < 2; ++rule) at = listing.find("\r\n", at + 2);
         std::string rows;
         for (int i = 0; i < 65537; ++i) rows += "0x0000      [1]    R" + std::to_string(i) + "\r\n";
         listing.insert(at + 2, rows);
         return listing;
       },
       "more than the 65,536 routines the routine table holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row keeps the first row's oversized line out of the second row's
    // listing.
    TempProject project(FixtureDir("Tiny"));
    project.Write("Tiny.lst", c.change(ReadText(project.Root() / "Tiny.lst")));
    const ReportRun run =
        RunReportIn(project.Root(), {"--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
    EXPECT_EQ(run.status, 1);
    // The text is searched for as a part, since the second row gives just the middle of its
    // message. The next check then confirms the kind of error for both rows.
    EXPECT_TRUE(Has(run.err, c.said)) << run.err;
    EXPECT_TRUE(Has(run.err, "Range check error: ")) << run.err;
  }
}

}  // namespace
}  // namespace vantrel
