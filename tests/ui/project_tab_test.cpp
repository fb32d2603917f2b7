// The overview's project tab: its tables held against the core's own project analysis, the
// users of a global reached from the main window's menu, and the worker thread's life: cancel,
// a reload making the result stale, the windows closing while it runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "analysis/project_analysis.h"
#include "main_window_fixture.h"
#include "reading/project_units.h"
#include "reading/read_build.h"
#include "support/errors.h"
#include "ui/overview_models.h"
#include "ui/overview_window.h"

namespace vantrel::ui {
namespace {

using ::testing::EndsWith;
using testing::ExampleCopy;
using ::testing::HasSubstr;
using testing::MainWindowTest;
using testing::RowOf;
using testing::WaitUntil;

const std::string kBootDir = std::string(VANTREL_FIXTURES_DIR) + "/project/Boot/app";

// Holds the first run of the analysis at its first progress step (before any unit is taken
// up) until the run is asked to stop; later steps and runs pass. Shared with the hook, which
// may outlive the test's own handle while the run winds down.
struct HeldRun {
  std::atomic<bool> reached{false};
  std::atomic<bool> sawStop{false};
  std::atomic<bool> held{false};

  static ProjectRunner::ProgressHook HookOf(const std::shared_ptr<HeldRun>& run) {
    return [run](std::size_t, std::size_t, const std::stop_token& stop) {
      if (run->held.exchange(true)) return;
      run->reached = true;
      std::mutex mutex;
      std::condition_variable_any never;
      std::unique_lock lock(mutex);
      never.wait(lock, stop, [] { return false; });
      run->sawStop = stop.stop_requested();
    };
  }
};

QStringList Names(const ProjectAnalysis& project, const std::vector<RoutineRef>& refs) {
  QStringList names;
  for (const RoutineRef& ref : refs)
    names.append(QString::fromStdString(project.QualifiedName(ref)));
  return names;
}

QString Cell(const QStandardItemModel& model, int row, int column) {
  return model.item(row, column)->text();
}

class ProjectTabTest : public MainWindowTest {
 protected:
  void StartOn(const std::string& project, const std::string& unit) {
    Start(testing::CommandLine(project, unit));
    form->OpenOverview(OverviewWindow::kCallsTab, {});
    overview = form->Overview();
    ASSERT_NE(overview, nullptr);
  }

  // The project as the core analyses it from the window's tables, one thread, no callbacks.
  ProjectAnalysis CoreAnalysis() const {
    const AnalysisModel& model = form->Model();
    const std::string& projectFile = model.Paths.ProjectFile;
    ProjectAnalysisOptions options;
    options.Threads = 1;
    return AnalyseProject(
        model.Listing, model.ListingLines,
        FindProjectUnits(projectFile, ReadFilesSection(projectFile), model.Listing.ModuleList),
        options);
  }

  void ShowProjectTab() { overview->Tabs().setCurrentIndex(OverviewWindow::kProjectTab); }

  bool WaitForProject() {
    return WaitUntil(
        [&] { return overview->Project() != nullptr && !overview->Runner().Running(); });
  }

  // A run held at its start, so the test acts while it is surely running.
  std::shared_ptr<HeldRun> HoldNextRun() {
    auto held = std::make_shared<HeldRun>();
    overview->Runner().SetProgressHook(HeldRun::HookOf(held));
    return held;
  }

  OverviewWindow* overview = nullptr;
};

// --- The runner alone ---------------------------------------------------------------------------

ProjectOutcome Failed(const std::string& message) {
  ProjectOutcome outcome;
  outcome.Error = message;
  return outcome;
}

TEST(ProjectRunnerTest, AFailureOnTheWorkerArrivesAsTheOutcomesError) {
  ProjectRunner runner;
  QSignalSpy finished(&runner, &ProjectRunner::Finished);
  runner.Start([](const ProjectAnalysisOptions&) -> ProjectOutcome {
    throw FileOpenError("/p/Unit.mpas", "No such file or directory");
  });
  ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }));
  const auto outcome = finished.first().at(0).value<std::shared_ptr<const ProjectOutcome>>();
  ASSERT_TRUE(outcome && outcome->Error);
  EXPECT_EQ(*outcome->Error, FileOpenError("/p/Unit.mpas", "No such file or directory").what());
  EXPECT_FALSE(runner.Running());
}

TEST(ProjectRunnerTest, ARunReplacedByANewOneNeverDeliversItsResult) {
  ProjectRunner runner;
  QSignalSpy finished(&runner, &ProjectRunner::Finished);
  std::atomic<bool> started{false};
  // The first run waits for its stop and then still posts an outcome: it must be dropped.
  runner.Start([&](const ProjectAnalysisOptions& options) {
    started = true;
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, options.Stop, [] { return false; });
    return Failed("first");
  });
  ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
  runner.Start([](const ProjectAnalysisOptions&) { return Failed("second"); });
  ASSERT_TRUE(WaitUntil([&] { return !finished.isEmpty(); }));
  QTest::qWait(20);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(*finished.first().at(0).value<std::shared_ptr<const ProjectOutcome>>()->Error,
            "second");
}

// --- The tables against the core ------------------------------------------------------------

struct ProjectCase {
  const char* name;
  std::string project;
  std::string unit;
};

class ProjectTablesTest : public ProjectTabTest,
                          public ::testing::WithParamInterface<ProjectCase> {};

TEST_P(ProjectTablesTest, ShowTheCoresUnitsUsersAndUnusedGlobals) {
  StartOn(GetParam().project, GetParam().unit);
  QSignalSpy progress(&overview->Runner(), &ProjectRunner::Progress);
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  const ProjectAnalysis expected = CoreAnalysis();
  const ProjectOutcome& shown = *overview->Project();
  ASSERT_FALSE(shown.Error);
  ASSERT_EQ(shown.Analysis.Units, expected.Units);

  // Units: one row each, in the order found, with what the core says of it.
  const QStandardItemModel& units = overview->UnitModel();
  ASSERT_EQ(units.rowCount(), static_cast<int>(expected.Units.size()));
  for (int row = 0; row < units.rowCount(); ++row) {
    const UnitAnalysis& unit = expected.Units[static_cast<std::size_t>(row)];
    SCOPED_TRACE(unit.Unit.File);
    EXPECT_EQ(Cell(units, row, kUnitFile).toStdString(), unit.Unit.File);
    EXPECT_EQ(Cell(units, row, kUnitFoundBy),
              unit.Unit.FoundBy == UnitFoundBy::Files ? "[FILES]" : "module list");
    EXPECT_EQ(Cell(units, row, kUnitKind).toStdString(), KindName(unit.Unit.Kind));
    EXPECT_EQ(Cell(units, row, kUnitRoutines),
              unit.Analysed ? QString::number(unit.Routines.size()) : QString());
    EXPECT_EQ(Cell(units, row, kUnitState).toStdString(), !unit.Unit.Error.empty()
                                                              ? ErrorBoxText(unit.Unit.Error)
                                                          : unit.Analysed ? "analysed"
                                                                          : "not analysed");
    EXPECT_EQ(Cell(units, row, kUnitNote).toStdString(), unit.Unit.Note);
    EXPECT_EQ(Cell(units, row, kUnitPath).toStdString(), unit.Unit.Path);
  }

  // Globals: each of the listing's with its users across the project; selecting one lists them.
  const std::vector<std::string> globals = form->Model().Listing.GlobalNames.Lines();
  const QStandardItemModel& table = overview->GlobalModel();
  ASSERT_EQ(table.rowCount(), static_cast<int>(globals.size()));
  for (int row = 0; row < table.rowCount(); ++row) {
    const std::string& name = globals[static_cast<std::size_t>(row)];
    SCOPED_TRACE(name);
    const QStringList users = Names(expected, expected.UsersOfGlobal(name));
    EXPECT_EQ(Cell(table, row, kGlobalName).toStdString(), name);
    EXPECT_EQ(Cell(table, row, kGlobalUsers), QString::number(users.size()));
    ASSERT_TRUE(overview->SelectGlobal(name));
    EXPECT_EQ(overview->GlobalUsersShown(), users);
  }
  QStringList unused;
  for (std::string_view name : expected.UnusedGlobals)
    unused.append(QString::fromStdString(std::string(name)));
  EXPECT_EQ(overview->UnusedGlobalsShown(), unused);

  // The progress reached the window, ending with every unit done; the bar and Cancel are gone.
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.first().at(0).toLongLong(), 0);
  EXPECT_EQ(progress.last().at(0).toLongLong(), progress.last().at(1).toLongLong());
  EXPECT_FALSE(overview->ProjectProgress().isVisible());
  EXPECT_FALSE(overview->ProjectCancelButton().isVisible());
  EXPECT_TRUE(overview->ProjectStateShown().startsWith(
      QStringLiteral("%1 units found").arg(expected.Units.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Projects, ProjectTablesTest,
    ::testing::Values(ProjectCase{"Example", testing::kExampleDir + "/Blinker.ppj",
                                  testing::kExampleDir + "/Motor.mpas"},
                      // Folders reached by "..", a name in another letter case, a missing unit,
                      // binary garbage, a folder named like a unit, a file of another kind,
                      // units only the module list names, a library without source.
                      ProjectCase{"Boot", kBootDir + "/Boot.ppj", kBootDir + "/Boot.mpas"}),
    [](const ::testing::TestParamInfo<ProjectCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(ProjectTabTest, TheBootProjectsFailuresAreEachOnTheirUnit) {
  StartOn(kBootDir + "/Boot.ppj", kBootDir + "/Boot.mpas");
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  const QStandardItemModel& units = overview->UnitModel();
  std::map<std::string, std::string> state;
  for (int row = 0; row < units.rowCount(); ++row)
    state[Cell(units, row, kUnitFile).toStdString()] = Cell(units, row, kUnitState).toStdString();
  EXPECT_THAT(state["..\\core\\Missing.mpas"], EndsWith("/core/Missing.mpas\" does not exist."));
  EXPECT_THAT(state["..\\core\\Folder.mpas"], HasSubstr("Is a directory"));
  EXPECT_EQ(state["..\\user\\user_io.mpas"], "analysed");
  EXPECT_EQ(state["Helper.mpas"], "analysed");
  EXPECT_EQ(state["__Lib_Delays"], "not analysed");
  EXPECT_THAT(state["Lost.mpas"], HasSubstr("no \"Lost.mpas\" in the project's folder"));
  ASSERT_TRUE(overview->SelectGlobal("KEYS"));
  EXPECT_EQ(overview->GlobalUsersShown(),
            (QStringList{QStringLiteral("User_IO.Led"), QStringLiteral("User_IO.ReadKey")}));
  EXPECT_EQ(overview->UnusedGlobalsShown(),
            (QStringList{QStringLiteral("unused_flag"), QStringLiteral("spare")}));
  // The compiler's work cell is listed apart.
  EXPECT_EQ(overview->SetApartGlobalsShown(), QStringList{QStringLiteral("R0")});
}

TEST_F(ProjectTabTest, TheSearchFiltersAndTheColumnsSort) {
  StartOn(kBootDir + "/Boot.ppj", kBootDir + "/Boot.mpas");
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  QSortFilterProxyModel& globals = overview->GlobalView();
  QTest::keyClicks(&overview->ProjectSearch(), QStringLiteral("tick"));
  ASSERT_EQ(globals.rowCount(), 1);
  EXPECT_EQ(globals.index(0, kGlobalName).data().toString(), QStringLiteral("ticks"));
  overview->ProjectSearch().clear();
  // Most used first: ticks has four users across the units.
  globals.sort(kGlobalUsers, Qt::DescendingOrder);
  EXPECT_EQ(globals.index(0, kGlobalName).data().toString(), QStringLiteral("ticks"));
  EXPECT_EQ(globals.index(0, kGlobalUsers).data().toString(), QStringLiteral("4"));
}

// --- Reached from the main window -------------------------------------------------------------

TEST_F(ProjectTabTest, UsersOfAGlobalFromTheListsMenuRunTheAnalysisAndSelectIt) {
  Start(testing::CommandLine(testing::kExampleDir + "/Blinker.ppj",
                             testing::kExampleDir + "/Motor.mpas"));
  // Nothing runs before it is asked for: the overview is not even made at start-up.
  EXPECT_EQ(form->Overview(), nullptr);
  ClickRoutine("Ramp");
  ASSERT_GT(controls.ListBox4->Count(), 0);
  const std::string global = controls.ListBox4->Entry(0);
  const QPoint at = controls.ListBox4->visualItemRect(controls.ListBox4->item(0)).center();
  const std::unique_ptr<QMenu> menu = form->ListContextMenu(*controls.ListBox4, at);
  QAction* users = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() ==
        QStringLiteral("Users of %1 across the project").arg(QString::fromStdString(global)))
      users = action;
  }
  ASSERT_NE(users, nullptr);
  users->trigger();
  overview = form->Overview();
  ASSERT_NE(overview, nullptr);
  EXPECT_EQ(overview->Tabs().currentIndex(), OverviewWindow::kProjectTab);
  ASSERT_TRUE(WaitForProject());
  const ProjectAnalysis expected = CoreAnalysis();
  EXPECT_EQ(overview->GlobalUsersShown(), Names(expected, expected.UsersOfGlobal(global)));
  EXPECT_FALSE(overview->GlobalUsersShown().isEmpty());
  EXPECT_TRUE(overview->GlobalUsersTitle().startsWith(
      QStringLiteral("Users of %1 across the project").arg(QString::fromStdString(global))));
  // The main window's selection is untouched.
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
}

TEST_F(ProjectTabTest, TheCallsTabAddsTheSourcesCallersOnceTheProjectIsAnalysed) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  ASSERT_TRUE(overview->SelectRoutine("SetSpeed"));
  EXPECT_TRUE(overview->SourceCallersShown().isEmpty());
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  const ProjectAnalysis expected = CoreAnalysis();
  const QStringList callers = Names(expected, expected.CallersOf("SetSpeed"));
  ASSERT_FALSE(callers.isEmpty());
  // The routine shown when the run ended gets them at once, and any routine selected later.
  EXPECT_EQ(overview->SourceCallersShown(), callers);
  overview->Tabs().setCurrentIndex(OverviewWindow::kCallsTab);
  ASSERT_TRUE(overview->SelectRoutine("Ramp"));
  EXPECT_EQ(overview->SourceCallersShown(), Names(expected, expected.CallersOf("Ramp")));
  ASSERT_TRUE(overview->SelectRoutine("SetSpeed"));
  EXPECT_EQ(overview->SourceCallersShown(), callers);
}

// --- The worker's life ------------------------------------------------------------------------

TEST_F(ProjectTabTest, CancelStopsTheRunAndTheTabOffersToStartAgain) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  const std::shared_ptr<HeldRun> held = HoldNextRun();
  ShowProjectTab();
  ASSERT_TRUE(WaitUntil([&] { return held->reached.load(); }));
  // Held on the worker thread while the window goes on answering.
  EXPECT_TRUE(overview->Runner().Running());
  EXPECT_TRUE(overview->ProjectProgress().isVisible());
  ASSERT_TRUE(overview->ProjectCancelButton().isVisible());
  QTest::mouseClick(&overview->ProjectCancelButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitForProject());
  EXPECT_TRUE(held->sawStop);
  EXPECT_TRUE(overview->Project()->Analysis.Cancelled);
  EXPECT_TRUE(overview->ProjectStateShown().startsWith(QStringLiteral("Cancelled: 0 of 3 units")));
  EXPECT_EQ(Cell(overview->UnitModel(), 0, kUnitState),
            QStringLiteral("cancelled before its turn"));
  EXPECT_TRUE(overview->UnusedGlobalsShown().isEmpty());

  // Showing the tab again does not undo the user's cancel; the button does.
  overview->Tabs().setCurrentIndex(OverviewWindow::kCallsTab);
  ShowProjectTab();
  EXPECT_FALSE(overview->Runner().Running());
  ASSERT_TRUE(overview->ProjectStartButton().isVisible());
  EXPECT_EQ(overview->ProjectStartButton().text(), QStringLiteral("Analyse again"));
  QTest::mouseClick(&overview->ProjectStartButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitForProject());
  EXPECT_FALSE(overview->Project()->Analysis.Cancelled);
  EXPECT_EQ(overview->Project()->Analysis.Units, CoreAnalysis().Units);
}

TEST_F(ProjectTabTest, UsersOfAGlobalAfterACancelRunTheAnalysisAgain) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  const std::shared_ptr<HeldRun> held = HoldNextRun();
  ShowProjectTab();
  ASSERT_TRUE(WaitUntil([&] { return held->reached.load(); }));
  overview->CancelProject();
  ASSERT_TRUE(WaitForProject());
  ASSERT_TRUE(overview->Project()->Analysis.Cancelled);
  // What the menu entry does: the users are not known yet, so the run starts again.
  form->OpenOverview(OverviewWindow::kProjectTab, "MotorSpeed");
  ASSERT_TRUE(WaitForProject());
  EXPECT_FALSE(overview->Project()->Analysis.Cancelled);
  const ProjectAnalysis expected = CoreAnalysis();
  EXPECT_EQ(overview->GlobalUsersShown(), Names(expected, expected.UsersOfGlobal("MotorSpeed")));
}

TEST_F(ProjectTabTest, AReloadMakesTheResultStaleAndItRunsAgainWhenShown) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  // Out of sight: dropped, and not run again until the tab is shown.
  overview->Tabs().setCurrentIndex(OverviewWindow::kCallsTab);
  QTest::mouseClick(controls.Button4, Qt::LeftButton);
  WaitIdle();
  ASSERT_TRUE(WaitUntil([&] { return !IsWaitCursorShown(); }));
  EXPECT_EQ(overview->Project(), nullptr);
  EXPECT_FALSE(overview->Runner().Running());
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  // In sight: run again right after the reload.
  const ProjectOutcome* before = overview->Project();
  form->Button4Click();
  WaitIdle();
  EXPECT_NE(overview->Project(), before);
  ASSERT_TRUE(WaitForProject());
  EXPECT_EQ(overview->Project()->Analysis.Units, CoreAnalysis().Units);
}

TEST_F(ProjectTabTest, AReloadDuringARunStopsItAndStartsAfresh) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  const std::shared_ptr<HeldRun> held = HoldNextRun();
  ShowProjectTab();
  ASSERT_TRUE(WaitUntil([&] { return held->reached.load(); }));
  form->Button4Click();
  WaitIdle();
  // The held run was stopped and joined before the tables changed under it.
  EXPECT_TRUE(held->sawStop);
  ASSERT_TRUE(WaitForProject());
  EXPECT_FALSE(overview->Project()->Analysis.Cancelled);
  EXPECT_EQ(overview->Project()->Analysis.Units, CoreAnalysis().Units);
}

TEST_F(ProjectTabTest, AFailedReloadStillShowsTheRestOfTheProject) {
  ExampleCopy copy;
  StartOn(copy.Path("Blinker.ppj"), copy.Path("Motor.mpas"));
  std::filesystem::remove(copy.Path("Motor.mpas"));
  QTest::mouseClick(controls.Button4, Qt::LeftButton);
  WaitIdle();
  ASSERT_EQ(dialogs.errors.size(), 1U);
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  const ProjectOutcome& shown = *overview->Project();
  ASSERT_FALSE(shown.Error);
  // The three of [FILES] come first; the module list may add more.
  ASSERT_GE(shown.Analysis.Units.size(), 3U);
  EXPECT_TRUE(shown.Analysis.Units[0].Analysed);
  EXPECT_EQ(shown.Analysis.Units[1].Unit.Kind, UnitKind::NotFound);
  EXPECT_TRUE(shown.Analysis.Units[2].Analysed);
  EXPECT_FALSE(shown.GlobalNames.empty());
}

TEST_F(ProjectTabTest, AProjectNeverCompiledSaysWhyInTheTab) {
  StartOn(testing::kExampleDir + "/NoSuchProject.ppj", testing::kExampleDir + "/Motor.mpas");
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  ASSERT_TRUE(overview->Project()->Error);
  EXPECT_EQ(*overview->Project()->Error,
            MissingListingMessage(testing::kExampleDir + "/NoSuchProject.lst"));
  EXPECT_TRUE(overview->ProjectStateShown().startsWith(
      QStringLiteral("The project could not be analysed: ")));
  EXPECT_EQ(overview->UnitModel().rowCount(), 0);
}

TEST_F(ProjectTabTest, ClosingTheOverviewMidRunStopsItAndShowingItStartsAgain) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  const std::shared_ptr<HeldRun> held = HoldNextRun();
  ShowProjectTab();
  ASSERT_TRUE(WaitUntil([&] { return held->reached.load(); }));
  overview->close();
  EXPECT_TRUE(held->sawStop);
  EXPECT_FALSE(overview->Runner().Running());
  QTest::qWait(20);
  EXPECT_EQ(overview->Project(), nullptr);
  overview->show();
  ASSERT_TRUE(WaitForProject());
  EXPECT_FALSE(overview->Project()->Analysis.Cancelled);
}

TEST_F(ProjectTabTest, ClosingTheMainWindowMidRunJoinsTheWorker) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  const std::shared_ptr<HeldRun> held = HoldNextRun();
  ShowProjectTab();
  ASSERT_TRUE(WaitUntil([&] { return held->reached.load(); }));
  form.reset();
  // The worker was stopped and joined: nothing of it is left to touch the freed window.
  EXPECT_TRUE(held->sawStop);
  EXPECT_EQ(held.use_count(), 1);
  QTest::qWait(20);
}

// The Compiled tab starts the analysis as the project tab does, and lists each routine whose
// source analysis and compiled code disagree (the fixture's three, on their own lines).
TEST_F(ProjectTabTest, TheCompiledTabListsTheRoutinesThatDiffer) {
  const std::string probe = std::string(VANTREL_FIXTURES_DIR) + "/project/Probe";
  StartOn(probe + "/Probe.ppj", probe + "/Probe.mpas");
  overview->Tabs().setCurrentIndex(OverviewWindow::kCompiledTab);
  ASSERT_TRUE(WaitForProject());
  const QStandardItemModel& model = overview->Compiled().Model();
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(Cell(model, 0, kCompiledRoutine), QStringLiteral("Probe.main"));
  EXPECT_EQ(Cell(model, 0, kCompiledOnly), QStringLiteral("calls Div_8X8_U"));
  EXPECT_EQ(Cell(model, 1, kCompiledRoutine), QStringLiteral("Probe.Clip"));
  EXPECT_EQ(Cell(model, 1, kCompiledSourceOnly), QStringLiteral("globals scale"));
  EXPECT_EQ(Cell(model, 2, kCompiledRoutine), QStringLiteral("Probe.Sample"));
  EXPECT_EQ(Cell(model, 2, kCompiledOnly), QStringLiteral("globals dbg_count"));
  EXPECT_EQ(Cell(model, 2, kCompiledCodeLines), QStringLiteral("13-16"));
  EXPECT_EQ(Cell(model, 2, kCompiledSourceLines), QStringLiteral("12-?"));
  EXPECT_THAT(overview->Compiled().SummaryShown().toStdString(),
              HasSubstr("3 of 3 routines differ from their compiled code (4 blocks"));
  // Used only by the compiled code, dbg_count is no unused global; the register and the work
  // cell are listed apart.
  EXPECT_TRUE(overview->UnusedGlobalsShown().isEmpty());
  EXPECT_EQ(overview->SetApartGlobalsShown(),
            (QStringList{QStringLiteral("R0"), QStringLiteral("STATUS")}));
}

}  // namespace
}  // namespace vantrel::ui
