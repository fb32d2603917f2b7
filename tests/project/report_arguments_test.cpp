// The report's arguments as a new user gets them wrong, --summary, text that stays within 100
// columns, and routine names longer than any width the listing was once read with.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/report.h"
#include "project_fixture.h"
#include "reading/command_line.h"
#include "report_run.h"
#include "testing/temp_folder.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ExampleDir;
using testing::FixtureDir;
using testing::ReportRun;
using testing::RunReportIn;
using testing::TempFolder;
using testing::TempProject;

// Splits on newlines with std::getline, so a final newline adds no empty last entry: "a\nb\n"
// gives two lines. The tests below rely on this when they count lines or take the last one. Blank
// lines in the middle are kept as empty strings.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// --- Usage errors ---------------------------------------------------------------------------

struct UsageCase {
  // Must hold at least one entry, because the trace label in the loop calls front() on it.
  std::vector<std::string> args;
  const char* said;  // a piece of what stderr must say
};

// A usage error ends with status 2, its explanation on stderr and nothing at all on stdout. Status
// 1 is kept for well-formed arguments whose files cannot be read, as the missing project file
// below shows.
TEST(ReportArguments, MistakenArgumentsAreUsageErrorsThatSayWhatIsWrong) {
  const UsageCase cases[] = {
      {{"Tiny.ppj"}, "both the project file and the unit file are needed"},
      // One quoted argument holding both, without the comma.
      {{"Tiny.ppj Calc.mpas"}, "(a blank does not separate them)"},
      {{"Calc.mpas", "Tiny.ppj"}, "the project file comes first: \"Tiny.ppj\" \"Calc.mpas\""},
      {{"Calc.mpas,Tiny.ppj"}, "the project file comes first: \"Tiny.ppj\" \"Calc.mpas\""},
      {{"--project", "Calc.mpas"}, "\"Calc.mpas\" is a unit: the project file comes first"},
      {{"Calc.mpas", "Calc.mpas"}, "\"Calc.mpas\" is a unit: the project file comes first"},
      {{"--device-stacks", "NoSuchStacks.ini", "Tiny.ppj", "Calc.mpas"}, "NoSuchStacks.ini"},
      {{"--summary", "--format", "json", "Tiny.ppj"}, "--summary"},
      {{"--summary", "--calls", "Tiny.ppj"}, "--calls"},
  };
  for (const UsageCase& c : cases) {
    // Labels a failure with the first two arguments only, which is enough to tell these cases
    // apart.
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    // Runs in the fixture's own folder, so the bare names in the cases are names relative to it.
    const ReportRun run = RunReportIn(FixtureDir("Tiny"), c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// Calls the argument check directly, without a run. std::nullopt means that nothing is wrong, and
// any value is the complaint. The flag tells whether the project file may stand alone.
TEST(ReportArguments, TheProjectFileAloneIsEnoughWhereNoUnitIsNeeded) {
  EXPECT_EQ(ReportFilesProblem({"Tiny.ppj"}, true), std::nullopt);
  EXPECT_EQ(ReportFilesProblem({"Tiny.ppj", "Calc.mpas"}, false), std::nullopt);
  // One argument with a comma counts as two file names, unlike the blank-separated one among the
  // usage cases.
  EXPECT_EQ(ReportFilesProblem({"Tiny.ppj,Calc.mpas"}, false), std::nullopt);
  // The extension's case is the file system's business, not a reason to refuse.
  EXPECT_NE(ReportFilesProblem({"CALC.MPAS", "Tiny.ppj"}, false), std::nullopt);
}

// --- What the run says
// ----------------------------------------------------------------------------

TEST(ReportArguments, AProjectFileThatIsNotThereIsSaidSoAndNothingElseIsRead) {
  // The arguments are well formed here, so the missing file gives status 1 and not the 2 of a
  // usage error. The same sentence goes to the report on stdout and, behind the program's name, to
  // stderr.
  const ReportRun text = RunReportIn(FixtureDir("Tiny"), {"Nope.ppj", "Calc.mpas"});
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("Error:             project file not found: Nope.ppj.\n"),
            std::string::npos)
      << text.out;
  // Nope.ppj has no listing either. A second complaint about that would only hide the real cause,
  // so reading has to stop at the project file.
  EXPECT_EQ(text.out.find(".lst\" does not exist"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "vantrel-report: project file not found: Nope.ppj.\n");

  // Both section options are given on purpose: even when asked for, the call graph must be left
  // out once the project file is missing.
  const ReportRun js = RunReportIn(
      FixtureDir("Tiny"), {"--format", "json", "--calls", "--memory", "Nope.ppj", "Calc.mpas"});
  EXPECT_EQ(js.status, 1);
  const json report = json::parse(js.out);
  EXPECT_EQ(report["error"], "project file not found: Nope.ppj");
  EXPECT_EQ(report["messages"], json::array());
  EXPECT_FALSE(report.contains("callGraph"));
}

TEST(ReportArguments, AUnitThatIsNoModuleOfTheListingIsWarnedAboutWithTheModulesThatAre) {
  TempProject project(FixtureDir("Tiny"));
  // The copy has the text of Calc.mpas, so the unit itself can be read and only its file name
  // fails to match a module of the listing.
  project.Write("Calk.mpas", testing::ReadText(project.Root() / "Calc.mpas"));
  const std::string warning =
      "\"Calk\" is none of the listing's modules, so no routine of it is shown; its modules "
      "are: Calc, Lib";
  const ReportRun text =
      RunReportIn(project.Root(), {"--hide-file", "Hide.txt", "Tiny.ppj", "Calk.mpas"});
  // The mismatch is a warning and no error: the status stays 0, while the same sentence appears in
  // the text report, on stderr and in the JSON.
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Warning:           " + warning + "\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "vantrel-report: warning: " + warning + "\n");

  const ReportRun js = RunReportIn(
      project.Root(), {"--format", "json", "--hide-file", "Hide.txt", "Tiny.ppj", "Calk.mpas"});
  EXPECT_EQ(json::parse(js.out)["warnings"], json::array({warning}));

  // The unit of a module, in another letter case, is one of them.
  project.Write("CALC.mpas", testing::ReadText(project.Root() / "Calc.mpas"));
  // On a file system that ignores letter case, the write above lands on Calc.mpas itself. That
  // does no harm, as the text written is the one just read from it.
  const ReportRun known = RunReportIn(
      project.Root(), {"--format", "json", "--hide-file", "Hide.txt", "Tiny.ppj", "CALC.mpas"});
  // The key is absent, rather than an empty array, when there is nothing to warn about.
  EXPECT_FALSE(json::parse(known.out).contains("warnings")) << known.out;
  EXPECT_EQ(known.err, "");
}

TEST(ReportArguments, AUnitWarningLeavesOutThePseudoModulesAndTheCompilersLibraries) {
  // Only Motor and Blinker are modules a user could have meant. The four pseudo modules and the
  // "__Lib_" one must not show up in the warning's list.
  const std::vector<ModuleItem> modules = {
      {kUnknownModule}, {kGlobalModule},  {kAllModule}, {kAllWithoutUnknownModule},
      {"Motor"},        {"__Lib_PWM_c2"}, {"Blinker"}};
  // The folder and the extension are cut off and letter case is ignored, so "C:\\P\\motor.MPAS"
  // stands for the module Motor.
  EXPECT_EQ(UnitModuleWarning("C:\\P\\motor.MPAS", modules), std::nullopt);
  EXPECT_EQ(UnitModuleWarning("Consts.mpas", modules),
            "\"Consts\" is none of the listing's modules, so no routine of it is shown; its "
            "modules are: Motor, Blinker");
  // With nothing but a pseudo module there is no name left to offer, so a remark in brackets takes
  // the place of the list.
  EXPECT_EQ(UnitModuleWarning("Consts.mpas", {{kUnknownModule}}),
            "\"Consts\" is none of the listing's modules, so no routine of it is shown (the "
            "listing names no module)");
}

// --- --summary --------------------------------------------------------------------------------

TEST(ReportArguments, SummaryIsTheHeaderAndOneLineEachForStackRamAndRom) {
  // No unit is passed, yet the "Unit file:" line stays, with its padding and no name, so the
  // layout is the same eight lines with or without one. Percentages are rounded to whole numbers:
  // 28 of 1,536 is 1.8% and shows as 2%, 120 of 32,768 is 0.4% and shows as 0%.
  const ReportRun run =
      RunReportIn(ExampleDir(), {"--summary", "--hide-file", "RamSizes_ToHide.txt", "--devices",
                                 testing::kShippedDevices, "Blinker.ppj"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The figures are the --calls and --memory blocks' own (tests/fixtures/report).
  EXPECT_EQ(run.out,
            "Project file:      Blinker.ppj\n"
            "Unit file:         \n"
            "Listing file:      Blinker.lst\n"
            "Caller table file: Blinker.ppj_callertable.txt\n"
            "Device:            P18F45K22\n"
            "Stack:             4 of 31 levels (device pattern P18*)\n"
            "RAM:               data RAM 28 of 1,536 B (2%) in 18 variables\n"
            "ROM:               120 B of 32,768 (0%) in 13 routines\n");

  // With a unit: the same lines; the unit's routines are not analysed.
  const ReportRun withUnit =
      RunReportIn(ExampleDir(), {"--summary", "--hide-file", "RamSizes_ToHide.txt", "--devices",
                                 testing::kShippedDevices, "Blinker.ppj", "Motor.mpas"});
  EXPECT_EQ(withUnit.status, 0);
  EXPECT_EQ(Lines(withUnit.out).size(), 8u) << withUnit.out;
  EXPECT_EQ(Lines(withUnit.out).back(), "ROM:               120 B of 32,768 (0%) in 13 routines");
}

TEST(ReportArguments, SummaryAfterAFailedReloadSaysWhatCouldStillBeRead) {
  // A listing that cannot be read and no caller table: no source of calls is left.
  TempProject project(FixtureDir("Tiny"));
  // With the caller table in place a call graph could still be built without the listing, and the
  // "Stack:" line would show levels instead of the failure.
  project.Remove("Tiny.ppj_callertable.txt");
  std::string listing = testing::ReadText(project.Path("Tiny.lst"));
  const std::size_t size = listing.find("[1] Calc_Total");
  // Stops here if the fixture no longer has this entry, since replace() throws when it is given
  // npos as a position.
  ASSERT_NE(size, std::string::npos);
  project.Write("Tiny.lst", listing.replace(size, 3, "[zz]"));
  const ReportRun run = RunReportIn(
      project.Root(), {"--summary", "--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> lines = Lines(run.out);
  // Guards the index below: size() is unsigned, so size() - 2 would wrap round to a huge number
  // for fewer than two lines.
  ASSERT_GE(lines.size(), 2u) << run.out;
  // The listing's failure with the line to mend.
  EXPECT_EQ(lines[lines.size() - 2],
            "Stack:             no call graph: 'zz' is not a valid integer value (Tiny.lst, line "
            "18)")
      << run.out;
  // RAM and ROM share one line here, because both figures come from the listing that could not be
  // read.
  EXPECT_EQ(lines.back(),
            "RAM, ROM:          the listing could not be read whole: 'zz' is not a valid integer "
            "value (Tiny.lst, line 18)")
      << run.out;
}

// --- 100 columns ------------------------------------------------------------------------------

// A project whose routine Send is called by many routines of long names, one of them longer than
// a line: the callers wrap.
class WideCallers : public ::testing::Test {
 protected:
  // Builds the listing, the caller table and the unit from one loop, so that the names agree in
  // all of them. The listing writes a routine with its module in front (App_, Net_), while the
  // caller table has the bare name.
  void SetUp() override {
    std::string labels = "_main:\n;App.mpas,1 :: begin\nNet_Send:\n;Net.mpas,3 :: begin\n";
    std::string section = "0x0000 [2] _main\n0x0002 [2] Net_Send\n";
    std::string table = "main\n";
    for (int i = 0; i < 14; ++i) {
      // The seventh name has 13 + 110 = 123 characters and cannot fit into 100 columns however the
      // text is wrapped. The others have 20 or 21.
      const std::string name =
          "ReceiveFrame" + std::to_string(i) + (i == 6 ? std::string(110, 'x') : "Handler");
      callers.push_back(name);
      labels += "App_" + name + ":\n;App.mpas," + std::to_string(10 + i) + " :: begin\n";
      // The two digits run from 10 to 23, so the addresses 0x0110 to 0x0123 are all different and
      // rise in the order of the names.
      section += "0x01" + std::to_string(10 + i) + " [2] App_" + name + "\n";
      // Tabs give the depth in the caller table: the routine is one below main, and Send is one
      // below the routine.
      table += "\t" + name + "\n\t\tSend\n";
    }
    folder.Write("Wide.lst",
                 labels + "\n//** Routines locations **\n//ADDRESS SIZE PROCEDURE\n//---\n" +
                     section + "//** Variables locations **\n//ADDRESS SIZE VARIABLE\n//---\n");
    folder.Write("Wide.ppj", "[DEVICE]\nName=P16F877A\n");
    folder.Write("Wide.ppj_callertable.txt", table);
    folder.Write("Net.mpas", "unit Net;\nimplementation\nprocedure Send;\nbegin\nend;\nend.\n");
  }

  TempFolder folder{"vantrel_wide"};
  // Filled by SetUp in the order of the caller table, which is also the order the report must show
  // the callers in.
  std::vector<std::string> callers;
};

TEST_F(WideCallers, CallersWrapAt100ColumnsUnderTheFirstNameAndKeepEveryName) {
  const ReportRun run = RunReportIn(
      folder.Root(), {"--calls", "--devices", testing::kShippedDevices, "Wide.ppj", "Net.mpas"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // rfind with position 0 tests whether the line starts with the prefix. Send is the only routine
  // of Net, so the first such line is the one with the wrapped callers.
  const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("    callers: ", 0) == 0;
  });
  ASSERT_NE(first, lines.end()) << run.out;
  // The prefix "    callers: " is 13 characters long. Continuation lines are indented by as many
  // blanks, which puts them under the first name.
  std::string joined = first->substr(13);
  std::size_t longLines = 0;
  // The block ends at the first line with a smaller indent, such as the next heading of a
  // routine's entry.
  for (auto line = first + 1; line != lines.end() && line->rfind(std::string(13, ' '), 0) == 0;
       ++line) {
    // A line break replaces the blank after a comma, so one blank per break restores the unwrapped
    // text.
    joined += " " + line->substr(13);
    const bool longName = line->find(std::string(110, 'x')) != std::string::npos;
    if (longName) {
      ++longLines;
    } else {
      EXPECT_LE(line->size(), 100u) << *line;
    }
    // Together with the loop's condition this means exactly 13 blanks, no deeper indent.
    EXPECT_NE(line->at(13), ' ') << *line;
  }
  EXPECT_LE(first->size(), 100u);
  // Makes sure that the list really was too long for one line, so that the width checks above were
  // put to use.
  EXPECT_GT(joined.size(), 100u);
  // The name longer than a line has a line of its own, whole.
  EXPECT_EQ(longLines, 1u) << run.out;
  std::string expected;
  for (const std::string& name : callers)
    expected += (expected.empty() ? "" : ", ") + name + " (App)";
  // Wrapping may neither drop, repeat, shorten nor reorder a name: the joined lines have to equal
  // the plain comma-separated list.
  EXPECT_EQ(joined, expected);
}

// --- Long names ---------------------------------------------------------------------------------

// A routine of 250 characters in module Motor: its line in the routines section holds 256
// characters after the bracket, its label as many.
TEST(ReportLongNames, ARoutineNameOf250CharactersIsShownAnalysedAndFoundInTheCallerTable) {
  // 6 characters of "Handle" and 244 of "X" make 250. With "Motor_" in front, as the listing
  // writes it, that is 256.
  const std::string name = "Handle" + std::string(244, 'X');
  TempFolder folder("vantrel_long");
  // The long name stands in the listing in three places: as a label, as the target of the CALL in
  // Motor_Short and in the routines section. A reader that cuts it short in one of them would
  // break the matches checked below.
  folder.Write("P.lst",
               "Motor_" + name +
                   ":\n;Motor.mpas,5 :: begin\n0x0000\t0x0000\tMOVWF Motor_Counter+0\n"
                   "Motor_Short:\n;Motor.mpas,9 :: begin\n0x0002\t0x0000\tCALL _Motor_" +
                   name +
                   ", 0\n_main:\n;P.mpas,3 :: begin\n0x0006\t0x0000\tCALL _Motor_Short, 0\n\n"
                   "//** Routines locations **\n//ADDRESS SIZE PROCEDURE\n//---\n"
                   "0x0000 [2] Motor_" +
                   name +
                   "\n0x0002 [4] Motor_Short\n0x0006 [2] _main\n"
                   "//** Variables locations **\n//ADDRESS SIZE VARIABLE\n//---\n"
                   "0x0020 [1] Motor_Counter\n");
  folder.Write("P.ppj", "[DEVICE]\nName=P16F877A\n");
  folder.Write("P.ppj_callertable.txt", "main\n\tShort\n\t\t" + name + "\n");
  folder.Write("Motor.mpas", "unit Motor;\n\ninterface\nvar Counter: byte;\nprocedure " + name +
                                 ";\nprocedure Short;\n\nimplementation\n\nprocedure " + name +
                                 ";\nbegin\n  Counter := 1;\nend;\n\nprocedure Short;\nbegin\n  " +
                                 name + ";\nend;\n\nend.\n");
  const ReportRun run =
      RunReportIn(folder.Root(), {"--format", "json", "--calls", "--devices",
                                  testing::kShippedDevices, "P.ppj", "Motor.mpas"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out);
  ASSERT_EQ(report["unitRoutines"].size(), 2u) << report["unitRoutines"].dump();
  const json& routines = report["routines"];
  // The whole name is compared, so a shortened one is not found and the assertion below stops the
  // test before the iterator is used.
  const auto routine = std::find_if(routines.begin(), routines.end(),
                                    [&](const json& r) { return r["name"] == name; });
  ASSERT_NE(routine, routines.end());
  EXPECT_EQ((*routine)["line"], 10);
  EXPECT_EQ((*routine)["usedGlobals"], json::array({"Counter"}));
  // A name of the caller table that matches no routine of the listing would be reported here, as a
  // cut-off long name would be.
  EXPECT_EQ(report["callGraph"]["unknownNames"], json::array());
}

}  // namespace
}  // namespace vantrel
