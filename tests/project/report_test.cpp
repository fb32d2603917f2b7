/*
 * Runs the report program in-process and checks its exit status, its standard output and its
 * stderr text, in both the text and the JSON format. Tests that only read work directly in the
 * fixture folder. Those that need a damaged, missing or changed file first copy a project into a
 * TempProject and alter the copy, so the shared fixture stays the same for the other tests. JSON
 * output is parsed before it is checked, while text output is searched for exact fragments,
 * spacing included. The largest test generates its own project and compares the report with direct
 * calls of the analysis functions.
 */
#include "app/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "model/analysis_model.h"
#include "project_fixture.h"
#include "reading/read_build.h"
#include "report_run.h"
#include "source/routine_analysis.h"
#include "support/errors.h"
#include "system_reasons.h"
#include "testing/generator.h"
#include "testing/temp_folder.h"
#include "testing/unit_generator.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ExampleDir;
using testing::FixtureDir;
using testing::LineDiff;
using testing::ReportRun;
using testing::RunReportIn;
using testing::TempProject;

ReportRun RunIn(const fs::path& folder, std::vector<std::string> args) {
  return RunReportIn(folder, std::move(args));
}

// The parser throws on input that is empty or malformed, so an expected file that cannot be opened
// ends the test with an exception instead of being compared as an empty document.
json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

// Whole-document comparison with a readable line diff of the two pretty-printed documents.
void ExpectSameJson(const json& actual, const json& expected) {
  // The parsed values decide, so white space and the order of keys in the expected file do not
  // matter. The two dumps below serve the failure message alone.
  if (actual == expected) return;
  // LineDiff pairs lines by position. One entry too many or too few therefore shifts what follows
  // and shows later lines as different too, so read the first difference first.
  const std::string diff = LineDiff(actual.dump(2), expected.dump(2));
  ADD_FAILURE() << "JSON differs from the expected file (- expected, + actual):\n" << diff;
}

// The two globals cover both outcomes of the search: Total has a user and Flag has none. Clean
// runs must also leave stderr empty, so a stray warning fails here even when the JSON is right.
TEST(Report, JsonOfASmallProjectMatchesTheExpectedFile) {
  const ReportRun run =
      RunIn(FixtureDir("Tiny"), {"--format", "json", "--hide-file", "Hide.txt", "--global", "Total",
                                 "--global", "Flag", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ExpectSameJson(json::parse(run.out), ReadJson(FixtureDir("Tiny") / "expected_report.json"));
}

TEST(Report, OneArgumentIsSplitAtTheCommaLikeTheProgramsCommandLine) {
  const ReportRun twoArgs =
      RunIn(FixtureDir("Tiny"), {"--format", "json", "--hide-file", "Hide.txt", "--global", "Total",
                                 "--global", "Flag", "Tiny.ppj", "Calc.mpas"});
  // The single argument has quotes round the first name and blanks round the comma. Both must be
  // dropped for the names to match those of the first run; a leftover quote or blank would name
  // another file.
  const ReportRun oneArg =
      RunIn(FixtureDir("Tiny"), {"--format", "json", "--hide-file", "Hide.txt", "--global", "Total",
                                 "--global", "Flag", "\"Tiny.ppj\" , Calc.mpas"});
  EXPECT_EQ(oneArg.status, 0);
  EXPECT_EQ(oneArg.out, twoArgs.out);
}

TEST(Report, AMissingListingGivesItsMessageAndStatusOne) {
  // A project never compiled: its file is there, its listing is not.
  TempProject project(FixtureDir("Tiny"));
  // The listing is looked for under the project's name, as Tiny.lst is for Tiny.ppj, so an empty
  // Nope.ppj is enough to have a project without one. Even with status 1 the run must write a
  // complete JSON document to standard output.
  project.Write("Nope.ppj", "");
  const ReportRun run = RunIn(project.Root(), {"--format", "json", "--hide-file",
                                               "no-such-hide-file", "Nope.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 1);
  ExpectSameJson(json::parse(run.out),
                 ReadJson(FixtureDir("Tiny") / "expected_missing_listing.json"));
}

// The variables section's first size made unreadable: the reload fails after the routine
// table was read and before the unit's routines are located.
void DamageTheListing(const TempProject& project) {
  std::string listing = testing::ReadText(project.Path("Tiny.lst"));
  const std::size_t size = listing.find("[1] Calc_Total");
  // ASSERT_NE leaves this helper only, not the test that called it. That test goes on with an
  // undamaged listing and then fails at its own status check as well.
  ASSERT_NE(size, std::string::npos);
  listing.replace(size, 3, "[zz]");
  project.Write("Tiny.lst", listing);
}

// A reload that fails half-way keeps what it had read by then: the routine table has its three
// entries, while the routines are an empty array. Total was asked for, yet globalUsers is an empty
// object without even a key for it. A change to the order of the reload's steps shows up here.
TEST(Report, AFailedReloadReportsTheErrorAndTheModelAsItIs) {
  TempProject project(FixtureDir("Tiny"));
  DamageTheListing(project);
  const ReportRun run = RunIn(project.Root(), {"--format", "json", "--hide-file", "Hide.txt",
                                               "--global", "Total", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 1);
  const json report = json::parse(run.out);
  const std::string error = "'zz' is not a valid integer value";
  // The JSON error is the bare message, without the file and line that stderr adds in brackets.
  EXPECT_EQ(report["error"], error);
  EXPECT_EQ(report["messages"], json::array({"No procedures or Functions in this file"}));
  EXPECT_EQ(report["routines"], json::array());
  EXPECT_EQ(report["globalUsers"], json::object());
  EXPECT_EQ(report["routineTable"],
            json::parse(R"([{"module":"Calc","name":"Add"},{"module":"Calc","name":"Twice"},)"
                        R"({"module":"Lib","name":"Show"}])"));
  // The place follows the message on stderr.
  EXPECT_EQ(run.err, "vantrel-report: " + error + " (Tiny.lst, line 18).\n");
}

TEST(Report, AFailedReloadShowsItsErrorInTheTextToo) {
  TempProject project(FixtureDir("Tiny"));
  DamageTheListing(project);
  const ReportRun run = RunIn(
      project.Root(), {"--hide-file", "Hide.txt", "--global", "Total", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 1);
  const std::string error = "'zz' is not a valid integer value (Tiny.lst, line 18).";
  // The error closes the header block, after the messages; nothing follows it.
  const std::string tail =
      "Message:           No procedures or Functions in this file\n"
      "Error:             " +
      error + "\n";
  // Without this check a shorter output would make the unsigned subtraction below wrap round, and
  // substr would throw instead of the test showing what was printed.
  ASSERT_GE(run.out.size(), tail.size()) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
  EXPECT_EQ(run.err, "vantrel-report: " + error + "\n");
}

TEST(Report, AMissingCallerTableIsNoFailure) {
  // A project built without a caller table: the routines, their lists and the memory are
  // reported in full, and the header says where the calls come from.
  TempProject project(FixtureDir("Tiny"));
  project.Remove("Tiny.ppj_callertable.txt");
  const ReportRun run = RunIn(project.Root(), {"--format", "json", "--hide-file", "Hide.txt",
                                               "--global", "Total", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out);
  EXPECT_EQ(report["error"], nullptr);
  EXPECT_EQ(report["messages"],
            json::array({"no caller table: calls from the compiled code only"}));
  // The untouched fixture, run with the same arguments, supplies the expected values. Only the
  // routines and the users of globals are compared, the parts that must not depend on the caller
  // table.
  const json complete =
      json::parse(RunIn(FixtureDir("Tiny"), {"--format", "json", "--hide-file", "Hide.txt",
                                             "--global", "Total", "Tiny.ppj", "Calc.mpas"})
                      .out);
  EXPECT_EQ(report["routines"], complete["routines"]);
  EXPECT_EQ(report["globalUsers"], complete["globalUsers"]);

  // The text format must carry the same notice as a header line, while stderr stays empty: a
  // notice is no error.
  const ReportRun text =
      RunIn(project.Root(), {"--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(
      text.out.find("Message:           no caller table: calls from the compiled code only\n"),
      std::string::npos)
      << text.out;
  EXPECT_EQ(text.err, "");
}

TEST(Report, AListingThatFailsToParseSaysWhereInTextJsonAndStderr) {
  TempProject project(FixtureDir("Tiny"));
  std::string listing = testing::ReadText(project.Path("Tiny.lst"));
  const std::string sound = "0x0043 [1] FARG_Twice_v";
  // Only the size in brackets changes, which is why the JSON location below names the field
  // "size". If the fixture no longer held this entry, find would give npos and replace would
  // throw, so the test could not pass on an unchanged listing.
  listing.replace(listing.find(sound), sound.size(), "0x0043 [zz] FARG_Twice_v");
  project.Write("Tiny.lst", listing);

  const ReportRun text =
      RunIn(project.Root(), {"--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(text.status, 1);
  // The message, the place beside it, then the period.
  const std::string line = "'zz' is not a valid integer value (Tiny.lst, line 21).";
  EXPECT_NE(text.out.find("Error:             " + line + "\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.err, "vantrel-report: " + line + "\n");

  const ReportRun asJson = RunIn(
      project.Root(), {"--format", "json", "--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  const json report = json::parse(asJson.out);
  // JSON keeps the message and its place apart: error holds the text alone and errorLocation the
  // file, line and field. In the text format and on stderr the two are joined in one sentence.
  EXPECT_EQ(report["error"], "'zz' is not a valid integer value");
  // The path as the run was given it (here relative to its folder).
  EXPECT_EQ(report["errorLocation"], (json{{"file", "Tiny.lst"}, {"line", 21}, {"field", "size"}}));
}

// A unit that cannot be opened has no line to point at. The errorLocation key is then left out
// altogether, not set to null, so a reader must test for the key before using it.
TEST(Report, AFailureWithoutAPlaceInAFileHasNoErrorLocation) {
  TempProject project(FixtureDir("Tiny"));
  project.Remove("Calc.mpas");
  const ReportRun run = RunIn(
      project.Root(), {"--format", "json", "--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  const json report = json::parse(run.out);
  EXPECT_FALSE(report["error"].is_null());
  EXPECT_FALSE(report.contains("errorLocation"));
}

TEST(Report, AMissingUnitShowsItsErrorInTheText) {
  TempProject project(FixtureDir("Tiny"));
  project.Remove("Calc.mpas");
  const ReportRun run = RunIn(project.Root(), {"--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  EXPECT_EQ(run.status, 1);
  // The run was given the relative name Calc.mpas, but the message must show the path inside the
  // project's folder, followed by the system's reason for a missing file.
  EXPECT_NE(run.out.find("Error:             " +
                         ErrorBoxText("Cannot open file \"" + project.Path("Calc.mpas") + "\". " +
                                      testing::MissingFileReason()) +
                         "\n"),
            std::string::npos)
      << run.out;
}

TEST(Report, ANameThatIsNoGlobalIsToldApartFromAnUnusedGlobal) {
  // "Flag" is a global no routine uses; "Nope" is none of the listing's globals; "total"
  // is "Total" as the analysis compares names (ignoring case).
  const std::vector<std::string> args = {"--hide-file", "Hide.txt", "--global", "Flag",
                                         "--global",    "Nope",     "--global", "total",
                                         "--global",    "Nope",     "Tiny.ppj", "Calc.mpas"};
  const ReportRun text = RunIn(FixtureDir("Tiny"), args);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Routines using Global Identifier \"Flag\"\n  (none)\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Routines using Global Identifier \"Nope\"\n"
                          "  not a global of this listing\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Routines using Global Identifier \"total\"\n  Add\n"), std::string::npos)
      << text.out;

  // The same arguments serve both formats, with the format option put in front. In the JSON the
  // key stays "total" as it was asked for, although the listing's global is "Total", and the
  // repeated "Nope" gives one key.
  std::vector<std::string> jsonArgs = args;
  jsonArgs.insert(jsonArgs.begin(), {"--format", "json"});
  const json report = json::parse(RunIn(FixtureDir("Tiny"), jsonArgs).out);
  // globalUsers keeps its meaning; the unknown name is listed once beside it.
  EXPECT_EQ(report["globalUsers"],
            json({{"Flag", json::array()}, {"Nope", json::array()}, {"total", {"Add"}}}));
  EXPECT_EQ(report["unknownGlobals"], json::array({"Nope"}));
}

TEST(Report, AGlobalsUsersStopAtTheFirstRoutineWhoseAnalysisFails) {
  // Twice holds a line too long to scan: the search for the users of Total finds Add, then fails
  // at Twice, and says so under the users found so far.
  TempProject project(FixtureDir("Tiny"));
  // Binary mode keeps the "\r\n" line ends. Where text mode turns them into "\n", the search for
  // the body line below, which ends in "\r\n", would find nothing.
  std::ifstream in(FixtureDir("Tiny") / "Calc.mpas", std::ios::binary);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string body = "  Result := v + v;\r\n";
  source.insert(source.find(body) + body.size(), "  " + std::string(70000, 'x') + ";\r\n");
  project.Write("Calc.mpas", source);

  const ReportRun run = RunIn(project.Root(), {"--hide-file", "Hide.txt", "--global", "Total",
                                               "--global", "Flag", "Tiny.ppj", "Calc.mpas"});
  // A routine whose analysis fails does not fail the run: the status stays 0 and the error appears
  // in the section it cuts short.
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Routines using Global Identifier \"Total\"\n  Add\n"
                         "  Error: Range check error.\n"),
            std::string::npos)
      << run.out.substr(run.out.size() - 300);
  // Flag has no user before the failure, so its section shows "(none)" and the error together. The
  // error line tells the reader that the search ended early and that "(none)" is not the answer
  // for the whole unit.
  EXPECT_NE(run.out.find("Routines using Global Identifier \"Flag\"\n  (none)\n"
                         "  Error: Range check error.\n"),
            std::string::npos)
      << run.out.substr(run.out.size() - 300);
}

// The entries of a JSON array of texts (all ASCII here) against a list.
std::vector<std::string> Texts(const json& array) {
  std::vector<std::string> texts;
  for (const json& text : array) texts.push_back(text.get<std::string>());
  return texts;
}
// Turning both kinds of list into the same vector type lets EXPECT_EQ compare them in order and
// print both when they differ.
std::vector<std::string> Texts(const StringList& list) {
  return std::vector<std::string>(list.begin(), list.end());
}

TEST(Report, ManyRoutinesReportWhatAnalysingThemOneAfterAnotherGives) {
  // A unit of enough routines that the report shares them out among workers, two of which fail
  // (a line too long to scan in their bodies). Each routine must show what analysing the
  // routines one after another with one set of lists shows, and the search for a global's users
  // must stop at the first failure, as the window's search does.
  testing::UnitOptions options;
  // The checks further down rest on these numbers: 150 routines, more than 300 source lines with
  // "begin", and exactly two failing routines. Change them together.
  options.routines = 150;
  options.lines = 4000;
  options.tableRoutines = 600;
  options.variables = 900;
  options.globals = 900;
  options.seed = 11;
  const testing::GeneratedUnit unit = testing::GenerateUnit(options);
  std::vector<std::string> source = unit.sourceLines;
  std::size_t begins = 0;
  // The size is read afresh on each pass, so the loop also covers the lines it inserts. An
  // inserted line is the next one visited, but it holds only blanks, x's and a semicolon and so
  // does not raise the count.
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i].find("begin") == std::string::npos) continue;
    ++begins;
    if (begins == 40 || begins == 300) {
      source.insert(source.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                    "  " + std::string(70000, 'x') + ";");
    }
  }
  // Had the count stopped short of 300, the second long line would never have been inserted and
  // only one routine could fail.
  ASSERT_GT(begins, 300u);
  const testing::TempFolder folder("vantrel_report_many");
  folder.Write("Bench.ppj", "[DEVICE]\r\nName=Chip\r\n");
  // The caller table is empty but present, so this run does not take the path of a project without
  // one. The hide file none.txt is not written at all, and both the report and the direct read
  // below name it, so the two start from the same files.
  folder.Write("Bench.ppj_callertable.txt", "");
  folder.Write("Bench.lst", testing::JoinListing(unit.listingLines));
  folder.Write("Bench.mpas", testing::JoinListing(source));

  const ReportRun run =
      RunIn(folder.Root(), {"--format", "json", "--hide-file", "none.txt", "--global",
                            unit.sharedGlobal, "Bench.ppj", "Bench.mpas"});
  ASSERT_EQ(run.status, 0) << run.err;
  const json report = json::parse(run.out);

  BuildRequest request;
  request.Paths = {folder.Path("Bench.ppj"), folder.Path("Bench.mpas"), folder.Path("Bench.lst"),
                   folder.Path("Bench.ppj_callertable.txt")};
  request.HideFile = folder.Path("none.txt");
  // The build is held in a variable of its own because model, just below, is a reference into it.
  // Taking the reference straight from the temporary result could leave it dangling.
  const std::shared_ptr<const AnalysisModel> build = ReadBuild(request).Build;
  const AnalysisModel& model = *build;
  ASSERT_EQ(model.Unit.UnitRoutines.Count(), 150u);
  ASSERT_EQ(report["routines"].size(), 150u);
  const std::shared_ptr<const NameLookup> lookup = CurrentNameLookup(model.Listing);
  // One set of results serves every routine in turn, and the comparison covers the failing
  // routines too. The report must therefore show for them exactly the lists that the analysis
  // leaves behind when it stops, and entries carried over from the routine before would show up as
  // a difference.
  RoutineResults results;
  std::size_t failures = 0;
  for (std::size_t k = 0; k < model.Unit.UnitRoutines.Count(); ++k) {
    const std::string name(model.Unit.UnitRoutines[k]);
    // FailureOf gives the error text, or no value when the analysis succeeds. The latter is
    // compared with a JSON null, so the error key must be there for a routine without an error
    // too.
    const std::optional<std::string> error = FailureOf([&] {
      AnalyseRoutine(model.Listing, model.Unit, model.Unit.UnitRoutineStarts[k], name, results,
                     *lookup);
    });
    const json& entry = report["routines"][k];
    SCOPED_TRACE(name);
    EXPECT_EQ(entry["name"], name);
    EXPECT_EQ(entry["error"], error ? json(*error) : json(nullptr));
    EXPECT_EQ(Texts(entry["parameters"]), Texts(results.Parameters));
    EXPECT_EQ(Texts(entry["localVariables"]), Texts(results.LocalVariables));
    EXPECT_EQ(Texts(entry["eliminatedLocals"]), Texts(results.EliminatedLocals));
    EXPECT_EQ(Texts(entry["usedGlobals"]), Texts(results.UsedGlobals));
    EXPECT_EQ(Texts(entry["calledRoutines"]), Texts(results.CalledRoutines));
    EXPECT_EQ(Texts(entry["usedIdentifiers"]), Texts(results.UsedIdentifiers));
    if (error) ++failures;
  }
  // Two failures show that the long lines went into two different routines. With both in one
  // routine there would be no second failure for the search to ignore.
  EXPECT_EQ(failures, 2u);

  StringList users;
  const std::optional<std::string> searchError = FailureOf([&] {
    FindRoutinesUsingGlobal(model.Listing, model.Unit, unit.sharedGlobal, users, results, {},
                            *lookup);
  });
  // The comparison of users only tests the early stop if the direct search did fail. The list then
  // holds the users found before the first failing routine, and the report's list must end at the
  // same point.
  ASSERT_TRUE(searchError);
  EXPECT_EQ(Texts(report["globalUsers"][unit.sharedGlobal]), Texts(users));
}

// The two keys behave differently when no global is asked for: globalUsers is there as an empty
// object, while unknownGlobals is absent.
TEST(Report, WithoutGlobalsThereIsNoListOfUnknownGlobals) {
  const ReportRun run = RunIn(
      FixtureDir("Tiny"), {"--format", "json", "--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  ASSERT_EQ(run.status, 0);
  const json report = json::parse(run.out);
  EXPECT_EQ(report["globalUsers"], json::object());
  EXPECT_FALSE(report.contains("unknownGlobals"));
}

TEST(Report, EachRoutineShowsItsHeadingsLineInTheFileOnDisk) {
  // Two blank lines (removed at load) and a header comment (kept) above the unit; the heading
  // of Twice renamed, so that Twice has no heading.
  TempProject project(FixtureDir("Tiny"));
  std::ifstream in(FixtureDir("Tiny") / "Calc.mpas", std::ios::binary);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string twice = "function Twice(";
  // Only the heading in the source changes. The listing still has Twice, so the routine must still
  // be reported, with its heading marked as not found.
  source.replace(source.find(twice), twice.size(), "function Thrice(");
  project.Write("Calc.mpas", "\r\n  \r\n{ Calc: sums what it is given }\r\n" + source);

  const std::vector<std::string> args = {"--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"};
  const ReportRun text = RunIn(project.Root(), args);
  EXPECT_EQ(text.status, 0) << text.err;
  // procedure Add( stands on line 11 of the fixture, 14 of this file.
  EXPECT_NE(text.out.find("Routine Add (start 11, line 14)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Routine Twice (start 0, heading not found)\n"), std::string::npos)
      << text.out;

  std::vector<std::string> jsonArgs = args;
  jsonArgs.insert(jsonArgs.begin(), {"--format", "json"});
  const json report = json::parse(RunIn(project.Root(), jsonArgs).out);
  // Both arrays carry the same pair of numbers. A routine without a heading has start 0 but line
  // null, so 0 must not be taken for a position in the source.
  for (const char* key : {"unitRoutines", "routines"}) {
    ASSERT_EQ(report[key].size(), 2u) << key;
    EXPECT_EQ(report[key][0]["start"], 11) << key;
    EXPECT_EQ(report[key][0]["line"], 14) << key;
    EXPECT_EQ(report[key][1]["start"], 0) << key;
    EXPECT_EQ(report[key][1]["line"], nullptr) << key;
  }
}

TEST(Report, WithSourceAddsTheNormalisedLinesAndTheirStates) {
  const ReportRun run = RunIn(
      FixtureDir("Tiny"),
      {"--format", "json", "--with-source", "--hide-file", "Hide.txt", "Tiny.ppj", "Calc.mpas"});
  ASSERT_EQ(run.status, 0);
  const json report = json::parse(run.out);
  ASSERT_EQ(report["sourceLines"].size(), 27u);
  EXPECT_EQ(report["sourceLines"][16], "Total := Total + t;");
  // The states run parallel to the source lines, one entry for each of the 27, so index 16 means
  // the same line in both arrays. Indexes count from 0, which makes it the 17th line as loaded.
  EXPECT_EQ(report["lineStates"].size(), 27u);
  EXPECT_EQ(report["lineStates"][16], json::array({0, 0}));
}

TEST(Report, TextOfTheBundledExampleShowsTheWindowsHeadings) {
  TempProject project(ExampleDir());
  const ReportRun run = RunIn(project.Root(), {"--hide-file", "RamSizes_ToHide.txt", "--global",
                                               "MotorRunning", "Blinker.ppj", "Motor.mpas"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Each heading is looked for by itself, so the loop proves that it is present, not that the
  // headings come in this order.
  for (const char* heading :
       {"Unit Routines", "Routine Parameters", "Local Variables of Routine",
        "Eliminated Local Vars of Routine", "Used Global Identifiers in Routine",
        "Other Routines called from Routine",
        "Routines using Global Identifier \"MotorRunning\""}) {
    EXPECT_NE(run.out.find(heading), std::string::npos) << heading;
  }
  EXPECT_NE(run.out.find("Device:            P18F45K22"), std::string::npos);
  // The line breaks and the four blanks of indentation make this match a whole list entry; a
  // longer name that merely contains "spare" would not do.
  EXPECT_NE(run.out.find("\n    spare\n"), std::string::npos) << run.out;
}

TEST(Report, BytesThatAreNotUtf8SurviveInJson) {
  TempProject project(FixtureDir("Tiny"));
  // The bytes FC and DF do not form valid UTF-8. They must come out as the characters U+00FC and
  // U+00DF, which UTF-8 writes as C3 BC and C3 9F, the key expected below. Written unchanged, they
  // would make json::parse throw.
  const ReportRun run = RunIn(project.Root(), {"--format", "json", "--hide-file", "Hide.txt",
                                               "--global", "Gr\xfc\xdf", "Tiny.ppj", "Calc.mpas"});
  ASSERT_EQ(run.status, 0);
  const json report = json::parse(run.out);
  EXPECT_TRUE(report["globalUsers"].contains("Gr\xc3\xbc\xc3\x9f"));
}

TEST(Report, UsageErrorsExitWithTwo) {
  // In order: no names, too many names, an unknown format, the source option with the default text
  // format, an unknown option, and an option without its value.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a", "b", "c"},
      {"--format", "xml", "P.ppj", "U.mpas"},
      {"--with-source", "P.ppj", "U.mpas"},
      {"--no-such-option", "P.ppj", "U.mpas"},
      {"--global"},
  };
  for (const auto& args : cases) {
    const ReportRun run = RunIn(FixtureDir("Tiny"), args);
    // Status 2 sets a wrong command line apart from a failed reload, which gives 1. The label must
    // test for the empty case first, since args[0] does not exist there.
    EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(run.out, "");
  }
}

TEST(Report, HelpAndVersionExitWithZero) {
  const ReportRun help = RunIn(FixtureDir("Tiny"), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--hide-file"), std::string::npos);
  // The help has to explain the JSON key unknownGlobals and the heading's line as well as the
  // options, so renaming either in the output means changing the help text too.
  EXPECT_NE(help.out.find("unknownGlobals"), std::string::npos);
  EXPECT_NE(help.out.find("line of its heading"), std::string::npos);
  const ReportRun version = RunIn(FixtureDir("Tiny"), {"--version"});
  EXPECT_EQ(version.status, 0);
  // The whole output is compared, so the version must stand alone on one line, with nothing before
  // the program's name or after the line break.
  EXPECT_EQ(version.out, std::string("vantrel-report ") + VANTREL_VERSION + "\n");
}

}  // namespace
}  // namespace vantrel
