// What the main window gained beside its design: the lists' context menus, the reload after a
// rebuild, the --no-watch option.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "main_window_fixture.h"
#include "ui/main_window.h"
#include "ui/overview_window.h"

namespace vantrel::ui {
namespace {

using testing::ClickEntry;
using testing::ExampleCopy;
using testing::MainWindowTest;
using testing::RowOf;
using testing::WaitUntil;

// Drives a started main window and checks its status line, the lists' context menus and the reload
// after a rebuild. Most menu tests take the menu straight from ListContextMenu and trigger its
// actions, so no popup has to open. Most reload tests rewrite the listing in a copy of the example
// and wait until the window shows the outcome. Menu actions lead on to the clipboard or the
// overview window, whose tabs and contents are then checked.
QStringList ActionTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    if (!action->isSeparator()) texts.append(action->text());
  }
  return texts;
}

// Matches the whole text. A missing entry is recorded with ADD_FAILURE because the ASSERT macros
// need a function returning void.
QAction* ActionOf(const QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    if (action->text() == text) return action;
  }
  ADD_FAILURE() << text.toStdString();
  return nullptr;
}

// The point is in the coordinates of the list's viewport, as visualItemRect gives them, and
// ListContextMenu is handed it in that form.
QPoint EntryPoint(const TListBox& list, int row) {
  return list.visualItemRect(list.item(row)).center();
}

// --- Status line ---------------------------------------------------------------------------

TEST_F(MainWindowTest, TheStatusLineSitsInTheFreeBandOverlappingNothing) {
  StartExample();
  const auto* status = form->findChild<QWidget*>(QStringLiteral("StatusLine"));
  ASSERT_NE(status, nullptr);
  const QRect line = status->geometry();
  EXPECT_TRUE(QRect(0, 0, TForm1::kClientWidth, TForm1::kClientHeight).contains(line)) << line.x();
  // QRect::right() is the last column inside the rectangle, so a greater left edge means that the
  // two share no column.
  EXPECT_GT(line.left(), controls.Button4->geometry().right());
  for (const QObject* child : form->children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    // Child windows are skipped because their geometry is not relative to the form, so comparing
    // it with the line would mean nothing.
    if (widget == nullptr || widget == status || widget->isWindow()) continue;
    EXPECT_FALSE(line.intersects(widget->geometry())) << widget->objectName().toStdString();
  }
  EXPECT_FALSE(form->Status().Text().isEmpty());
}

TEST_F(MainWindowTest, AClickOnTheStatusLineOpensTheOverview) {
  StartExample();
  auto* status = form->findChild<QWidget*>(QStringLiteral("StatusLine"));
  ASSERT_NE(status, nullptr);
  QTest::mouseClick(status, Qt::LeftButton);
  ASSERT_NE(form->Overview(), nullptr);
  EXPECT_TRUE(form->Overview()->isVisible());
}

// --- Context menus ---------------------------------------------------------------------------

TEST_F(MainWindowTest, EachListsMenuOffersWhatItsEntriesName) {
  StartExample();
  ClickRoutine("Ramp");
  // Choosing a global starts the search that fills ListBox6, so the menus can be asked for only
  // once the window is idle again.
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  struct MenuCase {
    TListBox* list;
    QStringList expected;  // with NAME for the entry under the mouse
  };
  const QString copy = QStringLiteral("Copy");
  const QString show = QStringLiteral("Show in overview");
  const MenuCase cases[] = {
      {controls.ListBox1, {copy, QStringLiteral("Callers of NAME"), show}},
      {controls.ListBox2, {copy, show}},
      {controls.ListBox3, {copy, show}},
      {controls.ListBox4, {copy, QStringLiteral("Users of NAME across the project"), show}},
      {controls.ListBox5, {copy, QStringLiteral("Callers of NAME"), show}},
      {controls.ListBox6, {copy, QStringLiteral("Callers of NAME"), show}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.list->objectName().toStdString());
    ASSERT_GT(c.list->Count(), 0);
    // The last row stands for the entry under the mouse. Its name must appear in the menu whatever
    // is selected, and building the menu must not move the selection.
    const int row = c.list->Count() - 1;
    const int selectedBefore = c.list->SelectedIndex();
    const std::unique_ptr<QMenu> menu = form->ListContextMenu(*c.list, EntryPoint(*c.list, row));
    QStringList expected = c.expected;
    // Entries without NAME pass through unchanged, so one replacement serves every case.
    expected.replaceInStrings(QStringLiteral("NAME"), c.list->item(row)->text());
    EXPECT_EQ(ActionTexts(*menu), expected);
    EXPECT_EQ(c.list->SelectedIndex(), selectedBefore);
  }
}

TEST_F(MainWindowTest, CopyPutsTheSelectedEntriesOnTheClipboard) {
  StartExample();
  ClickRoutine("Ramp");
  // Known content, so that the routine name found below can only have come from Copy.
  QApplication::clipboard()->setText(QStringLiteral("before"));
  // Nothing selected: Copy is offered disabled and leaves the clipboard alone.
  const std::unique_ptr<QMenu> none = form->ListContextMenu(*controls.ListBox2, QPoint(1, 1));
  // The point lies over the list, but Copy depends on the selection and not on the entry under the
  // mouse.
  EXPECT_FALSE(ActionOf(*none, QStringLiteral("Copy"))->isEnabled());

  const std::unique_ptr<QMenu> one = form->ListContextMenu(*controls.ListBox1, QPoint(1, 1));
  ActionOf(*one, QStringLiteral("Copy"))->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Ramp"));

  // The multi-select list gives its selected entries, one a line, in list order.
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  // The order check below needs two entries to select.
  ASSERT_GE(controls.ListBox6->Count(), 2);
  // Selected from the second to the first, so that copying in order of selection would give a
  // different text from copying in list order.
  controls.ListBox6->item(1)->setSelected(true);
  controls.ListBox6->item(0)->setSelected(true);
  const std::unique_ptr<QMenu> many = form->ListContextMenu(*controls.ListBox6, QPoint(1, 1));
  ActionOf(*many, QStringLiteral("Copy"))->trigger();
  EXPECT_EQ(
      QApplication::clipboard()->text(),
      controls.ListBox6->item(0)->text() + QLatin1Char('\n') + controls.ListBox6->item(1)->text());
  // The viewer was never involved.
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, CallersOfOpensTheCallsTabOnTheRoutine) {
  StartExample();
  // The row is looked up without a click, which leaves the main window with no selection; the end
  // of the test relies on that.
  const int row = RowOf(*controls.ListBox1, "SetSpeed");
  ASSERT_GE(row, 0);
  const std::unique_ptr<QMenu> menu =
      form->ListContextMenu(*controls.ListBox1, EntryPoint(*controls.ListBox1, row));
  ActionOf(*menu, QStringLiteral("Callers of SetSpeed"))->trigger();
  OverviewWindow* overview = form->Overview();
  ASSERT_NE(overview, nullptr);
  EXPECT_TRUE(overview->isVisible());
  EXPECT_EQ(overview->Tabs().currentIndex(), OverviewWindow::kCallsTab);
  EXPECT_EQ(overview->CallersShown(), QStringList{QStringLiteral("Ramp (table and code)")});
  // The main window's selection is untouched.
  EXPECT_EQ(controls.ListBox1->SelectedIndex(), -1);
  EXPECT_EQ(form->State().SelectedRoutine, "");
}

TEST_F(MainWindowTest, UsersOfAndShowInOverviewOpenTheirTabs) {
  StartExample();
  ClickRoutine("Ramp");
  const std::unique_ptr<QMenu> globals =
      form->ListContextMenu(*controls.ListBox4, EntryPoint(*controls.ListBox4, 0));
  // The action's text carries the entry's name, so it must be built from the same row 0 that the
  // menu was asked for.
  const QString users =
      QStringLiteral("Users of %1 across the project").arg(controls.ListBox4->item(0)->text());
  ActionOf(*globals, users)->trigger();
  ASSERT_NE(form->Overview(), nullptr);
  EXPECT_EQ(form->Overview()->Tabs().currentIndex(), OverviewWindow::kProjectTab);
  const std::unique_ptr<QMenu> locals =
      form->ListContextMenu(*controls.ListBox3, EntryPoint(*controls.ListBox3, 0));
  ActionOf(*locals, QStringLiteral("Show in overview"))->trigger();
  // The overview is already open on the project tab, so this also shows that a later action
  // switches the tab.
  EXPECT_EQ(form->Overview()->Tabs().currentIndex(), OverviewWindow::kMemoryTab);
}

TEST_F(MainWindowTest, ARightClicksMenuEventSelectsNothing) {
  StartExample();
  ClickRoutine("Ramp");
  // Taken before the event, so that any refill of the lists caused by the right click would show
  // up as a difference.
  const auto lists = RoutineLists();
  TListBox& list = *controls.ListBox1;
  const int selected = list.SelectedIndex();
  const QPoint entry = EntryPoint(list, list.Count() - 1);
  // Closes the menu the event opens, once it is up.
  QTimer::singleShot(0, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, entry, list.viewport()->mapToGlobal(entry));
  // sendEvent returns only when the handler does. If the menu blocks there, its own event loop
  // runs the timer that closes it; if it is merely shown, the wait and the second close below deal
  // with it.
  QApplication::sendEvent(list.viewport(), &event);
  QTest::qWait(20);
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  EXPECT_EQ(list.SelectedIndex(), selected);
  EXPECT_EQ(RoutineLists(), lists);
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
  EXPECT_TRUE(dialogs.shown.empty());
}

// --- Reload on rebuild -----------------------------------------------------------------------

std::string ReadAll(const std::string& path) {
  // Binary mode keeps the CR LF line ends, which ListingWithoutStop searches for and which must go
  // back to disk unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  // The stream closes when the function returns, so by then the whole text has been handed to the
  // file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Tells that a rebuild was loaded, not how many were. Tests that expect a second reload wait for a
// change in the lists instead.
bool ReloadedAfterRebuild(const TForm1& form) {
  return form.Status().Text().contains(QStringLiteral("reloaded after rebuild at "));
}

// The listing without the unit routine Stop, as a build after deleting it would leave.
std::string ListingWithoutStop(const std::string& listing) {
  std::string changed = listing;
  const std::string row = "    Motor_Stop\r\n";
  // The leading bracket ties the match to a table row where the name follows a bracketed column,
  // not to some other mention of the routine. It stays in place, because the replacement starts at
  // at + 1.
  const std::size_t at = changed.find("]" + row);
  EXPECT_NE(at, std::string::npos);
  // Both names have ten characters, so the listing keeps its size and its line numbers; only the
  // owner of the row changes.
  changed.replace(at + 1, row.size(), "    Other_Stop\r\n");
  return changed;
}

// The overview's header gives the status line's whole text, one fact a line, and follows it.
TEST_F(MainWindowTest, TheOverviewsHeaderGivesTheStatusLinesFactsOneALine) {
  ExampleCopy example;
  Start(example.CommandLine());
  // Opened directly on a tab with an empty name, since this test is about the header and not about
  // any routine.
  form->OpenOverview(OverviewWindow::kCallsTab, "");
  OverviewWindow* overview = form->Overview();
  ASSERT_NE(overview, nullptr);
  const QString facts = overview->FactsShown();
  // The header must equal Facts() both before and after the rebuild, which rules out a copy taken
  // once when the window opened.
  EXPECT_EQ(facts, form->Status().Facts());
  // (No device table beside the test program: the figures in the listing's own terms.)
  EXPECT_EQ(facts.split(QLatin1Char('\n')).size(), 3) << facts.toStdString();
  EXPECT_TRUE(facts.startsWith(QStringLiteral("data RAM 31 B\nROM 120 units"))) << facts.toStdString();
  // A rebuild adds its note to the line, and so to the header.
  const std::string listing = example.Path("Blinker.lst");
  WriteAll(listing, ListingWithoutStop(ReadAll(listing)));
  // Waits for the note and for idleness, since either alone could hold before the reload has
  // finished.
  ASSERT_TRUE(WaitUntil([&] { return ReloadedAfterRebuild(*form) && testing::Idle(*form); }));
  EXPECT_EQ(overview->FactsShown(), form->Status().Facts());
  EXPECT_TRUE(overview->FactsShown().contains(QStringLiteral("\nreloaded after rebuild at ")))
      << overview->FactsShown().toStdString();
}

TEST_F(MainWindowTest, ARebuildReloadsAndSelectsTheRoutineAndGlobalAgain) {
  ExampleCopy example;
  Start(example.CommandLine());
  // Stop must be there at first, or its absence later would prove nothing.
  ASSERT_GE(RowOf(*controls.ListBox1, "Stop"), 0);
  ClickRoutine("Ramp");
  ClickEntry(*controls.ListBox4, 0);
  WaitIdle();
  // The selection, the lists and the users are kept from before the rebuild. Ramp and its global
  // are untouched by the change to Stop, so all of them must come back the same.
  const std::string global = form->State().SelectedGlobal;
  const auto lists = RoutineLists();
  const std::vector<std::string> users = controls.ListBox6->Entries();
  ASSERT_FALSE(users.empty());

  const std::string listing = example.Path("Blinker.lst");
  WriteAll(listing, ListingWithoutStop(ReadAll(listing)));
  // The note alone is not enough: ListBox6 is compared below, and it is filled by a search that
  // has to end first.
  ASSERT_TRUE(WaitUntil([&] { return ReloadedAfterRebuild(*form) && testing::Idle(*form); }));
  EXPECT_EQ(RowOf(*controls.ListBox1, "Stop"), -1);
  // Compared by name and not by the old row number, because losing Stop may move the rows after
  // it.
  EXPECT_EQ(controls.ListBox1->SelectedIndex(), RowOf(*controls.ListBox1, "Ramp"));
  EXPECT_EQ(RoutineLists(), lists);
  EXPECT_EQ(form->State().SelectedGlobal, global);
  EXPECT_EQ(controls.ListBox6->Entries(), users);
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_TRUE(controls.Button4->isEnabled());
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, AFileReplacedByDeleteAndRenameIsStillWatched) {
  ExampleCopy example;
  Start(example.CommandLine());
  const std::string listing = example.Path("Blinker.lst");
  // The sound text is kept so that the second write can bring Stop back.
  const std::string text = ReadAll(listing);
  // The compiler's way: a new file under another name renamed over the old one.
  WriteAll(listing + ".new", ListingWithoutStop(text));
  // For a moment no file lies at this path, so a watch bound to the old file is lost here. Only a
  // watch renewed on the path can notice the later write.
  std::filesystem::remove(listing);
  std::filesystem::rename(listing + ".new", listing);
  ASSERT_TRUE(WaitUntil([&] { return RowOf(*controls.ListBox1, "Stop") == -1; }));
  EXPECT_TRUE(form->Watcher()->WatchedPaths().contains(QString::fromStdString(listing)));

  // The new file is watched as the old one was.
  WriteAll(listing, text);
  // Waits for the row and not for the status note, which the first reload may already have left in
  // the line.
  ASSERT_TRUE(WaitUntil([&] { return RowOf(*controls.ListBox1, "Stop") >= 0; }));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, ARebuildDuringASearchWaitsForIt) {
  ExampleCopy example;
  Start(example.CommandLine());
  ClickRoutine("Ramp");
  // Filled in by the timer below and checked after the search, so these must outlive the callback
  // that captures them by reference.
  bool pendingDuringSearch = false;
  bool listsReloadedDuringSearch = false;
  int routinesDuringSearch = 0;
  // Queued before the click, so that it fires when the search lets events through and the request
  // lands in the middle of it.
  QTimer::singleShot(0, [&] {
    routinesDuringSearch = controls.ListBox1->Count();
    // Called directly, without touching a file, so the moment of the request does not depend on
    // the watcher. The call must return with the reload only noted as pending and the list not
    // refilled.
    form->ReloadAfterRebuild();
    pendingDuringSearch = form->RebuildPending();
    listsReloadedDuringSearch = controls.ListBox1->Count() != routinesDuringSearch;
  });
  ClickEntry(*controls.ListBox4, 0);
  // Right after the search the reload runs, and selects the routine and global again.
  ASSERT_TRUE(WaitUntil([&] { return ReloadedAfterRebuild(*form) && testing::Idle(*form); }));
  EXPECT_TRUE(pendingDuringSearch);
  EXPECT_FALSE(listsReloadedDuringSearch);
  // A count above zero shows that the callback ran and found a filled list.
  ASSERT_GT(routinesDuringSearch, 0);
  // The request is used up by the one reload that follows the search; left pending, it would ask
  // for another.
  EXPECT_FALSE(form->RebuildPending());
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
  EXPECT_EQ(controls.ListBox4->SelectedIndex(), 0);
  EXPECT_GT(controls.ListBox6->Count(), 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, AFailedReloadAfterARebuildSaysSoInTheStatusLineWithoutABox) {
  ExampleCopy example;
  Start(example.CommandLine());
  // Taken while the listing is still sound; the status line must repeat exactly this text after
  // the failure.
  const QString figures = form->Status().Text();
  const std::string listing = example.Path("Blinker.lst");
  std::string damaged = ReadAll(listing);
  const std::string sound = "0x0000      [1]    R0";
  damaged.replace(damaged.find(sound), sound.size(), "0xZZ      [1]    R0");
  WriteAll(listing, damaged);
  // A failed reload never writes the note that ReloadedAfterRebuild looks for, so this waits for
  // the failure text.
  ASSERT_TRUE(WaitUntil([&] {
    return form->Status().Text().contains(QStringLiteral("failed")) && testing::Idle(*form);
  }));
  // The last good figures stay, marked stale; the failure says where it lay.
  EXPECT_EQ(form->Status().Text(),
            QStringLiteral("stale: ") + figures +
                QStringLiteral(" \u00b7 reload after rebuild failed: '0xZZ' is not a valid "
                               "integer value (Blinker.lst, line 125)."));
  EXPECT_FALSE(ReloadedAfterRebuild(*form));
  EXPECT_FALSE(IsWaitCursorShown());
  // Nobody asked for this reload, so its failure stays in the status line; a failure after a click
  // on Button4 goes to the error box.
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(controls.Button4->isEnabled());
}

TEST_F(MainWindowTest, NoWatchLeavesTheFilesAloneAndThePathsAsTheyWere) {
  ExampleCopy example;
  const std::string project = example.Path("Blinker.ppj");
  const std::string unit = example.Path("Motor.mpas");
  // The option stands between the quoted program path and the pair of files joined by a comma. It
  // must not end up in either path, which the checks below compare in full.
  Start("\"/opt/vantrel/vantrel\" --no-watch " + project + "," + unit);
  // With the option there is no watcher object at all, so code that uses Watcher() must allow for
  // null.
  EXPECT_EQ(form->Watcher(), nullptr);
  EXPECT_EQ(form->Model().Paths.ProjectFile, project);
  EXPECT_EQ(form->Model().Paths.UnitFile, unit);
  ASSERT_GT(controls.ListBox1->Count(), 0);
  const std::string listing = example.Path("Blinker.lst");
  WriteAll(listing, ListingWithoutStop(ReadAll(listing)));
  // That nothing happens can only be shown by waiting, here for three times the watcher's settling
  // time.
  QTest::qWait(3 * RebuildWatcher::kSettleMs);
  // Stop is gone from the file but still listed, so the window shows what it loaded at the start.
  EXPECT_GE(RowOf(*controls.ListBox1, "Stop"), 0);
}

}  // namespace
}  // namespace vantrel::ui
