#include "project/reload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "project/command_line.h"
#include "project_fixture.h"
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

AnalysisModel ModelFor(const std::string& project, const std::string& unit) {
  const char* argv[] = {"vantrel", nullptr};
  const std::string argument = project + "," + unit;
  argv[1] = argument.c_str();
  const ProjectPaths paths = DerivePaths(CommandLineFromArgs(2, argv));
  AnalysisModel model;
  model.Paths.ProjectFile = paths.ProjectFile;
  model.Paths.UnitFile = paths.UnitFile;
  model.Paths.ListingFile = paths.ListingFile;
  model.Paths.CallerTableFile = paths.CallerTableFile;
  return model;
}

class ExampleReload : public ::testing::Test {
 protected:
  TempProject project{ExampleDir()};
  AnalysisModel model = ModelFor(project.Path("Blinker.ppj"), project.Path("Motor.mpas"));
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
    return RunStartup(model, project.Path("RamSizes_ToHide.txt"), Options());
  }
  ReloadOutcome Again() { return Reload(model, Options()); }
};

TEST_F(ExampleReload, StartupReadsTheDevicesHideListAndLocatesTheUnitsRoutines) {
  const ReloadOutcome outcome = Startup();
  EXPECT_TRUE(outcome.Completed());
  EXPECT_TRUE(outcome.Messages.empty());
  EXPECT_TRUE(waits.empty());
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
  // Loaded whole with its tabs, though nothing in the reload reads it.
  ASSERT_EQ(model.CallerTableLines.Count(), 11u);
  EXPECT_EQ(model.CallerTableLines[7], "\t\t\tClamp");
  for (const VariableItem& v : model.Listing.VariableTable) {
    EXPECT_NE(v.Name, "__Lib_System_Temp");
    EXPECT_NE(v.Name, "FSR_Save");
  }
}

TEST_F(ExampleReload, TheAnalysisOfARoutineSeesEveryList) {
  Startup();
  const long ramp = model.Unit.UnitRoutines.IndexOf("Ramp");
  ASSERT_GE(ramp, 0);
  AnalyseRoutine(model.Listing, model.Unit,
                 model.Unit.UnitRoutineStarts[static_cast<std::size_t>(ramp)], "Ramp",
                 model.Results);
  EXPECT_EQ(model.Results.Parameters.Lines(), (Lines{"target"}));
  EXPECT_EQ(model.Results.LocalVariables.Lines(), (Lines{"current"}));
  EXPECT_EQ(model.Results.EliminatedLocals.Lines(), (Lines{"spare"}));
  EXPECT_EQ(model.Results.UsedGlobals.Lines(), (Lines{"MotorSpeed"}));
  EXPECT_EQ(model.Results.CalledRoutines.Lines(), (Lines{"SetSpeed", "WaitTicks"}));

  StringList users;
  FindRoutinesUsingGlobal(model.Listing, model.Unit, "MotorSpeed", users, model.Results);
  EXPECT_EQ(users.Lines(), (Lines{"Init", "Ramp", "SetSpeed"}));
}

TEST_F(ExampleReload, ASecondReloadGivesTheSameResult) {
  Startup();
  const AnalysisModel first = model;
  EXPECT_TRUE(Again().Completed());
  EXPECT_EQ(model.Listing.RoutineTable, first.Listing.RoutineTable);
  EXPECT_EQ(model.Listing.ModuleList, first.Listing.ModuleList);
  EXPECT_EQ(model.Listing.VariableTable, first.Listing.VariableTable);
  EXPECT_EQ(model.Listing.GlobalNames, first.Listing.GlobalNames);
  EXPECT_EQ(model.Unit.SourceLines, first.Unit.SourceLines);
  EXPECT_EQ(model.Unit.LineStates, first.Unit.LineStates);
  EXPECT_EQ(model.Unit.UnitRoutines, first.Unit.UnitRoutines);
  EXPECT_EQ(model.Unit.UnitRoutineStarts, first.Unit.UnitRoutineStarts);
}

TEST_F(ExampleReload, AMissingListingOnlyShowsItsMessage) {
  Startup();
  const AnalysisModel before = model;
  project.Remove("Blinker.lst");
  const ReloadOutcome outcome = Again();
  const std::string message =
      "\"" + project.Path("Blinker.lst") + "\" does not exist, compile the project first";
  EXPECT_TRUE(outcome.ListingMissing);
  EXPECT_EQ(outcome.Messages, (Lines{message}));
  EXPECT_FALSE(outcome.Error);
  EXPECT_EQ(model.ListingLines, before.ListingLines);
  EXPECT_EQ(model.Listing.RoutineTable, before.Listing.RoutineTable);
  EXPECT_EQ(model.Unit.UnitRoutines, before.Unit.UnitRoutines);
}

TEST_F(ExampleReload, AMissingCallerTableLeavesEverythingElse) {
  // Some projects are built without a caller table: the unit, its routines and the listing's
  // tables are all there to be shown, and no message is raised.
  project.Remove("Blinker.ppj_callertable.txt");
  const ReloadOutcome outcome = Startup();
  EXPECT_TRUE(outcome.Completed());
  EXPECT_TRUE(outcome.Messages.empty());
  EXPECT_TRUE(model.CallerTableMissing);
  EXPECT_TRUE(model.CallerTableLines.Empty());
  EXPECT_EQ(model.Unit.UnitRoutines.Lines(), (Lines{"Init", "Ramp", "SetSpeed", "Start", "Stop"}));
  EXPECT_FALSE(model.Listing.RoutineTable.empty());

  // The table written by the next build is read again, and the mark goes.
  project.Write("Blinker.ppj_callertable.txt", "main\n\tInit\n");
  EXPECT_TRUE(Again().Completed());
  EXPECT_FALSE(model.CallerTableMissing);
  EXPECT_EQ(model.CallerTableLines.Lines(), (Lines{"main", "\tInit"}));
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
  EXPECT_EQ(model.Unit.UnitRoutines.Count(), 5u);
}

TEST_F(ExampleReload, ASourceMissingAtBothAttemptsFailsTheReload) {
  project.Remove("Motor.mpas");
  const ReloadOutcome outcome = Startup();
  ASSERT_TRUE(outcome.Error);
  EXPECT_EQ(outcome.Error->Message.rfind("Cannot open file \"", 0), 0u);
  EXPECT_EQ(waits, (std::vector<int>{kSourceRetryPauseMs}));
  EXPECT_EQ(outcome.Messages, (Lines{"No procedures or Functions in this file"}));
  // The listing analysis completed before the source failed.
  EXPECT_FALSE(model.Listing.RoutineTable.empty());
  EXPECT_TRUE(model.Unit.SourceLines.Empty());
}

TEST_F(ExampleReload, AListingThatFailsInTheMiddleKeepsTheLaterStepsOfThePreviousReload) {
  Startup();
  const AnalysisModel before = model;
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
  // Completed steps: new listing lines and routine table.
  EXPECT_EQ(model.Listing.RoutineTable, (TProcedureList{{"Routine", "Lone", 0x0000, 2}}));
  // The failed step as it left it: unsorted, unresolved, no global names.
  ASSERT_EQ(model.Listing.VariableTable.size(), 1u);
  EXPECT_EQ(model.Listing.VariableTable[0].Name, "Lone_first");
  EXPECT_TRUE(model.Listing.GlobalNames.Empty());
  // Later steps: the previous reload's source data and unit routines.
  EXPECT_EQ(model.Unit.SourceLines, before.Unit.SourceLines);
  EXPECT_EQ(model.Unit.LineStates, before.Unit.LineStates);
  EXPECT_EQ(model.Unit.UnitRoutines, before.Unit.UnitRoutines);
  EXPECT_EQ(model.Unit.UnitRoutineStarts, before.Unit.UnitRoutineStarts);
  // UnitRoutines still holds entries, so no message comes before the error.
  EXPECT_TRUE(outcome.Messages.empty());
}

// A compiler writes its listing from the top: one cut short lacks its variables section, or both.
TEST_F(ExampleReload, AListingCutShortIsTurnedDownWhenAskedAndTheModelStaysAsItWas) {
  Startup();
  const AnalysisModel before = model;
  const std::string whole = ReadText(project.Path("Blinker.lst"));
  ReloadOptions refuse = Options();
  refuse.RefuseIncompleteListing = true;
  for (const char* cutBefore : {"//** Variables locations **", "//** Routines locations **"}) {
    SCOPED_TRACE(cutBefore);
    project.Write("Blinker.lst", whole.substr(0, whole.find(cutBefore)));
    const ReloadOutcome outcome = Reload(model, refuse);
    EXPECT_TRUE(outcome.ListingIncomplete);
    EXPECT_FALSE(outcome.Completed());
    EXPECT_TRUE(outcome.Messages.empty());
    EXPECT_FALSE(outcome.Error);
    EXPECT_EQ(model.ListingLines, before.ListingLines);
    EXPECT_EQ(model.Listing.VariableTable, before.Listing.VariableTable);
    EXPECT_EQ(model.Unit.UnitRoutines, before.Unit.UnitRoutines);
  }
  // The user's own reload reads what is there, as designed.
  EXPECT_FALSE(Again().ListingIncomplete);

  project.Write("Blinker.lst", whole);
  const ReloadOutcome completed = Reload(model, refuse);
  EXPECT_TRUE(completed.Completed());
  EXPECT_EQ(model.Unit.UnitRoutines, before.Unit.UnitRoutines);
}

TEST(Reload, BlankLinesAroundTheSourceAreDropped) {
  TempProject project(FixtureDir("Tiny"));
  std::string source;
  {
    std::ifstream in(project.Path("Calc.mpas"), std::ios::binary);
    source.assign(std::istreambuf_iterator<char>(in), {});
  }
  project.Write("Calc.mpas", "\r\n \t\r\n\r\n" + source + "\r\n\t\r\n");
  AnalysisModel model = ModelFor(project.Path("Tiny.ppj"), project.Path("Calc.mpas"));
  EXPECT_TRUE(RunStartup(model, project.Path("Hide.txt")).Completed());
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
  AnalysisModel model = ModelFor(project.Path("Tiny.ppj"), project.Path("Calc.mpas"));
  model.Unit.LeadingBlankLines = 99;
  RunStartup(model, project.Path("Hide.txt"));
  EXPECT_TRUE(model.Unit.SourceLines.Empty());
  EXPECT_EQ(model.Unit.LeadingBlankLines, 3u);
}

TEST(Reload, AUnitWithoutRoutinesInTheListingEndsWithTheMessage) {
  TempProject project(FixtureDir("Tiny"));
  project.Write("Other.mpas", "unit Other;\r\nimplementation\r\nprocedure P;\r\nbegin\r\nend;\r\n");
  AnalysisModel model = ModelFor(project.Path("Tiny.ppj"), project.Path("Other.mpas"));
  const ReloadOutcome outcome = RunStartup(model, project.Path("Hide.txt"));
  EXPECT_EQ(outcome.Messages, (Lines{"No procedures or Functions in this file"}));
  EXPECT_TRUE(model.Unit.UnitRoutines.Empty());
}

TEST(Reload, AnEmptyUnitPathLeavesTheSourceUntouched) {
  TempProject project(FixtureDir("Tiny"));
  AnalysisModel model = ModelFor(project.Path("Tiny.ppj"), "");
  model.Unit.SourceLines.Add("kept");
  const ReloadOutcome outcome = RunStartup(model, project.Path("Hide.txt"));
  EXPECT_EQ(model.Unit.SourceLines.Lines(), (Lines{"kept"}));
  EXPECT_EQ(outcome.Messages, (Lines{"No procedures or Functions in this file"}));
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
