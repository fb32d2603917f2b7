// What the overview does for a user looking for something: the project tab's layout and
// progress, a filter that opens the rows it keeps, a variable shown in the memory tree, and a
// routine of the project opened from its "Unit.Routine" entry.
#include <gtest/gtest.h>

#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "main_window_fixture.h"
#include "ui/overview_models.h"
#include "ui/overview_window.h"

namespace vantrel::ui {
namespace {

using testing::MainWindowTest;
using testing::WaitUntil;

const std::string kBootDir = std::string(VANTREL_FIXTURES_DIR) + "/project/Boot/app";

// Holds a run on its worker thread at its first progress step with done >= step (before that
// step reaches the window) until the run is asked to stop. Units that end together are reported
// as one step, so a step may skip a count.
struct HeldAtStep {
  std::size_t step = 0;
  std::atomic<bool> reached{false};

  static ProjectRunner::ProgressHook HookOf(const std::shared_ptr<HeldAtStep>& held) {
    return [held](std::size_t done, std::size_t, const std::stop_token& stop) {
      if (done < held->step || held->reached.exchange(true)) return;
      std::mutex mutex;
      std::condition_variable_any never;
      std::unique_lock lock(mutex);
      never.wait(lock, stop, [] { return false; });
    };
  }
};

class OverviewReachTest : public MainWindowTest {
 protected:
  void StartOn(const std::string& project, const std::string& unit) {
    Start(testing::CommandLine(project, unit));
    form->OpenOverview(OverviewWindow::kCallsTab, {});
    overview = form->Overview();
    ASSERT_NE(overview, nullptr);
    overview->resize(760, 520);
  }
  void ShowProjectTab() { overview->Tabs().setCurrentIndex(OverviewWindow::kProjectTab); }
  bool WaitForProject() {
    return WaitUntil(
        [&] { return overview->Project() != nullptr && !overview->Runner().Running(); });
  }
  QAction* MenuEntry(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }
  // A user's double-click on the entry of an overview list.
  void DoubleClick(const char* listName, const QString& entry) {
    auto* list = overview->findChild<QListView*>(QString::fromLatin1(listName));
    ASSERT_NE(list, nullptr);
    const QModelIndexList found =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, entry, 1,
                             Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << entry.toStdString();
    const QPoint at = list->visualRect(found.first()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  OverviewWindow* overview = nullptr;
};

// --- The project tab ------------------------------------------------------------------------------

TEST_F(OverviewReachTest, TheUnitsTakeMostOfTheTabAndTheirFailuresStandOutWithTheirWholeText) {
  StartOn(kBootDir + "/Boot.ppj", kBootDir + "/Boot.mpas");
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  QSplitter& split = overview->ProjectSplitter();
  ASSERT_TRUE(WaitUntil([&] { return split.widget(0)->height() > 0; }));
  EXPECT_GT(split.widget(0)->height(), split.widget(1)->height());
  // A handle one can see and catch, and panes the handle cannot close.
  EXPECT_GE(split.handleWidth(), 5);
  EXPECT_FALSE(split.childrenCollapsible());
  // Enough rows for a real project's units, not two and a half.
  const QTreeView& table = overview->UnitTable();
  const int rowHeight = table.sizeHintForRow(0);
  ASSERT_GT(rowHeight, 0);
  EXPECT_GE(table.viewport()->height() / rowHeight, 8);

  const QStandardItemModel& units = overview->UnitModel();
  int failed = 0;
  for (int row = 0; row < units.rowCount(); ++row) {
    SCOPED_TRACE(units.item(row, kUnitFile)->text().toStdString());
    const bool failure = !overview->Project()->Analysis.Units[row].Unit.Error.empty();
    for (int column = 0; column < kUnitColumns; ++column) {
      const QStandardItem* cell = units.item(row, column);
      EXPECT_EQ(cell->toolTip(), cell->text());
      EXPECT_EQ(cell->data(kFailedRole).toBool(), failure);
    }
    EXPECT_EQ(units.item(row, kUnitFile)->icon().isNull(), !failure);
    failed += failure ? 1 : 0;
  }
  // Boot's missing unit, its folder named like a unit, its garbage and its lost module.
  EXPECT_GE(failed, 3);
}

TEST_F(OverviewReachTest, TheBarCountsTheUnitsFromTheStartAndSaysWhatTheLabelSays) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  auto held = std::make_shared<HeldAtStep>();
  held->step = 0;
  overview->Runner().SetProgressHook(HeldAtStep::HookOf(held));
  ShowProjectTab();
  ASSERT_TRUE(WaitUntil([&] { return held->reached.load(); }));
  // Before the run has counted the units: an empty bar, never a busy one.
  const QProgressBar& bar = overview->ProjectProgress();
  EXPECT_GT(bar.maximum(), bar.minimum());
  EXPECT_EQ(bar.value(), bar.minimum());
  EXPECT_EQ(bar.text(), QStringLiteral("finding the units"));
  EXPECT_TRUE(overview->ProjectStateShown().contains(QStringLiteral("finding its units")));
  overview->CancelProject();
  ASSERT_TRUE(WaitForProject());

  // Held once the count has arrived: bar and label say the same.
  auto counted = std::make_shared<HeldAtStep>();
  counted->step = 1;
  overview->Runner().SetProgressHook(HeldAtStep::HookOf(counted));
  overview->StartProject();
  ASSERT_TRUE(WaitUntil([&] { return counted->reached.load(); }));
  ASSERT_TRUE(WaitUntil([&] { return bar.maximum() == 3; }));
  EXPECT_EQ(bar.value(), 0);
  EXPECT_EQ(bar.text(), QStringLiteral("0 of 3 units"));
  EXPECT_EQ(overview->ProjectStateShown(),
            QStringLiteral("Analysing the project: 0 of 3 units done."));
  // Held after its last unit perhaps: the cancel may come too late to cut anything short.
  QTest::mouseClick(&overview->ProjectCancelButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitForProject());
}

// --- The Calls tab's filter ------------------------------------------------------------------

TEST_F(OverviewReachTest, FilteringTheCallsOpensTheRowsAboveEachMatch) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  QTreeView& tree = overview->CallTree();
  QSortFilterProxyModel& view = overview->CallView();
  // Clamp is called four levels down: main > Ramp > SetSpeed > Clamp.
  const auto clamp = [&] {
    const QModelIndexList found = view.match(view.index(0, 0), Qt::DisplayRole,
                                             QStringLiteral("Clamp"), 1,
                                             Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
  };
  ASSERT_TRUE(clamp().isValid());
  EXPECT_FALSE(tree.isExpanded(clamp().parent()));

  QTest::keyClicks(&overview->CallSearch(), QStringLiteral("clam"));
  const QModelIndex match = clamp();
  ASSERT_TRUE(match.isValid());
  for (QModelIndex above = match.parent(); above.isValid(); above = above.parent())
    EXPECT_TRUE(tree.isExpanded(above)) << above.data().toString().toStdString();
  EXPECT_TRUE(tree.visualRect(match).isValid());

  overview->CallSearch().clear();
  EXPECT_FALSE(tree.isExpanded(clamp().parent()));
}

// --- Show in overview -----------------------------------------------------------------------------

TEST_F(OverviewReachTest, ShowInOverviewOnALocalSelectsThatRoutinesVariableAndOpensItsRows) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  ClickRoutine("SetSpeed");
  const int row = testing::RowOf(*controls.ListBox3, "duty");
  ASSERT_GE(row, 0);
  const QPoint at = controls.ListBox3->visualItemRect(controls.ListBox3->item(row)).center();
  const std::unique_ptr<QMenu> menu = form->ListContextMenu(*controls.ListBox3, at);
  QAction* show = MenuEntry(*menu, QStringLiteral("Show in overview"));
  ASSERT_NE(show, nullptr);
  show->trigger();

  EXPECT_EQ(overview->Tabs().currentIndex(), OverviewWindow::kMemoryTab);
  QTreeView& tree = overview->MemoryTreeView();
  const QModelIndex current = tree.currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(current.data().toString(), QStringLiteral("duty"));
  EXPECT_EQ(current.parent().data().toString(), QStringLiteral("SetSpeed"));
  for (QModelIndex above = current.parent(); above.isValid(); above = above.parent())
    EXPECT_TRUE(tree.isExpanded(above)) << above.data().toString().toStdString();
  // Selected in a tree that hides nothing else.
  EXPECT_TRUE(overview->MemorySearch().text().isEmpty());
}

TEST_F(OverviewReachTest, AVariableOfOneNameIsTakenFromTheRoutineThatNamedIt) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  // Two routines with a parameter of one name would pick the owner's; the example's parameters
  // differ, so the owner decides between a global and nothing.
  EXPECT_TRUE(overview->SelectVariable("target", "Ramp"));
  EXPECT_EQ(overview->MemoryTreeView().currentIndex().parent().data().toString(),
            QStringLiteral("Ramp"));
  EXPECT_TRUE(overview->SelectVariable("MotorSpeed", "Ramp"));
  EXPECT_EQ(overview->MemoryTreeView().currentIndex().data().toString(),
            QStringLiteral("MotorSpeed"));
  EXPECT_FALSE(overview->SelectVariable("gone", "Ramp"));
}

// --- A routine of the project, opened from its entry ---------------------------------------------

TEST_F(OverviewReachTest, DoubleClickOnAUserOpensItsRoutineOrSaysWhichUnitToOpen) {
  StartOn(testing::kExampleDir + "/Blinker.ppj", testing::kExampleDir + "/Motor.mpas");
  ShowProjectTab();
  ASSERT_TRUE(WaitForProject());
  ASSERT_TRUE(overview->SelectGlobal("TickCount"));
  const QStringList users = overview->GlobalUsersShown();
  ASSERT_TRUE(users.contains(QStringLiteral("Motor.Start"))) << users.join(',').toStdString();
  ASSERT_TRUE(users.contains(QStringLiteral("Utils.WaitTicks")));

  // Of the unit shown: selected in the main window, its lists filled.
  DoubleClick("GlobalUsers", QStringLiteral("Motor.Start"));
  EXPECT_TRUE(WaitUntil([&] { return form->State().SelectedRoutine == "Start"; }));
  EXPECT_EQ(overview->ProjectNoteShown(), QString());

  // Of another unit: the tab says which to open; the main window keeps its routine.
  DoubleClick("GlobalUsers", QStringLiteral("Utils.WaitTicks"));
  EXPECT_EQ(overview->ProjectNoteShown(),
            QStringLiteral("WaitTicks is a routine of %1, not of the unit shown (Motor.mpas): "
                           "open that unit to see it.")
                .arg(QString::fromStdString(
                    overview->Project()->Analysis.Units[2].Unit.Path)));
  EXPECT_EQ(form->State().SelectedRoutine, "Start");
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace vantrel::ui
