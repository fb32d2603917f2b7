#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "project_fixture.h"
#include "reading/command_line.h"
#include "reading/read_build.h"
#include "source/routine_analysis.h"
#include "source/unit_routines.h"
#include "support/errors.h"
#include "system_reasons.h"
#include "testing/temp_folder.h"

namespace vantrel {
namespace {

using testing::ExampleDir;
using testing::FixtureDir;
using testing::ReadText;
using testing::TempProject;
using Lines = std::vector<std::string>;

ProjectPaths PathsFor(const std::string& project, const std::string& unit) {
  const char* argv[] = {"vantrel", nullptr};
  const std::string argument = project + "," + unit;
  argv[1] = argument.c_str();
  return DerivePaths(CommandLineFromArgs(2, argv));
}

// The start-up step's read: the hide list from hideFile, then every part.
BuildRead StartupRead(const ProjectPaths& paths, const std::string& hideFile,
                      const ReloadOptions& options = {}) {
  BuildRequest request;
  request.Paths = paths;
  request.HideFile = hideFile;
  return ReadBuild(request, options);
}

class ExampleReload : public ::testing::Test {
 protected:
  TempProject project{ExampleDir()};
  const ProjectPaths paths = PathsFor(project.Path("Blinker.ppj"), project.Path("Motor.mpas"));
  // The build shown, as the window holds it from one read to the next.
  std::shared_ptr<const AnalysisModel> build;
  // The retry pauses asked for, and what a test does in one.
  std::vector<int> waits;
  std::function<void(int)> onWait;

  ReloadOptions Options() {
    ReloadOptions options;
    options.Wait = [this](int ms) {
      waits.push_back(ms);
      if (onWait) onWait(ms);
    };
    return options;
  }
  ReloadOutcome Startup() {
    BuildRead read = StartupRead(paths, project.Path("RamSizes_ToHide.txt"), Options());
    build = read.Build;
    return read.Outcome;
  }
  // The Reload button's read: the hide list of the start-up, the build before it shown.
  ReloadOutcome Again(const ReloadOptions& options) {
    BuildRequest request;
    request.Paths = paths;
    request.HideList = build->HideList;
    BuildRead read = ReadBuild(request, options, build);
    build = read.Build;
    return read.Outcome;
  }
  ReloadOutcome Again() { return Again(Options()); }
};

TEST_F(ExampleReload, StartupReadsTheDevicesHideListAndLocatesTheUnitsRoutines) {
  const ReloadOutcome outcome = Startup();
  EXPECT_TRUE(outcome.Completed());
  EXPECT_TRUE(outcome.Messages.empty());
  EXPECT_TRUE(waits.empty());
  const AnalysisModel& model = *build;
  EXPECT_EQ(model.DeviceName, "P18F45K22");
  EXPECT_TRUE(model.ListingRead);
  EXPECT_TRUE(model.UnitRead);
  EXPECT_EQ(model.HideList.Lines(), (Lines{"__Lib_System_Temp", "FSR_Save"}));
  EXPECT_EQ(model.Unit.UnitRoutines.Lines(), (Lines{"Init", "Ramp", "SetSpeed", "Start", "Stop"}));
  ASSERT_EQ(model.Unit.UnitRoutineStarts.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    // Each start is the routine's heading in the implementation part.
    std::string_view heading = model.Unit.SourceLines[model.Unit.UnitRoutineStarts[i]];
    std::string_view name = model.Unit.UnitRoutines[i];
    EXPECT_EQ(heading.substr(heading.find(' ') + 1, name.size()), name) << heading;
    EXPECT_GT(model.Unit.UnitRoutineStarts[i], 21u);
  }
  EXPECT_TRUE(model.Unit.IsUnitFile);
  EXPECT_EQ(model.Unit.LineStates.size(), model.Unit.SourceLines.Count());
  // Loaded whole with its tabs.
  ASSERT_EQ(model.CallerTableLines.Count(), 11u);
  EXPECT_EQ(model.CallerTableLines[7], "\t\t\tClamp");
  for (const VariableItem& v : model.Listing.VariableTable) {
    EXPECT_NE(v.Name, "__Lib_System_Temp");
    EXPECT_NE(v.Name, "FSR_Save");
  }
}

TEST_F(ExampleReload, TheAnalysisOfARoutineSeesEveryList) {
  Startup();
  const AnalysisModel& model = *build;
  const long ramp = model.Unit.UnitRoutines.IndexOf("Ramp");
  ASSERT_GE(ramp, 0);
  RoutineResults results;
  AnalyseRoutine(model.Listing, model.Unit,
                 model.Unit.UnitRoutineStarts[static_cast<std::size_t>(ramp)], "Ramp", results);
  EXPECT_EQ(results.Parameters.Lines(), (Lines{"target"}));
  EXPECT_EQ(results.LocalVariables.Lines(), (Lines{"current"}));
  EXPECT_EQ(results.EliminatedLocals.Lines(), (Lines{"spare"}));
  EXPECT_EQ(results.UsedGlobals.Lines(), (Lines{"MotorSpeed"}));
  EXPECT_EQ(results.CalledRoutines.Lines(), (Lines{"SetSpeed", "WaitTicks"}));

  StringList users;
  FindRoutinesUsingGlobal(model.Listing, model.Unit, "MotorSpeed", users, results);
  EXPECT_EQ(users.Lines(), (Lines{"Init", "Ramp", "SetSpeed"}));
}

TEST_F(ExampleReload, ASecondReloadGivesTheSameResultAndLeavesTheFirstAsItWas) {
  Startup();
  const std::shared_ptr<const AnalysisModel> firstRead = build;
  const AnalysisModel first = *build;
  EXPECT_TRUE(Again().Completed());
  EXPECT_NE(build, firstRead);
  for (const AnalysisModel* read : {build.get(), firstRead.get()}) {
    EXPECT_EQ(read->Listing.RoutineTable, first.Listing.RoutineTable);
    EXPECT_EQ(read->Listing.ModuleList, first.Listing.ModuleList);
    EXPECT_EQ(read->Listing.VariableTable, first.Listing.VariableTable);
    EXPECT_EQ(read->Listing.GlobalNames, first.Listing.GlobalNames);
    EXPECT_EQ(read->Unit.SourceLines, first.Unit.SourceLines);
    EXPECT_EQ(read->Unit.LineStates, first.Unit.LineStates);
    EXPECT_EQ(read->Unit.UnitRoutines, first.Unit.UnitRoutines);
    EXPECT_EQ(read->Unit.UnitRoutineStarts, first.Unit.UnitRoutineStarts);
  }
}

TEST_F(ExampleReload, AMissingListingOnlyShowsItsMessage) {
  Startup();
  const std::shared_ptr<const AnalysisModel> before = build;
  project.Remove("Blinker.lst");
  const ReloadOutcome outcome = Again();
  const std::string message =
      "\"" + project.Path("Blinker.lst") + "\" does not exist, compile the project first";
  EXPECT_TRUE(outcome.ListingMissing);
  EXPECT_EQ(outcome.Messages, (Lines{message}));
  EXPECT_FALSE(outcome.Error);
  // The build shown before stays, whole.
  EXPECT_EQ(build, before);
}

TEST(Reload, AMissingListingWithoutABuildBeforeSaysWhyItCouldNotBeRead) {
  TempProject project(FixtureDir("Tiny"));
  project.Remove("Tiny.lst");
  const BuildRead read =
      StartupRead(PathsFor(project.Path("Tiny.ppj"), project.Path("Calc.mpas")), "");
  EXPECT_TRUE(read.Outcome.ListingMissing);
  EXPECT_FALSE(read.Outcome.Error);
  EXPECT_TRUE(read.Build->ListingMissing);
  EXPECT_FALSE(read.Build->ListingRead);
  ASSERT_TRUE(read.Build->ListingError);
  EXPECT_EQ(read.Build->ListingError->Message.rfind("Cannot open file \"", 0), 0u);
  EXPECT_FALSE(read.Build->UnitRead);
}

TEST_F(ExampleReload, AMissingCallerTableLeavesEverythingElse) {
  // Some projects are built without a caller table: the unit, its routines and the listing's
  // tables are all there to be shown, and no message is raised.
  project.Remove("Blinker.ppj_callertable.txt");
  const ReloadOutcome outcome = Startup();
  EXPECT_TRUE(outcome.Completed());
  EXPECT_TRUE(outcome.Messages.empty());
  EXPECT_TRUE(build->CallerTableMissing);
  // A project built without one: no reason to give.
  EXPECT_FALSE(build->CallerTableUnread);
  EXPECT_TRUE(build->CallerTableLines.Empty());
  EXPECT_EQ(build->Unit.UnitRoutines.Lines(), (Lines{"Init", "Ramp", "SetSpeed", "Start", "Stop"}));
  EXPECT_FALSE(build->Listing.RoutineTable.empty());

  // The table written by the next build is read again, and the mark goes.
  project.Write("Blinker.ppj_callertable.txt", "main\n\tInit\n");
  EXPECT_TRUE(Again().Completed());
  EXPECT_FALSE(build->CallerTableMissing);
  EXPECT_EQ(build->CallerTableLines.Lines(), (Lines{"main", "\tInit"}));
}

TEST_F(ExampleReload, ACallerTableThatIsThereButCannotBeReadKeepsItsReason) {
  project.Remove("Blinker.ppj_callertable.txt");
  std::filesystem::create_directory(project.Path("Blinker.ppj_callertable.txt"));
  EXPECT_TRUE(Startup().Completed());
  EXPECT_TRUE(build->CallerTableMissing);
  ASSERT_TRUE(build->CallerTableUnread);
  EXPECT_EQ(build->CallerTableUnread->rfind("Cannot open file \"", 0), 0u);
}

TEST_F(ExampleReload, ASourceThatOpensOnlyAtTheSecondAttemptLoadsWithoutMessage) {
  std::filesystem::rename(project.Path("Motor.mpas"), project.Path("Motor.away"));
  onWait = [&](int) {
    std::filesystem::rename(project.Path("Motor.away"), project.Path("Motor.mpas"));
  };
  const ReloadOutcome outcome = Startup();
  EXPECT_EQ(waits, (std::vector<int>{kSourceRetryPauseMs}));
  EXPECT_TRUE(outcome.Completed());
  EXPECT_TRUE(outcome.Messages.empty());
  EXPECT_EQ(build->Unit.UnitRoutines.Count(), 5u);
}

TEST_F(ExampleReload, ASourceMissingAtBothAttemptsIsAnErrorOfTheUnitAlone) {
  project.Remove("Motor.mpas");
  const ReloadOutcome outcome = Startup();
  ASSERT_TRUE(outcome.Error);
  EXPECT_EQ(outcome.Error->Message.rfind("Cannot open file \"", 0), 0u);
  EXPECT_EQ(waits, (std::vector<int>{kSourceRetryPauseMs}));
  EXPECT_EQ(outcome.Messages, (Lines{"No procedures or Functions in this file"}));
  EXPECT_EQ(build->UnitError, outcome.Error);
  EXPECT_FALSE(build->UnitRead);
  EXPECT_TRUE(build->Unit.SourceLines.Empty());
  // The listing and the caller table are read whole all the same.
  EXPECT_TRUE(build->ListingRead);
  EXPECT_FALSE(build->ListingError);
  EXPECT_FALSE(build->Listing.RoutineTable.empty());
  EXPECT_EQ(build->CallerTableLines.Count(), 11u);
}

TEST_F(ExampleReload, AListingThatFailsInTheMiddleIsAnErrorOfTheListing) {
  Startup();
  project.Write("Blinker.lst",
                "Lone_Routine:\r\n;Lone.mpas,1 :: begin\r\n"
                "//** Routines locations **\r\n//\r\n//\r\n0x0000 [2] Lone_Routine\r\n"
                "//** Variables locations **\r\n//\r\n//\r\n"
                "0x0010 [1] Lone_first\r\n0x0011 [abc] Lone_bad\r\n0x0012 [1] Lone_never\r\n");
  const ReloadOutcome outcome = Again();
  ASSERT_TRUE(outcome.Error);
  EXPECT_EQ(outcome.Error->Message, "'abc' is not a valid integer value");
  // Line 11 of the listing, the size in brackets.
  EXPECT_EQ(outcome.Error->Location, (ErrorLocation{project.Path("Blinker.lst"), 11, "size"}));
  EXPECT_EQ(build->ListingError, outcome.Error);
  EXPECT_FALSE(build->ListingRead);
  // The tables as far as the analysis came: the routine table, then the variables unsorted,
  // unresolved, without global names.
  EXPECT_EQ(build->Listing.RoutineTable, (TProcedureList{{"Routine", "Lone", 0x0000, 2}}));
  ASSERT_EQ(build->Listing.VariableTable.size(), 1u);
  EXPECT_EQ(build->Listing.VariableTable[0].Name, "Lone_first");
  EXPECT_TRUE(build->Listing.GlobalNames.Empty());
  // The caller table is a part of its own; the unit's routines would come from the tables, so
  // the unit read before stays, not read again.
  EXPECT_EQ(build->CallerTableLines.Count(), 11u);
  EXPECT_FALSE(build->UnitRead);
  EXPECT_FALSE(build->UnitError);
  EXPECT_EQ(build->Unit.UnitRoutines.Lines(), (Lines{"Init", "Ramp", "SetSpeed", "Start", "Stop"}));
  // A reload stops before the unit: the routines shown before still hold entries,
  // so no message comes before the error, at this reload or the next.
  EXPECT_TRUE(outcome.Messages.empty());
  EXPECT_TRUE(Again().Messages.empty());
}

TEST_F(ExampleReload, AListingFailingAtTheFirstReadComesAfterTheNoRoutinesMessage) {
  project.Write("Blinker.lst",
                "//** Routines locations **\r\n//\r\n//\r\n"
                "//** Variables locations **\r\n//\r\n//\r\n0x0010 [zz] V\r\n");
  const ReloadOutcome outcome = Startup();
  ASSERT_TRUE(outcome.Error);
  EXPECT_EQ(outcome.Messages, (Lines{"No procedures or Functions in this file"}));
}

// A compiler writes its listing from the top: one cut short lacks its variables section, or both.
TEST_F(ExampleReload, AListingCutShortIsTurnedDownWhenAskedAndTheBuildStaysAsItWas) {
  Startup();
  const std::shared_ptr<const AnalysisModel> before = build;
  const std::string whole = ReadText(project.Path("Blinker.lst"));
  ReloadOptions refuse = Options();
  refuse.RefuseIncompleteListing = true;
  for (const char* cutBefore : {"//** Variables locations **", "//** Routines locations **"}) {
    SCOPED_TRACE(cutBefore);
    project.Write("Blinker.lst", whole.substr(0, whole.find(cutBefore)));
    const ReloadOutcome outcome = Again(refuse);
    EXPECT_TRUE(outcome.ListingIncomplete);
    EXPECT_FALSE(outcome.Completed());
    EXPECT_TRUE(outcome.Messages.empty());
    EXPECT_FALSE(outcome.Error);
    EXPECT_EQ(build, before);
  }
  // The user's own reload reads what is there, whole or not.
  EXPECT_FALSE(Again().ListingIncomplete);

  project.Write("Blinker.lst", whole);
  const ReloadOutcome completed = Again(refuse);
  EXPECT_TRUE(completed.Completed());
  EXPECT_EQ(build->Unit.UnitRoutines, before->Unit.UnitRoutines);
}

TEST(Reload, BlankLinesAroundTheSourceAreDropped) {
  TempProject project(FixtureDir("Tiny"));
  std::string source;
  {
    std::ifstream in(project.Path("Calc.mpas"), std::ios::binary);
    source.assign(std::istreambuf_iterator<char>(in), {});
  }
  project.Write("Calc.mpas", "\r\n \t\r\n\r\n" + source + "\r\n\t\r\n");
  const BuildRead read = StartupRead(PathsFor(project.Path("Tiny.ppj"), project.Path("Calc.mpas")),
                                     project.Path("Hide.txt"));
  EXPECT_TRUE(read.Outcome.Completed());
  const AnalysisModel& model = *read.Build;
  EXPECT_EQ(model.Unit.SourceLines.Count(), 27u);
  EXPECT_EQ(model.Unit.SourceLines[0], "unit Calc;");
  EXPECT_EQ(model.Unit.UnitRoutineStarts, (std::vector<std::uint32_t>{10, 20}));
  // The three removed at the top are counted (those at the bottom shift nothing): the
  // headings stand on lines 14 and 24 of the file on disk.
  EXPECT_EQ(model.Unit.LeadingBlankLines, 3u);
  EXPECT_EQ(HeadingLineInFile(model.Unit, 0), 14u);
  EXPECT_EQ(HeadingLineInFile(model.Unit, 1), 24u);
}

TEST(Reload, ASourceOfBlankLinesOnlyCountsThemAll) {
  TempProject project(FixtureDir("Tiny"));
  project.Write("Calc.mpas", "\r\n \r\n\t\r\n");
  const BuildRead read = StartupRead(PathsFor(project.Path("Tiny.ppj"), project.Path("Calc.mpas")),
                                     project.Path("Hide.txt"));
  EXPECT_TRUE(read.Build->Unit.SourceLines.Empty());
  EXPECT_EQ(read.Build->Unit.LeadingBlankLines, 3u);
}

TEST(Reload, AUnitWithoutRoutinesInTheListingEndsWithTheMessage) {
  TempProject project(FixtureDir("Tiny"));
  project.Write("Other.mpas", "unit Other;\r\nimplementation\r\nprocedure P;\r\nbegin\r\nend;\r\n");
  const BuildRead read = StartupRead(PathsFor(project.Path("Tiny.ppj"), project.Path("Other.mpas")),
                                     project.Path("Hide.txt"));
  EXPECT_EQ(read.Outcome.Messages, (Lines{"No procedures or Functions in this file"}));
  EXPECT_TRUE(read.Build->Unit.UnitRoutines.Empty());
}

TEST(Reload, AnEmptyUnitPathReadsNoSource) {
  TempProject project(FixtureDir("Tiny"));
  const BuildRead read =
      StartupRead(PathsFor(project.Path("Tiny.ppj"), ""), project.Path("Hide.txt"));
  EXPECT_TRUE(read.Build->Unit.SourceLines.Empty());
  EXPECT_EQ(read.Outcome.Messages, (Lines{"No procedures or Functions in this file"}));
}

TEST(Reload, WithoutTheUnitOnlyTheListingAndTheCallerTableAreRead) {
  TempProject project(FixtureDir("Tiny"));
  BuildRequest request;
  request.Paths = PathsFor(project.Path("Tiny.ppj"), project.Path("Calc.mpas"));
  request.HideFile = project.Path("Hide.txt");
  request.WithUnit = false;
  const BuildRead read = ReadBuild(request);
  EXPECT_TRUE(read.Outcome.Completed());
  EXPECT_TRUE(read.Outcome.Messages.empty());
  EXPECT_TRUE(read.Build->ListingRead);
  EXPECT_FALSE(read.Build->UnitRead);
  EXPECT_TRUE(read.Build->Unit.SourceLines.Empty());
}

// The unit source's load, by the rule the reload and the project analysis share.
class UnitSourceLoad : public ::testing::Test {
 protected:
  testing::TempFolder folder;
  const std::string path = folder.Path("Motor.mpas");
  StringList lines{Lines{"before"}};
  // The pauses asked for.
  std::vector<int> pauses;
};

TEST_F(UnitSourceLoad, AFileThatAppearsDuringThePauseIsRead) {
  const bool read = LoadUnitSource(lines, path, [&](int ms) {
    pauses.push_back(ms);
    folder.Write("Motor.mpas", "unit Motor;\r\nend.\r\n");
    return true;
  });
  EXPECT_TRUE(read);
  EXPECT_EQ(pauses, (std::vector<int>{kSourceRetryPauseMs}));
  EXPECT_EQ(lines.Lines(), (Lines{"unit Motor;", "end."}));
}

TEST_F(UnitSourceLoad, AFileMissingAtBothAttemptsFailsWithTheOpenFailure) {
  try {
    LoadUnitSource(lines, path, [&](int ms) {
      pauses.push_back(ms);
      return true;
    });
    ADD_FAILURE() << "a missing file was read";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"", 0), 0u) << e.what();
  }
  EXPECT_EQ(pauses, (std::vector<int>{kSourceRetryPauseMs}));
  EXPECT_EQ(lines.Lines(), (Lines{"before"}));
}

TEST_F(UnitSourceLoad, AStopDuringThePauseLeavesTheUnitUnread) {
  std::stop_source stop;
  const bool read = LoadUnitSource(lines, path, [&](int ms) {
    pauses.push_back(ms);
    // The file is there by the end of the pause, but the stop comes first.
    folder.Write("Motor.mpas", "unit Motor;\r\n");
    stop.request_stop();
    return PauseUnlessStopped(stop.get_token(), ms);
  });
  EXPECT_FALSE(read);
  EXPECT_EQ(pauses, (std::vector<int>{kSourceRetryPauseMs}));
  EXPECT_EQ(lines.Lines(), (Lines{"before"}));
  // A pause nothing stops runs out and says so.
  EXPECT_TRUE(PauseUnlessStopped(std::stop_token(), 1));
}

// Only a file that cannot be opened or read may pass a moment later; any other failure would
// fail the same way again, so it is not waited for.
TEST_F(UnitSourceLoad, AFailureOtherThanOpeningOrReadingIsNotRetried) {
  const std::function<void()> failures[] = {
      [] { throw ConversionError("x1"); },
      [] { throw std::bad_alloc(); },
      [] { throw std::runtime_error("other"); },
  };
  for (const std::function<void()>& fail : failures) {
    int attempts = 0;
    const auto load = [&] {
      ++attempts;
      fail();
    };
    pauses.clear();
    EXPECT_ANY_THROW(LoadWithOneRetry(load, [&](int ms) {
      pauses.push_back(ms);
      return true;
    }));
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(pauses.empty());
  }
  // Opening and reading failures alike are what the retry is for.
  int attempts = 0;
  EXPECT_TRUE(LoadWithOneRetry(
      [&] {
        if (++attempts == 1) throw FileOpenError(path, "Input/output error");
      },
      {}));
  EXPECT_EQ(attempts, 2);
}

TEST(HideList, TheDevicesSectionValuesInFileOrder) {
  TempProject project(FixtureDir("Tiny"));
  project.Write("hide.txt",
                "top=ForNoDevice\r\n[Other]\r\n1=X\r\n[testchip]\r\n1=FOO\r\n2=BAR\r\n3=\r\n");
  AnalysisModel model;
  LoadHideList(model.HideList, project.Path("hide.txt"), "TestChip");
  EXPECT_EQ(model.HideList.Lines(), (Lines{"FOO", "BAR", ""}));

  // Without a device name the section with the empty name is read; the entries before the
  // first section belong to no section and are never read.
  model.HideList.Add("stale");
  LoadHideList(model.HideList, project.Path("hide.txt"), ReadDeviceName(project.Path("none.ppj")));
  EXPECT_TRUE(model.HideList.Empty());
  project.Write("hide.txt", "top=NotRead\r\n[TestChip]\r\n1=FOO\r\n[ ]\r\n1=ForNoDevice\r\n");
  LoadHideList(model.HideList, project.Path("hide.txt"), ReadDeviceName(project.Path("none.ppj")));
  EXPECT_EQ(model.HideList.Lines(), (Lines{"ForNoDevice"}));

  model.HideList.Add("stale");
  LoadHideList(model.HideList, project.Path("missing.txt"), "TestChip");
  EXPECT_TRUE(model.HideList.Empty());

  EXPECT_EQ(ReadDeviceName(project.Path("Tiny.ppj")), "TestChip");
  project.Write("nodevice.ppj", "[OTHER]\r\nName=x\r\n");
  EXPECT_EQ(ReadDeviceName(project.Path("nodevice.ppj")), "");
}

}  // namespace
}  // namespace vantrel
