// The status line's summary for each state of the return stack, and the overview's tables held
// against the core's own results on the example.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "analysis/call_graph.h"
#include "analysis/device_stack.h"
#include "analysis/memory_summary.h"
#include "main_window_fixture.h"
#include "ui/overview_models.h"
#include "ui/overview_window.h"
#include "ui/status_line.h"

namespace vantrel::ui {
namespace {

using testing::MainWindowTest;
using testing::WaitUntil;

const std::string kDevices = std::string(VANTREL_EXAMPLES_DIR) + "/../data/Devices.ini";

// A table of PATTERN=LEVELS lines, in the form that gives the stack alone.
DeviceTable StackTable(const std::vector<std::string>& lines) {
  std::string text = "[ReturnStack]\n";
  for (const std::string& line : lines) text += line + "\n";
  return ParseDeviceTable(text);
}

// --- The status line's summary ---------------------------------------------------------------

struct StackCase {
  const char* name;
  std::vector<std::string> callerTable;
  std::vector<std::string> stackTable;  // PATTERN=LEVELS entries
  const char* device;
  const char* stackPart;  // the summary after the memory figures
  bool warning;
};

const std::vector<std::string> kMainAndInterrupt = {"main", "\tA", "\t\tB", "Interrupt", "\tC"};

const StackCase kStackCases[] = {
    {"Fits",
     kMainAndInterrupt,
     {"P18*=31"},
     "P18F45K22",
     "stack main 2 + Interrupt 1 + 1 = 4 of 31 levels",
     false},
    {"ExactlyFull",
     kMainAndInterrupt,
     {"P12*=4"},
     "P12F675",
     "stack main 2 + Interrupt 1 + 1 = 4 of 4 levels",
     false},
    {"Exceeds",
     kMainAndInterrupt,
     {"P10*=2"},
     "P10F200",
     "stack main 2 + Interrupt 1 + 1 = 4 of 2 levels: 2 too many",
     true},
    {"Recursion",
     {"main", "\tA", "\t\tB", "\t\t\tA"},
     {"P18*=31"},
     "P18F45K22",
     "stack: recursion (A > B > A), depth unbounded",
     true},
    // Recursion is a warning whatever the device: the depth has no bound.
    {"RecursionOnAnUnknownDevice",
     {"main", "\tA", "\t\tA"},
     {},
     "X",
     "stack: recursion (A > A), depth unbounded",
     true},
    {"UnknownDevice",
     kMainAndInterrupt,
     {"P18*=31"},
     "dsPIC33",
     "stack main 2 + Interrupt 1 + 1 = 4 levels (unknown device: depth only)",
     false},
    {"SoftwareStack",
     kMainAndInterrupt,
     {"PIC32*=software"},
     "PIC32MX",
     // A stack in RAM is counted in bytes: without the code each call is taken at its caller's
     // frame, 4 bytes of return address a call and 4 for the interrupt's entry.
     "stack (in RAM): main 8 B + Interrupt 8 B = 16 B (the device's data RAM is unknown)",
     false},
    // Neither a caller table nor a listing's code: nothing to start from, never "0 levels".
    {"NoCallerTable",
     {},
     {"P18*=31"},
     "P18F45K22",
     "no caller table: calls from the compiled code only",
     false},
    {"DamagedCallerTable", {"\tA"}, {"P18*=31"}, "P18F45K22", "caller table unreadable", false},
};

class StatusSummaryTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(StatusSummaryTest, SaysTheWorstCaseAgainstTheDevice) {
  const StackCase& c = GetParam();
  AnalysisModel model;
  model.CallerTableLines = StringList(c.callerTable);
  const OverviewData data = GatherOverview(model, StackTable(c.stackTable), c.device);
  const StatusSummary summary = SummaryOf(data);
  EXPECT_EQ(summary.Text,
            std::string("data RAM 0 B \u00b7 ROM 0 units (unit unknown) \u00b7 ") + c.stackPart);
  EXPECT_EQ(summary.Warning, c.warning);

  // The line shows the warning by an icon as well as by its colour.
  StatusLine line;
  line.SetSummary(QString::fromStdString(summary.Text), summary.Warning);
  EXPECT_EQ(line.Text().toStdString(), summary.Text);
  EXPECT_EQ(line.Warning(), c.warning);
  EXPECT_EQ(line.findChild<QLabel*>(QStringLiteral("StatusIcon"))->isVisibleTo(&line), c.warning);
  EXPECT_EQ(
      line.palette().color(QPalette::Window) != StatusLine().palette().color(QPalette::Window),
      c.warning);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusSummaryTest, ::testing::ValuesIn(kStackCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(StatusSummaryTest, NothingBeforeAReload) {
  EXPECT_EQ(SummaryOf(OverviewData()).Text, "");
  EXPECT_EQ(WithThousands(3104), "3,104");
  EXPECT_EQ(WithThousands(999), "999");
  EXPECT_EQ(WithThousands(1000000), "1,000,000");
}

TEST(StatusLineTest, ANoteFollowsTheSummaryAndAClickOpens) {
  StatusLine line;
  line.SetSummary(QStringLiteral("RAM 1 B"), false);
  line.SetNote(QStringLiteral("reloaded after rebuild at 10:11:12"));
  EXPECT_EQ(line.Text(), QStringLiteral("RAM 1 B \u00b7 reloaded after rebuild at 10:11:12"));
  QSignalSpy clicked(&line, &StatusLine::Clicked);
  QTest::mouseClick(&line, Qt::RightButton);
  EXPECT_EQ(clicked.count(), 0);
  QTest::mouseClick(&line, Qt::LeftButton);
  EXPECT_EQ(clicked.count(), 1);
  // A new reload's summary drops the old note.
  line.SetSummary(QStringLiteral("RAM 2 B"), false);
  EXPECT_EQ(line.Text(), QStringLiteral("RAM 2 B"));
}

// --- The tables on the example ---------------------------------------------------------------

class OverviewOnExampleTest : public MainWindowTest {
 protected:
  void SetUp() override {
    Create(testing::CommandLine(testing::kExampleDir + "/Blinker.ppj",
                                testing::kExampleDir + "/Motor.mpas"));
    form->SetDeviceFile(kDevices);
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return !controls.Timer1->isActive() && !IsWaitCursorShown(); }));
    graph = BuildCallGraph(form->Model().CallerTableLines, form->Model().Listing.RoutineTable);
    const DeviceInfo device = LookUpDevice(ReadDeviceTable(kDevices), "P18F45K22");
    ram = SummariseRam(form->Model().Listing.VariableTable, device);
    rom = SummariseRom(form->Model().Listing.RoutineTable, device);
  }

  CallGraph graph;
  RamSummary ram;
  RomSummary rom;
};

// The deepest row of a subtree and the names on the way down to the marked rows.
void Walk(const QStandardItem& item, int& deepest, std::vector<std::string>& marked) {
  deepest = std::max(deepest, item.model()
                                  ->itemFromIndex(item.index().siblingAtColumn(kCallDepth))
                                  ->data(kSortRole)
                                  .toInt());
  if (item.data(kOnDeepestPathRole).toBool())
    marked.push_back(item.data(kRoutineRole).toByteArray().toStdString());
  for (int row = 0; row < item.rowCount(); ++row) Walk(*item.child(row), deepest, marked);
}

TEST_F(OverviewOnExampleTest, TheCallTreeHasEachRootAtItsDepthWithItsDeepestPathMarked) {
  ASSERT_FALSE(graph.Error);
  ASSERT_FALSE(graph.Roots.empty());
  const std::unique_ptr<QStandardItemModel> model = BuildCallTreeModel(form->OverviewFigures());
  ASSERT_EQ(model->rowCount(), static_cast<int>(graph.Roots.size()));
  for (std::size_t i = 0; i < graph.Roots.size(); ++i) {
    const CallRoot& root = graph.Roots[i];
    SCOPED_TRACE(graph.Routines[root.Routine].Name);
    const QStandardItem& item = *model->item(static_cast<int>(i));
    EXPECT_EQ(item.text().toStdString(), graph.Routines[root.Routine].Name);
    int deepest = 0;
    std::vector<std::string> marked;
    Walk(item, deepest, marked);
    EXPECT_EQ(deepest, static_cast<int>(root.Depth));
    std::vector<std::string> path;
    for (const std::uint32_t r : root.DeepestPath) path.push_back(graph.Routines[r].Name);
    EXPECT_EQ(marked, path);
  }
  // Modules come from the routine table.
  const QStandardItem& main = *model->item(0);
  ASSERT_GT(main.rowCount(), 0);
  const std::string firstCallee = main.child(0)->text().toStdString();
  const CallGraphRoutine& callee = graph.Routines[*graph.Find(firstCallee)];
  EXPECT_EQ(main.child(0, kCallModule)->text().toStdString(), callee.Module);
}

TEST_F(OverviewOnExampleTest, TheMemoryTreeSumsToTheCoreFigures) {
  const std::unique_ptr<QStandardItemModel> model = BuildMemoryModel(form->OverviewFigures());
  ASSERT_EQ(model->rowCount(), 4);
  const QStandardItem& ramRow = *model->item(0);
  const QStandardItem& romRow = *model->item(3);
  EXPECT_EQ(ramRow.text(), QStringLiteral("data RAM"));
  EXPECT_EQ(model->item(1)->text(), QStringLiteral("registers"));
  EXPECT_EQ(model->item(2)->text(), QStringLiteral("constants"));
  EXPECT_EQ(model->item(0, kMemorySize)->data(kSortRole).toULongLong(), ram.Data.Bytes);
  EXPECT_EQ(model->item(3, kMemorySize)->data(kSortRole).toULongLong(), rom.Units);  // bytes
  EXPECT_GT(ram.Data.Bytes, 0u);
  EXPECT_GT(rom.Units, 0u);
  // Each level adds up to the one above it.
  const auto sizeOf = [&](const QStandardItem& item) {
    return model->itemFromIndex(item.index().siblingAtColumn(kMemorySize))
        ->data(kSortRole)
        .toULongLong();
  };
  std::function<void(const QStandardItem&)> check = [&](const QStandardItem& item) {
    if (item.rowCount() == 0) return;
    std::uint64_t sum = 0;
    for (int row = 0; row < item.rowCount(); ++row) {
      sum += sizeOf(*item.child(row));
      check(*item.child(row));
    }
    EXPECT_EQ(sum, sizeOf(item)) << item.text().toStdString();
  };
  check(ramRow);
  check(romRow);
  // Every routine with RAM has its row, with its variables.
  std::size_t routines = 0;
  for (int m = 0; m < ramRow.rowCount(); ++m) {
    for (int r = 0; r < ramRow.child(m)->rowCount(); ++r) {
      if (ramRow.child(m, kMemoryKind)->text() == QStringLiteral("module") &&
          model->itemFromIndex(ramRow.child(m)->child(r)->index().siblingAtColumn(kMemoryKind))
                  ->text() == QStringLiteral("routine"))
        ++routines;
    }
  }
  EXPECT_EQ(routines, ram.ByRoutine.size());
  // The data RAM's share is of the device's 1,536 bytes.
  EXPECT_DOUBLE_EQ(model->item(0, kMemoryShare)->data(kShareRole).toDouble(),
                   static_cast<double>(ram.Data.DistinctBytes) / 1536.0);
}

TEST_F(OverviewOnExampleTest, TheStatusLineSumsUpTheReload) {
  const StatusSummary expected =
      SummaryOf(GatherOverview(form->Model(), ReadDeviceTable(kDevices), "P18F45K22"));
  EXPECT_EQ(form->Status().Text().toStdString(), expected.Text);
  EXPECT_NE(expected.Text.find("of 31 levels"), std::string::npos) << expected.Text;
  EXPECT_EQ(expected.Text.rfind(
                "data RAM " + std::to_string(ram.Data.DistinctBytes) + " of 1,536 B (", 0),
            0u)
      << expected.Text;
  EXPECT_FALSE(form->Status().Warning());
}

TEST_F(OverviewOnExampleTest, TheOverviewOpensSortsAndFilters) {
  QTest::keyClick(form.get(), Qt::Key_F2);
  OverviewWindow* overview = form->Overview();
  ASSERT_NE(overview, nullptr);
  EXPECT_TRUE(overview->isVisible());
  EXPECT_FALSE(overview->isModal());
  // Calls, Memory, Project and Compiled.
  EXPECT_EQ(overview->Tabs().count(), 4);
  EXPECT_EQ(overview->WorstCaseShown().toStdString(),
            form->Status().Text().section(QStringLiteral(" \u00b7 "), 2).toStdString());

  // Largest first: the RAM and ROM rows' children by size, descending.
  QSortFilterProxyModel& memory = overview->MemoryView();
  const QModelIndex ramRow = memory.index(0, 0);
  for (int row = 1; row < memory.rowCount(ramRow); ++row) {
    EXPECT_GE(memory.index(row - 1, kMemorySize, ramRow).data(kSortRole).toULongLong(),
              memory.index(row, kMemorySize, ramRow).data(kSortRole).toULongLong());
  }
  // The search keeps the rows that match and the rows above them.
  overview->CallSearch().setText(QStringLiteral("clamp"));
  QSortFilterProxyModel& calls = overview->CallView();
  ASSERT_EQ(calls.rowCount(), 1);
  QModelIndex index = calls.index(0, 0);
  while (calls.rowCount(index) > 0) index = calls.index(0, 0, index);
  EXPECT_EQ(index.data().toString(), QStringLiteral("Clamp"));
  overview->CallSearch().clear();
  EXPECT_EQ(calls.rowCount(), static_cast<int>(graph.Roots.size()));
}

TEST_F(OverviewOnExampleTest, SelectingARoutineListsItsCallersAndCallees) {
  form->ListContextMenu(*controls.ListBox1, QPoint(0, 0));  // the menu alone opens nothing
  EXPECT_EQ(form->Overview(), nullptr);
  QTest::keyClick(form.get(), Qt::Key_F2);
  OverviewWindow& overview = *form->Overview();
  ASSERT_TRUE(overview.SelectRoutine("setspeed"));
  // Each neighbour says where its call was seen.
  EXPECT_EQ(overview.CallersShown(), QStringList{QStringLiteral("Ramp (table and code)")});
  EXPECT_EQ(overview.CalleesShown(),
            (QStringList{QStringLiteral("Clamp (table and code)"),
                         QStringLiteral("PWM1_Set_Duty (table and code)")}));
  EXPECT_FALSE(overview.SelectRoutine("NoSuchRoutine"));
}

TEST_F(OverviewOnExampleTest, ARoutineWithoutCallersSaysSo) {
  QTest::keyClick(form.get(), Qt::Key_F2);
  OverviewWindow& overview = *form->Overview();
  // A root: nothing calls it.
  overview.Open(OverviewWindow::kCallsTab, "Interrupt");
  EXPECT_EQ(overview.CallersShown(), QStringList{QStringLiteral("no caller known")});
  // A name the graph lacks is still answered, not left on the last selection.
  overview.Open(OverviewWindow::kCallsTab, "NoSuchRoutine");
  EXPECT_EQ(overview.CallersShown(), QStringList{QStringLiteral("no caller known")});
  EXPECT_TRUE(overview.CalleesShown().isEmpty());
}

TEST_F(OverviewOnExampleTest, DoubleClickOnAUnitRoutineSelectsItInTheMainWindow) {
  QTest::keyClick(form.get(), Qt::Key_F2);
  OverviewWindow& overview = *form->Overview();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&overview));
  ASSERT_TRUE(overview.SelectRoutine("Ramp"));
  QTreeView& tree = overview.CallTree();
  // The view's own double-click, as its mouse handling gives it.
  emit tree.doubleClicked(tree.currentIndex());
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
  EXPECT_EQ(controls.ListBox1->SelectedIndex(), testing::RowOf(*controls.ListBox1, "Ramp"));
  EXPECT_GT(controls.ListBox5->Count(), 0);
  // A routine of another module is not in the unit's list: nothing happens.
  ASSERT_TRUE(overview.SelectRoutine("PWM1_Init"));
  emit tree.doubleClicked(tree.currentIndex());
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
  EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace vantrel::ui

namespace vantrel::ui {
namespace {

// The example built for a device whose stack holds two levels: the worst case of four overflows.
TEST_F(MainWindowTest, ADeviceTooSmallForTheWorstCaseShowsTheWarning) {
  testing::ExampleCopy example;
  const std::string project = example.Path("Blinker.ppj");
  std::string text;
  {
    QFile file(QString::fromStdString(project));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    text = file.readAll().toStdString();
  }
  const std::size_t at = text.find("P18F45K22");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 9, "P10F200");
  {
    QFile file(QString::fromStdString(project));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
  }
  Create(example.CommandLine());
  form->SetDeviceFile(kDevices);
  form->show();
  ASSERT_TRUE(WaitUntil([&] { return !controls.Timer1->isActive() && !IsWaitCursorShown(); }));
  EXPECT_TRUE(form->Status().Warning());
  EXPECT_TRUE(form->Status().Text().endsWith(QStringLiteral("= 4 of 2 levels: 2 too many")))
      << form->Status().Text().toStdString();
  EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusIcon"))->isVisible());
}

}  // namespace
}  // namespace vantrel::ui
