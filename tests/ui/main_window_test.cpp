// The main window in real widgets on the bundled example and small fixtures: start-up, the
// selections, the copy buttons and the failures.
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "main_window_fixture.h"
#include "reading/read_build.h"
#include "source/routine_analysis.h"
#include "support/errors.h"
#include "ui/content_screen.h"
#include "ui/wait_cursor.h"

namespace vantrel::ui {
namespace {

using testing::ClickEntry;
using testing::CommandLine;
using testing::ExampleCopy;
using testing::kExampleDir;
using testing::MainWindowTest;
using testing::RecordingDialogs;
using testing::RowOf;
using testing::WaitUntil;

// Drives a real TForm1 with mouse clicks, its start-up timer and direct calls, then compares
// lists, buttons, captions and recorded boxes with the model and the analysis. Create builds the
// window unshown, with nothing loaded; Start also shows it and waits for the first reload.
// Selections form a chain: a routine fills the per-routine lists, and a global clicked in ListBox4
// starts a search that fills ListBox6, so WaitIdle must come before that result is read. Failures
// come from changed copies of the example or from a model swapped into the window. UnitTitleName
// is checked at the end without any window.
const std::string kDesignCaption = "Vantrel (v4.2)";

// --- Layout ----------------------------------------------------------------------------------

struct Placement {
  const char* name;
  // Compared in full for buttons and list boxes. For labels only the position and height must
  // match exactly, and the width is a lower bound.
  QRect rect;
  // Left empty for list boxes, whose caption is not compared.
  const char* caption;
};

// The two files need not exist, because the window is never shown and so its timer never starts a
// reload.
TEST_F(MainWindowTest, ControlsSitWhereTheyWereDrawn) {
  Create(CommandLine("P.ppj", "U.mpas"));
  EXPECT_EQ(form->windowTitle(), QString::fromStdString(kDesignCaption));
  // Equal minimum and maximum sizes are what keep the user from resizing the window, so the fixed
  // pixel placements below always fit.
  EXPECT_EQ(form->minimumSize(), QSize(892, 504));
  EXPECT_EQ(form->maximumSize(), QSize(892, 504));
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(form->font().pixelSize(), 11);

  const Placement placements[] = {
      {"Button4", QRect(16, 465, 75, 25), "Reload"},
      {"ListBox1", QRect(16, 24, 209, 393), ""},
      {"ListBox2", QRect(240, 24, 201, 97), ""},
      {"ListBox3", QRect(240, 168, 201, 97), ""},
      {"ListBox4", QRect(456, 24, 201, 161), ""},
      {"ListBox5", QRect(456, 256, 201, 161), ""},
      {"ListBox6", QRect(672, 24, 209, 393), ""},
      {"ListBox7", QRect(240, 320, 201, 97), ""},
      {"ToClipBoardButton1", QRect(120, 424, 107, 17), "Copy to Clipboard"},
      {"ToClipBoardButton2", QRect(336, 128, 107, 17), "Copy to Clipboard"},
      {"ToClipBoardButton3", QRect(336, 272, 107, 17), "Copy to Clipboard"},
      {"ToClipBoardButton4", QRect(336, 424, 107, 17), "Copy to Clipboard"},
      {"ToClipBoardButton5", QRect(552, 192, 107, 17), "Copy to Clipboard"},
      {"ToClipBoardButton6", QRect(552, 424, 107, 17), "Copy to Clipboard"},
      {"ToClipBoardButton7", QRect(776, 424, 107, 17), "Copy to Clipboard"},
  };
  // One table serves both kinds of control: the geometry is compared for all rows, the caption
  // only where the cast to a button succeeds.
  for (const Placement& p : placements) {
    SCOPED_TRACE(p.name);
    auto* control = form->findChild<QWidget*>(p.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), p.rect);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), p.caption);
      // Before any list has content only Reload may show. isHidden is asked instead of isVisible
      // because the window itself was never shown, and isVisible would then be false for Button4
      // too.
      EXPECT_EQ(button->isHidden(), std::string(p.name) != "Button4");
    }
  }

  const Placement labels[] = {
      {"Label1", QRect(32, 8, 64, 13), "Unit Routines"},
      {"Label4", QRect(288, 8, 93, 13), "Routine Parameters"},
      {"Label5", QRect(280, 152, 124, 13), "Local Variables of Routine"},
      {"Label6", QRect(480, 8, 157, 13), "Used Global Identifiers in Routine"},
      {"Label3", QRect(480, 240, 165, 13), "Other Routines called from Routine"},
      {"Label7", QRect(696, 8, 146, 13), "Routines using Global Identifier"},
      {"Label8", QRect(264, 304, 153, 13), "Eliminated Local Vars of Routine"},
  };
  for (const Placement& p : labels) {
    SCOPED_TRACE(p.name);
    auto* label = form->findChild<QLabel*>(p.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pos(), p.rect.topLeft());
    EXPECT_EQ(label->height(), 13);
    // The drawn width is only a minimum, since the room a text needs depends on the font the
    // platform supplies; a narrower label could cut its caption off.
    EXPECT_GE(label->width(), p.rect.width());
    EXPECT_EQ(label->text(), p.caption);
  }

  const QColor cream(255, 251, 240);
  for (TListBox* list : {controls.ListBox1, controls.ListBox2, controls.ListBox3, controls.ListBox4,
                         controls.ListBox5, controls.ListBox6, controls.ListBox7}) {
    SCOPED_TRACE(list->objectName().toStdString());
    const bool creamy = list == controls.ListBox4 || list == controls.ListBox6;
    // Comparing the two booleans checks both directions: ListBox4 and ListBox6 must be cream, and
    // the other five must not be.
    EXPECT_EQ(list->palette().color(QPalette::Base) == cream, creamy);
    EXPECT_EQ(list->selectionMode(), list == controls.ListBox6
                                         ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
    // A row has a height only once there is an entry, so one is added for the measurement and
    // removed again before the next check.
    list->AddEntry("x");
    EXPECT_EQ(list->visualItemRect(list->item(0)).height(), 13);
    list->ClearEntries();
  }

  EXPECT_EQ(controls.Timer1->interval(), 100);
  EXPECT_FALSE(controls.Timer1->isActive());

  const std::vector<std::string> tabOrder = {"Button4",
                                             "ListBox1",
                                             "ListBox2",
                                             "ListBox3",
                                             "ListBox4",
                                             "ListBox5",
                                             "ListBox6",
                                             "ListBox7",
                                             "ToClipBoardButton1",
                                             "ToClipBoardButton2",
                                             "ToClipBoardButton3",
                                             "ToClipBoardButton4",
                                             "ToClipBoardButton5",
                                             "ToClipBoardButton6",
                                             "ToClipBoardButton7"};
  // Button4 comes first in the tab order although it sits at the bottom of the window, at y 465;
  // position does not decide the order.
  EXPECT_EQ(testing::TabOrder(*form, tabOrder), tabOrder);
}

TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgramWhileTheViewerIsOpen) {
  Start(CommandLine("P.ppj", "U.mpas"));
  viewer.ShowNonModal();
  // The overview does not keep it going either.
  QTest::keyClick(form.get(), Qt::Key_F2);
  // The key press must really have opened the overview, or the case would pass without showing
  // that a second extra window is ignored as well.
  ASSERT_NE(form->Overview(), nullptr);
  ASSERT_TRUE(form->Overview()->isVisible());
  // A zero delay puts the close into the event loop, so it happens after exec has started. Closed
  // before that, the window could not end a loop that was not yet running.
  QTimer::singleShot(0, form.get(), [&] { form->close(); });
  // Should the viewer keep the program going, the event loop ends with 1 instead.
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  // Five seconds bound the case: a program that does not quit fails with exit code 1 instead of
  // hanging the whole test run.
  giveUp.start(5000);
  EXPECT_EQ(QApplication::exec(), 0);
  viewer.close();
}

// --- Start-up ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, StartUpFillsTheRoutinesAfterTheTimer) {
  const std::string unit = kExampleDir + "/Motor.mpas";
  // Create and show are called separately, not through Start, because Start waits past the very
  // state examined first: shown, but not yet loaded.
  Create(CommandLine(kExampleDir + "/Blinker.ppj", unit));
  form->show();
  // Shown: Reload disabled, wait cursor, timer armed, nothing loaded yet.
  EXPECT_FALSE(controls.Button4->isEnabled());
  // No events have been processed since show, so the timer cannot have fired yet, and the checks
  // up to the wait see a stable state.
  EXPECT_TRUE(IsWaitCursorShown());
  EXPECT_TRUE(controls.Timer1->isActive());
  EXPECT_EQ(controls.ListBox1->Count(), 0);
  // The bare caption is kept apart from the title, which later becomes this text followed by three
  // spaces, "File: " and the unit's path.
  EXPECT_EQ(form->State().SavedCaption, kDesignCaption);

  ASSERT_TRUE(WaitUntil([&] { return !controls.Timer1->isActive() && !IsWaitCursorShown(); }));
  EXPECT_EQ(controls.ListBox1->Entries(), form->Model().Unit.UnitRoutines.Lines());
  // Guards the comparison above, which would also hold if the model and the list box were both
  // empty.
  EXPECT_GE(RowOf(*controls.ListBox1, "Ramp"), 0);
  EXPECT_EQ(form->windowTitle().toStdString(), kDesignCaption + "   File: " + unit);
  EXPECT_TRUE(controls.Button4->isEnabled());
  EXPECT_FALSE(controls.ToClipBoardButton1->isHidden());
  // These six belong to lists that depend on a selected routine or global. Start-up selects
  // neither, so the lists are empty and their buttons stay hidden.
  for (QPushButton* button :
       {controls.ToClipBoardButton2, controls.ToClipBoardButton3, controls.ToClipBoardButton4,
        controls.ToClipBoardButton5, controls.ToClipBoardButton6, controls.ToClipBoardButton7}) {
    EXPECT_TRUE(button->isHidden());
  }
  // These names come from the hide file that Create hands to the window, which shows that the
  // reload has read it.
  EXPECT_EQ(form->Model().HideList.Lines(),
            (std::vector<std::string>{"__Lib_System_Temp", "FSR_Save"}));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, AProjectNeverCompiledGetsTheMissingListingMessage) {
  const std::string dir = std::string(VANTREL_FIXTURES_DIR) + "/ui/NoListing";
  Start(CommandLine(dir + "/NoListing.ppj", dir + "/Unit.mpas"));
  // The listing's path is the project's path with .ppj replaced by .lst. Comparing the whole
  // vector also proves that no second box followed.
  EXPECT_EQ(dialogs.shown,
            (std::vector<std::string>{"message: \"" + dir +
                                      "/NoListing.lst\" does not exist, compile the project "
                                      "first"}));
  EXPECT_EQ(controls.ListBox1->Count(), 0);
  EXPECT_TRUE(controls.Button4->isEnabled());
  // The title names the unit even though nothing could be loaded, and Reload is enabled, so the
  // user can compile the project and try again.
  EXPECT_TRUE(
      form->windowTitle().endsWith("   File: " + QString::fromStdString(dir) + "/Unit.mpas"));
}

TEST_F(MainWindowTest, WithoutArgumentsReloadStaysDisabled) {
  Start("\"/opt/vantrel/vantrel\"");
  // With no project on the command line the path in front of the extension is empty, which leaves
  // just ".lst" in the message.
  EXPECT_EQ(
      dialogs.shown,
      (std::vector<std::string>{"message: \".lst\" does not exist, compile the project first"}));
  // Unlike the missing listing of a named project, this leaves Reload disabled and the title
  // without a file.
  EXPECT_FALSE(controls.Button4->isEnabled());
  EXPECT_EQ(form->windowTitle().toStdString(), kDesignCaption);
}

TEST_F(MainWindowTest, AFailingReloadShowsItsMessagesThenTheErrorBox) {
  ExampleCopy example;
  // The damage has to be done before Start, because the reload run by the start-up timer is the
  // one that must fail.
  example.DamageListing();
  Start(example.CommandLine());
  // An assertion that ends the case, since both entries are indexed below.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  EXPECT_EQ(dialogs.shown[0], "message: No procedures or Functions in this file");
  const std::string error = dialogs.shown[1];
  // The message with its period, then where it lay on a line of its own.
  EXPECT_EQ(error, "error: 'zz' is not a valid integer value.\nBlinker.lst, line 129");
  // A reload that ends in an error must still undo what it set at its start: the wait cursor and
  // the disabled Reload button.
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_TRUE(controls.Button4->isEnabled());
  EXPECT_EQ(controls.ListBox1->Count(), 0);
}

TEST_F(MainWindowTest, AMissingCallerTableRaisesNoBoxAndTheStatusLineSaysSo) {
  ExampleCopy example;
  // Removed from the temporary copy, so the shared example stays whole for the other cases.
  std::filesystem::remove(example.Path("Blinker.ppj_callertable.txt"));
  Start(example.CommandLine());
  EXPECT_TRUE(dialogs.shown.empty());
  // The unit's own routines are still found without the table; only the status line tells the
  // difference.
  EXPECT_EQ(controls.ListBox1->Entries(),
            (std::vector<std::string>{"Init", "Ramp", "SetSpeed", "Start", "Stop"}));
  EXPECT_TRUE(form->Status().Text().contains(
      QStringLiteral("no caller table: calls from the compiled code only")))
      << form->Status().Text().toStdString();
  EXPECT_TRUE(controls.Button4->isEnabled());
}

TEST_F(MainWindowTest, ReloadAfterTheListingWasDeletedKeepsTheLists) {
  ExampleCopy example;
  Start(example.CommandLine());
  ClickRoutine("Ramp");
  const std::vector<std::string> routines = controls.ListBox1->Entries();
  const auto lists = RoutineLists();

  // Deleted only after a good load, so there are filled lists that the failing reload could
  // wrongly empty.
  std::filesystem::remove(example.Path("Blinker.lst"));
  QTest::mouseClick(controls.Button4, Qt::LeftButton);
  WaitIdle();
  EXPECT_EQ(dialogs.shown,
            (std::vector<std::string>{"message: \"" + example.Path("Blinker.lst") +
                                      "\" does not exist, compile the project first"}));
  // A reload that finds no listing leaves the earlier content alone, while a successful one
  // refills the routines and empties the other lists.
  EXPECT_EQ(controls.ListBox1->Entries(), routines);
  EXPECT_EQ(RoutineLists(), lists);
}

TEST_F(MainWindowTest, ReloadRefillsTheRoutinesAndEmptiesTheSelectionLists) {
  StartExample();
  const std::vector<std::string> routines = controls.ListBox1->Entries();
  ClickRoutine("Ramp");
  // Without entries here, the later checks for empty lists and a hidden button would prove
  // nothing.
  ASSERT_GT(controls.ListBox5->Count(), 0);
  QTest::mouseClick(controls.Button4, Qt::LeftButton);
  WaitIdle();
  EXPECT_EQ(controls.ListBox1->Entries(), routines);
  for (const auto& list : RoutineLists()) EXPECT_TRUE(list.empty());
  EXPECT_TRUE(controls.ToClipBoardButton6->isHidden());
  // The state still names the routine after the reload, although its lists have been emptied.
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
  EXPECT_TRUE(dialogs.shown.empty());
}

// --- Selections ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, ClickingARoutineFillsFiveListsAndEmptiesTheSearchResult) {
  StartExample();
  ClickRoutine("Ramp");
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  // The search must have found something, so that the empty ListBox6 after the next routine click
  // is a real change.
  ASSERT_GT(controls.ListBox6->Count(), 0);
  EXPECT_FALSE(controls.ToClipBoardButton7->isHidden());

  ClickRoutine("SetSpeed");
  const RoutineResults& results = form->Results();
  EXPECT_EQ(form->State().SelectedRoutine, "SetSpeed");
  // The order follows RoutineLists, which puts ListBox7 third; that is why the eliminated locals
  // stand between the local variables and the used globals.
  EXPECT_EQ(RoutineLists(), (std::vector<std::vector<std::string>>{
                                results.Parameters.Lines(), results.LocalVariables.Lines(),
                                results.EliminatedLocals.Lines(), results.UsedGlobals.Lines(),
                                results.CalledRoutines.Lines()}));
  EXPECT_EQ(controls.ListBox6->Count(), 0);
  // Button and list numbers part after the third pair: button 4 copies ListBox7, button 5
  // ListBox4, button 6 ListBox5 and button 7 ListBox6.
  const std::pair<QPushButton*, TListBox*> copyButtons[] = {
      {controls.ToClipBoardButton1, controls.ListBox1},
      {controls.ToClipBoardButton2, controls.ListBox2},
      {controls.ToClipBoardButton3, controls.ListBox3},
      {controls.ToClipBoardButton4, controls.ListBox7},
      {controls.ToClipBoardButton5, controls.ListBox4},
      {controls.ToClipBoardButton6, controls.ListBox5},
      {controls.ToClipBoardButton7, controls.ListBox6}};
  for (const auto& [button, list] : copyButtons) {
    SCOPED_TRACE(button->objectName().toStdString());
    // Ties visibility to content in both directions, so the check holds whichever of the lists
    // SetSpeed leaves empty.
    EXPECT_EQ(button->isHidden(), list->Count() == 0);
  }
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_TRUE(controls.Button4->isEnabled());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, ClickingAUsedGlobalListsTheRoutinesUsingIt) {
  StartExample();
  ClickRoutine("Ramp");
  ASSERT_GT(controls.ListBox4->Count(), 0);
  const std::string global = controls.ListBox4->Entry(0);
  // The same search is run directly on the model, into lists of its own, so the expectation does
  // not depend on what the window shows.
  const std::vector<std::string> expected = SearchResult(global);
  const auto lists = RoutineLists();

  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  EXPECT_EQ(form->State().SelectedGlobal, global);
  EXPECT_EQ(controls.ListBox6->Entries(), expected);
  EXPECT_FALSE(expected.empty());
  // A global's search may fill ListBox6 only; the routine's five lists must stay as they were.
  EXPECT_EQ(RoutineLists(), lists);
  EXPECT_EQ(controls.ListBox4->SelectedIndex(), 0);
  EXPECT_FALSE(controls.ToClipBoardButton7->isHidden());
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_TRUE(controls.Button4->isEnabled());
}

TEST_F(MainWindowTest, ClickingACalledRoutineJumpsToItOnlyWhenTheUnitHasIt) {
  StartExample();
  ClickRoutine("Ramp");
  int inUnit = -1;
  int elsewhere = -1;
  // The conditional picks which variable receives i, so each ends as the last matching row. Both
  // must be found, because the two kinds of entry behave differently when clicked.
  for (int i = 0; i < controls.ListBox5->Count(); ++i) {
    (controls.ListBox1->IndexOfEntry(controls.ListBox5->Entry(i)) >= 0 ? inUnit : elsewhere) = i;
  }
  ASSERT_GE(inUnit, 0);
  ASSERT_GE(elsewhere, 0);

  // Another module's routine: only the selection goes.
  const auto lists = RoutineLists();
  const int rampRow = controls.ListBox1->SelectedIndex();
  ClickEntry(*controls.ListBox5, elsewhere);
  // The entry's selection is dropped because there is no routine in ListBox1 to jump to, and the
  // routine shown stays selected.
  EXPECT_EQ(controls.ListBox5->SelectedIndex(), -1);
  EXPECT_EQ(RoutineLists(), lists);
  EXPECT_EQ(controls.ListBox1->SelectedIndex(), rampRow);
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");

  // The unit's own routine becomes the selected routine.
  const std::string called = controls.ListBox5->Entry(inUnit);
  // The name was read before this click because the jump refills ListBox5, after which row inUnit
  // may hold another routine or not exist.
  ClickEntry(*controls.ListBox5, inUnit);
  EXPECT_EQ(form->State().SelectedRoutine, called);
  EXPECT_EQ(controls.ListBox1->SelectedIndex(), RowOf(*controls.ListBox1, called));
  EXPECT_EQ(controls.ListBox2->Entries(), form->Results().Parameters.Lines());
  EXPECT_EQ(controls.ListBox5->Entries(), form->Results().CalledRoutines.Lines());
}

TEST_F(MainWindowTest, ParameterLocalAndResultClicksClearTheirSelection) {
  StartExample();
  ClickRoutine("Ramp");
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  // ListBox6 needs a finished search to have entries, hence the click on a global and the wait
  // before this loop.
  for (TListBox* list : {controls.ListBox2, controls.ListBox3, controls.ListBox6}) {
    SCOPED_TRACE(list->objectName().toStdString());
    ASSERT_GT(list->Count(), 0);
    ClickEntry(*list, 0);
    EXPECT_TRUE(list->selectedItems().isEmpty());
  }
  ASSERT_GT(controls.ListBox7->Count(), 0);
  ClickEntry(*controls.ListBox7, 0);
  // ListBox7 is the exception: a click leaves its entry selected, so it stands outside the loop.
  EXPECT_EQ(controls.ListBox7->SelectedIndex(), 0);
}

TEST_F(MainWindowTest, OnlyTheLeftButtonSelects) {
  StartExample();
  ClickRoutine("Ramp");
  const auto lists = RoutineLists();
  for (TListBox* list :
       {controls.ListBox1, controls.ListBox2, controls.ListBox4, controls.ListBox5}) {
    SCOPED_TRACE(list->objectName().toStdString());
    ASSERT_GT(list->Count(), 0);
    const int selectedBefore = list->SelectedIndex();
    const int row = list->Count() - 1;
    const QPoint entry = list->visualItemRect(list->item(row)).center();
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
      QTest::mouseClick(list->viewport(), button, Qt::NoModifier, entry);
      // Double clicks are tried as well, as they arrive as a different event from a single press.
      QTest::mouseDClick(list->viewport(), button, Qt::NoModifier, entry);
    }
    EXPECT_EQ(list->SelectedIndex(), selectedBefore);
  }
  // ListBox1, ListBox4 and ListBox5 react to a left click by loading or searching, so the routine
  // and the lists are checked as well as the selection.
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
  EXPECT_EQ(RoutineLists(), lists);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, ClicksThatSelectNothingDoNothing) {
  Start(CommandLine("P.ppj", "U.mpas"));  // no listing: every list stays empty
  // Start has already recorded the box about the missing listing; it is dropped so that only boxes
  // raised by the clicks count.
  dialogs.shown.clear();
  // In an empty list the point (20, 20) lies on no entry.
  QTest::mouseClick(controls.ListBox1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  QTest::mouseClick(controls.ListBox4->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  QTest::mouseClick(controls.ListBox5->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_TRUE(form->State().SelectedRoutine.empty());
  EXPECT_TRUE(form->State().SelectedGlobal.empty());
}

TEST_F(MainWindowTest, AClickBelowTheLastEntryKeepsTheSelectionAndWhatIsShown) {
  StartExample();
  ClickRoutine("Ramp");
  ASSERT_GT(controls.ListBox4->Count(), 0);
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  const int rampRow = controls.ListBox1->SelectedIndex();
  const auto lists = RoutineLists();
  const std::vector<std::string> users = controls.ListBox6->Entries();

  for (TListBox* list : {controls.ListBox1, controls.ListBox4}) {
    SCOPED_TRACE(list->objectName().toStdString());
    const int selected = list->SelectedIndex();
    const QRect last = list->visualItemRect(list->item(list->Count() - 1));
    // Five pixels under the last entry. The two assertions that follow make sure the point is
    // inside the visible area and on no row, otherwise the click would test something else.
    const QPoint below(last.left() + 5, last.bottom() + 5);
    ASSERT_LT(below.y(), list->viewport()->height());
    ASSERT_EQ(list->indexAt(below).row(), -1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(list->SelectedIndex(), selected);
    EXPECT_EQ(list->selectedItems().size(), 1);
  }
  EXPECT_EQ(controls.ListBox1->SelectedIndex(), rampRow);
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
  EXPECT_EQ(RoutineLists(), lists);
  // A click on the empty part of ListBox4 must neither clear the search result nor replace it.
  EXPECT_EQ(controls.ListBox6->Entries(), users);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, AFailingAnalysisOrSearchGivesTheCursorAndReloadBack) {
  StartExample();
  ClickRoutine("Ramp");
  ASSERT_GT(controls.ListBox4->Count(), 0);

  // A build whose routines and starts disagree, as no reload gives.
  auto broken = std::make_shared<AnalysisModel>(form->Model());
  // Dropping the last name while keeping its start leaves the two lists one element apart, and the
  // search then fails with a range error.
  broken->Unit.UnitRoutines.Delete(broken->Unit.UnitRoutines.Count() - 1);
  form->SetBuildForTest(broken);
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  // Here the errors are recorded as bare text, whereas the shown list puts "error: " in front of
  // them.
  EXPECT_EQ(dialogs.errors, (std::vector<std::string>{"Range check error."}));
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_TRUE(controls.Button4->isEnabled());
  EXPECT_FALSE(form->Busy());

  auto noStarts = std::make_shared<AnalysisModel>(*broken);
  // With no starts at all, analysing a routine fails too, which moves the failure from the search
  // to the routine click.
  noStarts->Unit.UnitRoutineStarts.clear();
  form->SetBuildForTest(noStarts);
  ClickRoutine("Init");
  // The first error is still recorded, so the second makes two. No wait is needed, because the
  // analysis runs within the click.
  EXPECT_EQ(dialogs.errors.size(), 2u);
  EXPECT_EQ(dialogs.errors.back(), "Range check error.");
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_TRUE(controls.Button4->isEnabled());
  EXPECT_FALSE(form->Busy());
}

TEST_F(MainWindowTest, DuringASearchReloadStaysDisabledAndOtherSelectionsAreRefused) {
  StartExample();
  // A routine with two globals at least, so a second one can be clicked during the search.
  int routine = -1;
  // A routine click fills ListBox4 before it returns, so the count can be read at once. The loop
  // stops at the first fitting row and leaves that routine selected.
  for (int row = 0; row < controls.ListBox1->Count() && routine < 0; ++row) {
    ClickEntry(*controls.ListBox1, row);
    if (controls.ListBox4->Count() >= 2) routine = row;
  }
  ASSERT_GE(routine, 0);
  const std::string first = controls.ListBox4->Entry(0);
  const std::vector<std::string> expected = SearchResult(first);
  const std::string routineName = controls.ListBox1->Entry(routine);
  // Any row other than the selected one will do: row 1 if the chosen routine is row 0, otherwise
  // row 0.
  const int otherRoutine = routine == 0 ? 1 : 0;

  // Each event processing during the search records how full ListBox6 is.
  QObject scope;
  std::vector<int> countsDuringSearch;
  // Queues itself again with no delay after each sample and stops once the window is no longer
  // busy. With scope as its context, a shot still pending is dropped when scope is destroyed.
  std::function<void()> record = [&] {
    if (!form->Busy()) return;
    countsDuringSearch.push_back(controls.ListBox6->Count());
    QTimer::singleShot(0, &scope, record);
  };
  bool ran = false;
  // Starts as the opposite of what is expected, as do the two flags below, so a callback that
  // never ran could not pass for a good result.
  bool reloadEnabled = true;
  bool busy = false;
  bool waitCursor = false;
  // Runs at the first event processing inside the search.
  QTimer::singleShot(0, [&] {
    ran = true;
    // The three states are read before the clicks, which might otherwise influence them.
    reloadEnabled = controls.Button4->isEnabled();
    busy = form->Busy();
    waitCursor = IsWaitCursorShown();
    ClickEntry(*controls.ListBox4, 1);
    ClickEntry(*controls.ListBox1, otherRoutine);
    // Called directly, because a disabled button ignores mouse clicks; this tests that the handler
    // itself refuses while a search runs.
    form->Button4Click();
    record();
  });
  // The shot was queued before this click, so it is already due when the search first processes
  // events.
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();

  ASSERT_TRUE(ran);
  EXPECT_FALSE(reloadEnabled);
  EXPECT_TRUE(busy);
  EXPECT_TRUE(waitCursor);
  EXPECT_EQ(form->State().SelectedGlobal, first);
  EXPECT_EQ(controls.ListBox6->Entries(), expected);
  // ListBox6 filled while the search ran.
  ASSERT_FALSE(countsDuringSearch.empty());
  EXPECT_EQ(countsDuringSearch.front(), 0);
  // The last sample is still taken while the window is busy, yet holds the full result: the list
  // grows during the search and is not filled in one go at its end.
  EXPECT_EQ(countsDuringSearch.back(), static_cast<int>(expected.size()));
  EXPECT_EQ(controls.ListBox4->SelectedIndex(), 0);
  // The refused clicks must also leave no trace in the selection: each list goes back to the row
  // it had.
  EXPECT_EQ(controls.ListBox1->SelectedIndex(), routine);
  EXPECT_EQ(form->State().SelectedRoutine, routineName);
  EXPECT_EQ(controls.ListBox1->Count(), static_cast<int>(form->Model().Unit.UnitRoutines.Count()));
  EXPECT_TRUE(controls.Button4->isEnabled());
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_TRUE(dialogs.shown.empty());
}

// --- Copy buttons and the viewer -------------------------------------------------------------

struct CopyCase {
  const char* button;
  const char* list;
  // A std::string, unlike the other two, because the last title is put together from the global
  // selected at run time.
  std::string title;
};

TEST_F(MainWindowTest, CopyButtonsShowTheirListUnderATitleInTheViewer) {
  StartExample();
  ClickRoutine("Ramp");
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  const std::string global = form->State().SelectedGlobal;
  const CopyCase cases[] = {
      {"ToClipBoardButton1", "ListBox1", "Routines of Unit \"Motor\""},
      {"ToClipBoardButton2", "ListBox2", "Routine parameters of \"Ramp\""},
      {"ToClipBoardButton3", "ListBox3", "Local Variables of \"Ramp\""},
      {"ToClipBoardButton4", "ListBox7", "Eliminated Local Variables of \"Ramp\""},
      {"ToClipBoardButton5", "ListBox4", "Used Global Identifiers in \"Ramp\""},
      {"ToClipBoardButton6", "ListBox5", "Other routines called from \"Ramp\""},
      {"ToClipBoardButton7", "ListBox6", "Routines using Global Identifier \"" + global + "\""},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.button);
    auto* button = form->findChild<QPushButton*>(c.button);
    auto* list = form->findChild<TListBox*>(c.list);
    // A mouse click needs a visible button, so Ramp must have an entry in each of these lists.
    ASSERT_FALSE(button->isHidden());
    QTest::mouseClick(button, Qt::LeftButton);
    const std::string dashes(c.title.size(), '-');
    // The layout is title, dashes as long as the title, one line per entry, and the dashes again,
    // joined by CR LF with no line break at the end.
    std::string expected = c.title + "\r\n" + dashes;
    for (const std::string& entry : list->Entries()) expected += "\r\n" + entry;
    expected += "\r\n" + dashes;
    // The viewer is reused for all seven buttons, so equality also shows that each text replaces
    // the one before.
    EXPECT_EQ(viewer.Text(), expected);
    EXPECT_EQ(viewer.windowTitle().toStdString(), c.title);
    EXPECT_TRUE(viewer.isVisible());
  }
}

TEST_F(MainWindowTest, TheViewerOpensWithinTheScreenOfTheMainWindow) {
  StartExample();
  QTest::mouseClick(controls.ToClipBoardButton1, Qt::LeftButton);
  ASSERT_TRUE(viewer.isVisible());
  ASSERT_NE(form->screen(), nullptr);
  // The frame geometry includes the title bar and borders, and the available geometry leaves out
  // areas such as a task bar, so the whole window must be within reach.
  EXPECT_TRUE(form->screen()->availableGeometry().contains(viewer.frameGeometry()));
}

TEST_F(MainWindowTest, AOneEntryListGivesFourLines) {
  Create(CommandLine("P.ppj", "U.mpas"));
  TListBox list;
  list.AddEntry("only");
  form->ShowListInViewer(list, "T");
  // One character in the title gives one dash, and the single entry stands between the two dash
  // lines.
  EXPECT_EQ(viewer.Text(), "T\r\n-\r\nonly\r\n-");
}

TEST_F(MainWindowTest, AListBeyondTheSixteenBitCountLeavesTheViewerAlone) {
  Create(CommandLine("P.ppj", "U.mpas"));
  TListBox one;
  one.AddEntry("only");
  // Gives the viewer known content, so that the refused call below can be seen to leave it
  // untouched.
  form->ShowListInViewer(one, "T");
  TListBox huge;
  huge.setUpdatesEnabled(false);
  // Counting from 0 through 65536 adds 65,537 entries; 16 bits reach only to 65,535, so a wrapped
  // count would come out as 1.
  for (int i = 0; i <= 65536; ++i) huge.AddEntry("x");
  EXPECT_THROW(form->ShowListInViewer(huge, "Huge"), RangeError);
  // Text and title are still those of the first call, so the size is refused before the viewer is
  // changed.
  EXPECT_EQ(viewer.Text(), "T\r\n-\r\nonly\r\n-");
  EXPECT_EQ(viewer.windowTitle(), "T");
}

struct TitleCase {
  const char* unitFile;
  const char* name;
};

// The folder goes first, then up to two extensions: "a.b.c.mpas" loses ".mpas" and ".c" and
// becomes "a.b", while "Unit1.mpas" has only one to lose. In "C:\P.1\Blink" the dot belongs to the
// folder and does not count. Both slashes separate folders, and an empty path gives an empty name.
TEST(UnitTitleNameTest, DropsTheFolderAndTwoExtensions) {
  const TitleCase cases[] = {
      {"C:\\Work\\Unit1.mpas", "Unit1"},
      {"a.b.mpas", "a"},
      {"a.b.c.mpas", "a.b"},
      {"NoExtension", "NoExtension"},
      {"C:\\P.1\\Blink", "Blink"},
      {"examples/Blinker/Motor.mpas", "Motor"},
      {"", ""},
  };
  for (const TitleCase& c : cases) {
    EXPECT_EQ(TForm1::UnitTitleName(c.unitFile), c.name) << c.unitFile;
  }
}

}  // namespace
}  // namespace vantrel::ui
