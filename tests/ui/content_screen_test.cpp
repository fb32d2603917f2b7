// The text viewer in real widgets: layout, search, selection, clipboard and keys.
#include "ui/content_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QTest>

#include "ui/fonts.h"
#include "ui/widgets.h"
#include "ui_test_support.h"

namespace vantrel::ui {
namespace {

using testing::RecordingDialogs;

// A viewer that starts hidden and empty, with dialogs that record what was shown and give back
// queued answers. The tests call the button handlers directly or send real key and mouse events. A
// direct call also reaches the handler of a disabled button, so it shows that the handler itself
// refuses.
class ViewerTest : public ::testing::Test {
 protected:
  // Fills the viewer as the main window does and shows it.
  void ShowLines(const QStringList& lines) {
    // Clearing and refilling happen inside one update. The viewer is shown last because the button
    // states on opening depend on whether there is text.
    viewer.BeginLinesUpdate();
    viewer.ClearLines();
    for (const QString& line : lines) viewer.AddLine(line);
    viewer.EndLinesUpdate();
    viewer.ShowNonModal();
  }
  // The answer must be queued before the click, since the handler asks for it at once. An empty
  // optional is a cancelled prompt; an empty string is an entry that was confirmed empty.
  void Find(std::optional<std::string> answer) {
    dialogs.answers.push_back(std::move(answer));
    viewer.Button3Click();
  }
  // The selection is measured in the units of Text(), where a line break is "\r\n", so it can cut
  // the string directly. The widget's own cursor counts differently.
  std::string SelectedText() const {
    return viewer.Text().substr(viewer.SelStart(), viewer.SelLength());
  }

  // Declared before the viewer, which is given a reference to it on construction, so it also
  // outlives the viewer.
  RecordingDialogs dialogs;
  TContentForm viewer{dialogs};
};

// --- Layout ------------------------------------------------------------------------------------

struct Placement {
  const char* name;
  QRect rect;
  const char* caption;
};

// The viewer is not shown here, so these are the coordinates as constructed, before the first
// opening moves the window onto the screen.
TEST_F(ViewerTest, ControlsSitWhereTheyWereDrawn) {
  EXPECT_EQ(viewer.size(), QSize(484, 418));
  EXPECT_EQ(viewer.pos(), QPoint(345, 660));
  EXPECT_EQ(viewer.windowTitle(), "ContentForm");
  EXPECT_FALSE(viewer.isVisible());
  const Placement buttons[] = {
      {"Memo1", QRect(0, 0, 469, 346), ""},
      {"Button1", QRect(256, 362, 75, 25), "Select &All"},
      {"Button2", QRect(344, 362, 121, 25), "&Copy to Clipboard"},
      {"Button3", QRect(8, 362, 75, 25), "&Find"},
      {"Button4", QRect(96, 362, 81, 25), "Find &Next"},
  };
  for (const Placement& p : buttons) {
    SCOPED_TRACE(p.name);
    // Controls are looked up by object name, so renaming one in the viewer breaks this lookup.
    auto* control = viewer.findChild<QWidget*>(p.name);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->geometry(), p.rect);
    // The cast gives null for Memo1, so its empty caption in the table is never compared.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      EXPECT_EQ(button->text(), p.caption);
    }
  }
  // Labels size themselves to their caption: the position and height are the design's.
  const Placement labels[] = {
      {"Label1", QRect(32, 400, 24, 13), "Ctrl F"},
      {"Label2", QRect(120, 400, 26, 13), "Ctrl N"},
      {"Label3", QRect(280, 400, 25, 13), "Ctrl A"},
      {"Label4", QRect(384, 400, 25, 13), "Ctrl C"},
  };
  for (const Placement& p : labels) {
    SCOPED_TRACE(p.name);
    auto* label = viewer.findChild<QLabel*>(p.name);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pos(), p.rect.topLeft());
    EXPECT_EQ(label->height(), 13);
    EXPECT_GE(label->width(), p.rect.width());
    EXPECT_EQ(label->text(), p.caption);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(128, 128, 128));
  }
  EXPECT_EQ(testing::TabOrder(viewer, {"Memo1", "Button1", "Button2", "Button3", "Button4"}),
            (std::vector<std::string>{"Memo1", "Button1", "Button2", "Button3", "Button4"}));
}

TEST_F(ViewerTest, TextBoxIsAReadOnlyWrappingFixedFontBoxWithBothScrollBars) {
  TMemo& memo = *viewer.Memo1;
  EXPECT_TRUE(memo.isReadOnly());
  // Being read-only does not by itself promise selection by the keys. This flag lets the caret
  // move and Shift with an arrow select, which the Copy button and Ctrl+C rely on further down.
  EXPECT_TRUE(memo.textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
  EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(memo.font().pixelSize(), 11);
  // QFontInfo describes the font really in use, so a proportional font substituted for the
  // requested one fails here.
  EXPECT_TRUE(QFontInfo(memo.font()).fixedPitch());
  // The selection keeps its colour while the window is inactive, for instance when another window
  // has the focus.
  EXPECT_EQ(memo.palette().color(QPalette::Inactive, QPalette::Highlight),
            memo.palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(ViewerTest, ResizingMovesEachControlWithTheEdgesItIsAnchoredTo) {
  ShowLines({"x"});
  // 100 wider and 50 taller. The text grows by both, from 469 x 346 to 569 x 396. A control
  // anchored right and bottom moves by both, so Button1 goes from (256, 362) to (356, 412); one
  // anchored left and bottom moves down only.
  viewer.resize(484 + 100, 418 + 50);
  // The new layout may arrive with later events, so the positions are read only after the text box
  // has its new width.
  ASSERT_TRUE(testing::WaitUntil([&] { return viewer.Memo1->width() == 569; }));
  EXPECT_EQ(viewer.Memo1->geometry(), QRect(0, 0, 569, 396));
  EXPECT_EQ(viewer.Button1->pos(), QPoint(356, 412));  // right, bottom
  EXPECT_EQ(viewer.Button2->pos(), QPoint(444, 412));  // right, bottom
  EXPECT_EQ(viewer.Button3->pos(), QPoint(8, 412));    // left, bottom
  EXPECT_EQ(viewer.Button4->pos(), QPoint(96, 412));   // left, bottom
  EXPECT_EQ(viewer.Label1->pos(), QPoint(32, 450));    // left, bottom
  EXPECT_EQ(viewer.Label2->pos(), QPoint(120, 450));   // left, bottom: beside Find Next
  EXPECT_EQ(viewer.Label3->pos(), QPoint(380, 450));   // right, bottom
  EXPECT_EQ(viewer.Label4->pos(), QPoint(484, 450));   // right, bottom
}

TEST_F(ViewerTest, ButtonsAndHintsNeitherOverlapNorCoverTheTextAtAnySize) {
  ShowLines({"x"});
  const QSize smallest = viewer.minimumSize();
  EXPECT_LE(smallest.width(), 484);
  EXPECT_LE(smallest.height(), 418);
  EXPECT_GT(smallest.height(), 418 - 346);  // the text keeps some room
  // The smallest width and height are each paired with a large value too, so that an overlap
  // caused by one dimension alone shows up.
  const QSize sizes[] = {smallest, QSize(smallest.width(), 900), QSize(1200, smallest.height()),
                         QSize(1200, 900), QSize(484, 418)};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    viewer.resize(size);
    // 72 is 418 - 346, the strip below the text that holds the buttons and hints. It keeps its
    // height at any window size, so a window 900 high has a text box of 828.
    ASSERT_TRUE(testing::WaitUntil([&] { return viewer.Memo1->height() == size.height() - 72; }));
    const QWidget* controls[] = {viewer.Button1, viewer.Button2, viewer.Button3, viewer.Button4,
                                 viewer.Label1,  viewer.Label2,  viewer.Label3,  viewer.Label4};
    for (const QWidget* a : controls) {
      SCOPED_TRACE(a->objectName().toStdString());
      EXPECT_TRUE(viewer.rect().contains(a->geometry()));
      EXPECT_FALSE(a->geometry().intersects(viewer.Memo1->geometry()));
      for (const QWidget* b : controls) {
        if (a == b) continue;
        EXPECT_FALSE(a->geometry().intersects(b->geometry())) << b->objectName().toStdString();
      }
    }
  }
  // Qt does not let a resize go below the minimum, so the window stops at the smallest size just
  // checked.
  viewer.resize(100, 100);
  EXPECT_EQ(viewer.size(), smallest);
}

TEST_F(ViewerTest, FirstOpensAtItsDesignedPlaceMovedWithinTheScreen) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  ShowLines({"x"});
  // The designed position counts from the screen's corner. The size of 500 x 456 is 16 wider and
  // 38 taller than the 484 x 418 inside the window, which leaves room for a frame.
  const QRect designed(screen->geometry().topLeft() + QPoint(345, 660), QSize(500, 456));
  EXPECT_EQ(viewer.pos(), PlaceWithin(designed, screen->availableGeometry()).topLeft());
  EXPECT_TRUE(screen->availableGeometry().contains(viewer.frameGeometry()));

  // Where the user leaves it, it opens again.
  viewer.move(viewer.pos() - QPoint(10, 10));
  // Read back instead of computed, so that reopening is compared with the place the window really
  // took.
  const QPoint moved = viewer.pos();
  viewer.close();
  ShowLines({"y"});
  EXPECT_EQ(viewer.pos(), moved);
}

// --- Showing and the button states --------------------------------------------------------------

TEST_F(ViewerTest, ShowingResetsTheSearchAndSetsTheButtons) {
  // Without a selection Copy starts disabled, and without a search text so does Find Next.
  ShowLines({"abc"});
  EXPECT_TRUE(viewer.isVisible());
  EXPECT_TRUE(viewer.Button1->isEnabled());
  EXPECT_FALSE(viewer.Button2->isEnabled());
  EXPECT_TRUE(viewer.Button3->isEnabled());
  EXPECT_FALSE(viewer.Button4->isEnabled());

  Find("b");
  EXPECT_TRUE(viewer.Button4->isEnabled());
  // Positions count from 1, and 0 means that nothing has been found yet: the b of "abc" is at 2.
  EXPECT_EQ(viewer.FindPosition(), 2);

  // Refilled while open: the search state and the button states carry over.
  ShowLines({"xyz", "b"});
  EXPECT_EQ(viewer.SearchText(), "b");
  // The position is carried over, not looked up again: in the new text, "xyz\r\nb", the b stands
  // at 6.
  EXPECT_EQ(viewer.FindPosition(), 2);
  EXPECT_TRUE(viewer.Button2->isEnabled());

  // Closed and filled again: shown anew, so reset.
  viewer.close();
  ShowLines({"b"});
  EXPECT_EQ(viewer.SearchText(), "");
  EXPECT_EQ(viewer.FindPosition(), 0);
  EXPECT_FALSE(viewer.Button4->isEnabled());
  EXPECT_FALSE(viewer.Button2->isEnabled());
}

TEST_F(ViewerTest, AnEmptyTextDisablesSelectAllCopyAndFind) {
  ShowLines({});
  EXPECT_FALSE(viewer.Button1->isEnabled());
  EXPECT_FALSE(viewer.Button2->isEnabled());
  EXPECT_FALSE(viewer.Button3->isEnabled());
  // Called directly although the button is disabled: the handler itself has to stop before it
  // opens the prompt.
  viewer.Button3Click();
  EXPECT_TRUE(dialogs.prompts.empty());
}

// --- Find and Find Next -------------------------------------------------------------------------

TEST_F(ViewerTest, FindAndFindNextWalkThroughTheMatches) {
  // The matches are at 1 and 4. Find Next adds the length of the search text to the position and
  // searches from there: 1 + 2 = 3 finds 4, then 4 + 2 = 6 is past the five characters.
  // FindPosition counts from 1 and SelStart from 0, so a match at 4 has its selection start at 3.
  ShowLines({"abcab"});
  Find("ab");
  ASSERT_EQ(dialogs.prompts.size(), 1u);
  EXPECT_EQ(dialogs.prompts[0].caption, "Search");
  EXPECT_EQ(dialogs.prompts[0].prompt, "Give text to search");
  EXPECT_EQ(dialogs.prompts[0].prefilled, "");
  EXPECT_EQ(viewer.FindPosition(), 1);
  EXPECT_EQ(viewer.SelStart(), 0u);
  EXPECT_EQ(viewer.SelLength(), 2u);
  // An inactive window cannot give its text box the focus, as can happen without a window manager,
  // so the focus is required only when the window is active.
  EXPECT_TRUE(viewer.Memo1->hasFocus() || !viewer.isActiveWindow());

  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 4);
  EXPECT_EQ(viewer.SelStart(), 3u);
  EXPECT_EQ(viewer.SelLength(), 2u);

  // 6 lies beyond the text: nothing else happens.
  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 6);
  EXPECT_EQ(viewer.SelStart(), 3u);
  EXPECT_EQ(viewer.SelLength(), 2u);
}

TEST_F(ViewerTest, FindNextFindsAMatchThatEndsTheText) {
  // The second search starts at 1 + 1 = 2, which is the last character and must still be searched.
  // The third would start at 3, past the end, so the selection stays on the second a.
  ShowLines({"aa"});
  Find("a");
  EXPECT_EQ(viewer.FindPosition(), 1);
  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 2);
  EXPECT_EQ(viewer.SelStart(), 1u);
  EXPECT_EQ(viewer.SelLength(), 1u);
  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 3);
  EXPECT_EQ(viewer.SelStart(), 1u);
}

TEST_F(ViewerTest, FindNextAfterAMissAdvancesFromTheUnchangedPosition) {
  ShowLines({"xxxxxxxx"});
  Find("x");
  EXPECT_EQ(viewer.FindPosition(), 1);
  Find("yy");  // no match: position kept, selection emptied at its start
  EXPECT_EQ(viewer.FindPosition(), 1);
  EXPECT_EQ(viewer.SelStart(), 0u);
  EXPECT_EQ(viewer.SelLength(), 0u);
  viewer.Button4Click();  // 1 + 2, still no match
  EXPECT_EQ(viewer.FindPosition(), 3);
  // The step is the length of the current search text, here 2, although the starting position came
  // from the one-letter "x". The position moves on even when nothing is found: 1, 3, 5.
  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 5);
}

// A miss by Find is reported as a message, while a miss by Find Next is put as a question. A hit
// adds neither.
TEST_F(ViewerTest, FindSaysWhenTheTextHoldsNoMatch) {
  ShowLines({"abc"});
  Find("zz");
  EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"\"zz\" was not found."}));
  Find("b");
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.questions.empty());
}

// Find Next past the last match asks before it starts again from the top; No leaves the
// search where the walk through the matches leaves it (the advanced position).
TEST_F(ViewerTest, FindNextPastTheLastMatchOffersToStartAgainFromTheTop) {
  ShowLines({"ab x ab"});
  Find("ab");
  // From 1 + 2 = 3 the search reaches the second "ab" at 6. The next step gives 8, one past the
  // seven characters.
  viewer.Button4Click();
  ASSERT_EQ(viewer.FindPosition(), 6);
  EXPECT_TRUE(dialogs.questions.empty());

  viewer.Button4Click();  // no further match: No
  EXPECT_EQ(dialogs.questions,
            (std::vector<std::string>{"No further \"ab\" below. Search again from the top?"}));
  EXPECT_EQ(viewer.FindPosition(), 8);

  // Queued before the click that asks. With no answer queued, as in the click above, the question
  // counts as answered No.
  dialogs.yesNo.push_back(true);
  viewer.Button4Click();  // beyond the text: asked again, Yes
  EXPECT_EQ(dialogs.questions.size(), 2u);
  EXPECT_EQ(viewer.FindPosition(), 1);
  EXPECT_EQ(SelectedText(), "ab");
  EXPECT_EQ(viewer.SelStart(), 0u);
  EXPECT_TRUE(viewer.Button2->isEnabled());

  // A match that was the only one: from the top it is found again.
  ShowLines({"only"});
  // The match is at 2, so Find Next searches from 2 + 2 = 4, the last character, and finds
  // nothing. Yes leads back to the same match at 2, and finding it again shows no message.
  Find("nl");
  dialogs.yesNo.push_back(true);
  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 2);
  EXPECT_EQ(SelectedText(), "nl");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ViewerTest, FindWithAnEmptyEntryDisablesFindNext) {
  ShowLines({"abc"});
  Find("b");
  EXPECT_TRUE(viewer.Button4->isEnabled());
  EXPECT_EQ(dialogs.prompts.size(), 1u);
  // An entry confirmed empty clears the search text, unlike a cancelled prompt, which keeps it.
  // The prompt still offers the previous text.
  Find("");
  EXPECT_EQ(dialogs.prompts.back().prefilled, "b");
  EXPECT_EQ(viewer.SearchText(), "");
  EXPECT_FALSE(viewer.Button4->isEnabled());
  // With no search text the handler leaves the position alone; it stays at 2 from the earlier
  // find.
  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 2);
}

TEST_F(ViewerTest, CancellingThePromptSearchesTheOldTextFromTheStart) {
  ShowLines({"ab ab ab"});
  Find("ab");
  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 4);
  // Cancelling still searches, with the old text and from the top, so the position falls back from
  // 4 to 1.
  Find(std::nullopt);
  EXPECT_EQ(viewer.SearchText(), "ab");
  EXPECT_EQ(viewer.FindPosition(), 1);
  EXPECT_EQ(viewer.SelStart(), 0u);
}

// The expected position counts from 1; 0 means no match on a freshly opened viewer.
struct CaseSearch {
  const char* text;
  const char* pattern;
  std::int32_t position;
};

TEST_F(ViewerTest, SearchIgnoresTheCaseOfAsciiLettersOnly) {
  const CaseSearch cases[] = {
      {"xxABcd", "abC", 3},
      {"xxabcd", "ABC", 3},
      {"\xC3\xA4x", "\xC3\x84", 0},  // a-umlaut is not folded onto A-umlaut
      {"\xC3\xA4x", "\xC3\xA4", 1},
  };
  for (const CaseSearch& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Closing makes the next ShowLines open the viewer anew and reset the position to 0. Without
    // it a miss would keep the position of the case before, and the third case would see 3 where
    // it expects 0.
    viewer.close();
    ShowLines({QString::fromUtf8(c.text)});
    Find(c.pattern);
    EXPECT_EQ(viewer.FindPosition(), c.position);
  }
}

// Text() joins the lines with "\r\n" while the widget's cursor counts a break as one. In
// "ab\r\ncd\r\ncd" the first cd is at 5, or at 3 for the cursor, which counts from 0. Find Next
// searches from 5 + 2 = 7 and finds 9, which is 6 for the cursor.
TEST_F(ViewerTest, PositionsCountALineBreakAsTwoCharacters) {
  ShowLines({"ab", "cd", "cd"});
  Find("CD");
  EXPECT_EQ(viewer.Text(), "ab\r\ncd\r\ncd");
  EXPECT_EQ(viewer.FindPosition(), 5);
  EXPECT_EQ(viewer.Memo1->textCursor().selectedText(), "cd");
  EXPECT_EQ(viewer.Memo1->textCursor().selectionStart(), 3);
  viewer.Button4Click();
  EXPECT_EQ(viewer.FindPosition(), 9);
  EXPECT_EQ(viewer.Memo1->textCursor().selectionStart(), 6);
  EXPECT_EQ(viewer.Memo1->textCursor().selectedText(), "cd");
}

TEST_F(ViewerTest, AMatchAfterNonAsciiTextSelectsTheRightCharacters) {
  // In UTF-8 an accented e takes two bytes and the emoji four, while the cursor counts them as one
  // and two units. A selection set from byte offsets without conversion would land too far to the
  // right.
  ShowLines({QString::fromUtf8("\xC3\xA9t\xC3\xA9"), QString::fromUtf8("x\xF0\x9F\x98\x80 y")});
  Find("y");
  EXPECT_EQ(viewer.Memo1->textCursor().selectedText(), "y");
  Find("\xC3\xA9");
  EXPECT_EQ(viewer.Memo1->textCursor().selectionStart(), 0);
  // The second accented e begins at the fourth byte of the line, but at cursor position 2, after
  // one accented letter and the t.
  viewer.Button4Click();
  EXPECT_EQ(viewer.Memo1->textCursor().selectionStart(), 2);
  EXPECT_EQ(viewer.Memo1->textCursor().selectedText(), QString::fromUtf8("\xC3\xA9"));
}

// --- Select All, Copy, the mouse and the keys ------------------------------------------------

TEST_F(ViewerTest, SelectAllAndCopyPutThePlainTextOnTheClipboard) {
  ShowLines({"Title", "-----", "one", "-----"});
  // A known text on the clipboard, so that a copy which must not happen can be told from one that
  // wrote something.
  QApplication::clipboard()->setText("before");
  viewer.Button2Click();  // nothing selected: Copy is disabled
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  viewer.Button1Click();
  EXPECT_EQ(viewer.SelStart(), 0u);
  EXPECT_EQ(viewer.SelLength(), viewer.Text().size());
  EXPECT_TRUE(viewer.Button2->isEnabled());
  viewer.Button2Click();
  // The clipboard gets a plain "\n" for each break, although Text() and the selection length count
  // "\r\n".
  EXPECT_EQ(QApplication::clipboard()->text(), "Title\n-----\none\n-----");
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // No rich-text format goes along, so pasting elsewhere carries over neither font nor colours.
  EXPECT_EQ(data->formats(), QStringList{"text/plain"});
}

TEST_F(ViewerTest, CopyWithAnEmptySelectionLeavesTheClipboardAsItWas) {
  ShowLines({"abc"});
  // The b is at 2, so the Find Next below searches from 3, sees just the c, and leaves the
  // selection empty.
  Find("b");
  ASSERT_TRUE(viewer.Button2->isEnabled());
  viewer.Button4Click();  // no further match: the selection empties, Copy stays enabled
  // Both conditions are asserted because the rest means something only in this state: Copy enabled
  // with nothing selected. The button and Ctrl+C must then both leave the clipboard alone.
  ASSERT_EQ(viewer.SelLength(), 0u);
  ASSERT_TRUE(viewer.Button2->isEnabled());
  QApplication::clipboard()->setText("before");
  viewer.Button2Click();
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
  QTest::keyClick(viewer.Memo1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "before");
}

TEST_F(ViewerTest, ASelectionByTheKeysOrTheMouseEnablesCopyAndCtrlCCopiesIt) {
  ShowLines({"abcdef", "ghi"});
  viewer.SetSelection(0, 0);
  QApplication::clipboard()->setText("before");
  // This puts the caret behind the a, so the two Shift+Right presses that follow select "bc".
  QTest::keyClick(viewer.Memo1, Qt::Key_Right);  // the caret moves, nothing is selected
  EXPECT_FALSE(viewer.Button2->isEnabled());
  QTest::keyClick(viewer.Memo1, Qt::Key_Right, Qt::ShiftModifier);
  QTest::keyClick(viewer.Memo1, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_TRUE(viewer.Button2->isEnabled());
  QTest::keyClick(viewer.Memo1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "bc");
  // Shift+End extends the selection to the end of the first line and not into "ghi".
  QTest::keyClick(viewer.Memo1, Qt::Key_End, Qt::ShiftModifier);
  QTest::keyClick(viewer.Memo1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "bcdef");
  QTest::keyClick(viewer.Memo1, Qt::Key_Left);  // the selection goes, and Copy with it
  EXPECT_FALSE(viewer.Button2->isEnabled());

  // A shift-click extends the selection; press and release both update the buttons.
  viewer.SetSelection(1, 3);
  // The click goes to where the caret stands. It is sent to the viewport, since that is the part
  // of a scrolling text box which receives mouse events.
  const QRect end = viewer.Memo1->cursorRect(viewer.Memo1->textCursor());
  QTest::mousePress(viewer.Memo1->viewport(), Qt::LeftButton, Qt::ShiftModifier, end.center());
  EXPECT_TRUE(viewer.Button2->isEnabled());
  QTest::mouseRelease(viewer.Memo1->viewport(), Qt::LeftButton, Qt::ShiftModifier, end.center());
  EXPECT_TRUE(viewer.Button2->isEnabled());
  QTest::keyClick(viewer.Memo1, Qt::Key_C, Qt::ControlModifier);
  // Comparing the two strings directly works because the selection stays within one line; across a
  // break the clipboard would have "\n" and SelectedText "\r\n".
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), SelectedText());
}

TEST_F(ViewerTest, DeleteAndBackspaceLeaveTheTextAsItIs) {
  ShowLines({"abc", "def"});
  const std::string before = viewer.Text();
  // With everything selected, a Delete or Backspace that got through would empty the text. The
  // empty selection at 1 further down tries Delete at a plain caret as well, where it would take
  // the b.
  viewer.Button1Click();
  QTest::keyClick(viewer.Memo1, Qt::Key_Delete);
  QTest::keyClick(viewer.Memo1, Qt::Key_Backspace);
  viewer.SetSelection(1, 0);
  QTest::keyClick(viewer.Memo1, Qt::Key_Delete);
  EXPECT_EQ(viewer.Text(), before);
  // Copy takes the text as it was filled.
  viewer.Button1Click();
  viewer.Button2Click();
  EXPECT_EQ(QApplication::clipboard()->text(), "abc\ndef");
}

TEST_F(ViewerTest, EscClosesTheViewerFromTheTextAndFromAButton) {
  ShowLines({"abc"});
  QTest::keyClick(viewer.Memo1, Qt::Key_Escape);
  EXPECT_FALSE(viewer.isVisible());
  ShowLines({"abc"});
  // Escape pressed on the Find button must close the window without also pressing the button,
  // hence the check that no prompt appeared.
  QTest::keyClick(viewer.Button3, Qt::Key_Escape);
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_TRUE(dialogs.prompts.empty());
}

TEST_F(ViewerTest, ControlKeysRunTheButtonsAndNoTypedCharacterReachesTheText) {
  ShowLines({"abcab", "xy"});
  const std::string before = viewer.Text();

  QTest::keyClick(viewer.Memo1, Qt::Key_A, Qt::ControlModifier);
  // The break counts as two here: "abcab\r\nxy" is 5 + 2 + 2 = 9 long.
  EXPECT_EQ(viewer.SelLength(), before.size());
  EXPECT_TRUE(viewer.Button2->isEnabled());

  QTest::keyClick(viewer.Memo1, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "abcab\nxy");

  dialogs.answers.push_back("ab");
  QTest::keyClick(viewer.Memo1, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(dialogs.prompts.size(), 1u);
  EXPECT_EQ(viewer.FindPosition(), 1);

  // Same step as the Find Next button: from 1 + 2 = 3 the next "ab" is at 4.
  QTest::keyClick(viewer.Memo1, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(viewer.FindPosition(), 4);

  // The match at 4 is still selected, so a typed character, Backspace or cut that got through
  // would replace or remove it.
  QTest::keyClicks(viewer.Memo1, "hello");
  QTest::keyClick(viewer.Memo1, Qt::Key_Return);
  QTest::keyClick(viewer.Memo1, Qt::Key_Backspace);
  // The clipboard still holds the text copied above, so a paste that got through would have
  // something to insert.
  QTest::keyClick(viewer.Memo1, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(viewer.Memo1, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(viewer.Text(), before);
}

TEST_F(ViewerTest, AltCombinationsAndInputMethodTextNeverReachTheText) {
  ShowLines({"abc"});
  const std::string before = viewer.Text();
  std::vector<int> handled;
  // The handler gets the key by reference and can discard it by setting it to 0. This one is
  // connected after the viewer was built and records the value left in the key when its turn
  // comes.
  QObject::connect(viewer.Memo1, &TMemo::KeyPress, [&](int& key) { handled.push_back(key); });

  QTest::keyClick(viewer.Memo1, Qt::Key_X, Qt::AltModifier);
  // AltGr arrives as Ctrl+Alt with the character it types.
  QKeyEvent altGr(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@");
  QApplication::sendEvent(viewer.Memo1, &altGr);
  QInputMethodEvent composed;
  // Two characters committed at once, as an input method does, without a key event for either.
  composed.setCommitString(QStringLiteral("\u00e9x"));
  QApplication::sendEvent(viewer.Memo1, &composed);

  EXPECT_EQ(viewer.Text(), before);
  // The committed characters went through the handler, which discarded each (0).
  EXPECT_EQ(handled, (std::vector<int>{0, 0}));
}

TEST_F(ViewerTest, AccessKeysPressTheButtons) {
  ShowLines({"abc"});
  // Access keys are shortcuts, which Qt delivers to the active window, so the viewer must be
  // active before the keys are sent.
  QApplication::setActiveWindow(&viewer);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
  dialogs.answers.push_back("c");
  QTest::keyClick(&viewer, Qt::Key_F, Qt::AltModifier);
  // Qt may finish the button press a moment after the key event, so the result is waited for. The
  // c of "abc" is at 3.
  EXPECT_TRUE(testing::WaitUntil([&] { return viewer.FindPosition() == 3; }, 2000));
  QTest::keyClick(&viewer, Qt::Key_A, Qt::AltModifier);
  // The find before left one character selected, so a length of 3 can come only from Select All.
  EXPECT_TRUE(testing::WaitUntil([&] { return viewer.SelLength() == 3; }, 2000));
}

// The event's own text is given separately from the key, because it may be empty or disagree with
// the code expected; -1 stands for a key that types no character.
struct TypedKey {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* text;
  int character;
};

// Ctrl with a letter gives the letter's place in the alphabet: A is 1, F is 6, N is 14. This holds
// whether the event's text is empty or already carries the code, and with Shift held too. Delete
// and Alt+F give -1 although their events do carry text, so the text alone does not decide.
TEST(TMemoTest, TypedCharacterIsTheCodeAKeyTypes) {
  const TypedKey keys[] = {
      {Qt::Key_A, Qt::ControlModifier, "", 1},
      {Qt::Key_C, Qt::ControlModifier, "\x03", 3},
      {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, "", 6},
      {Qt::Key_N, Qt::ControlModifier, "", 14},
      {Qt::Key_X, Qt::NoModifier, "x", 'x'},
      {Qt::Key_Return, Qt::NoModifier, "\r", 13},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
      {Qt::Key_Delete, Qt::NoModifier, "\x7f", -1},
      {Qt::Key_Left, Qt::NoModifier, "", -1},
      {Qt::Key_F, Qt::AltModifier, "f", -1},
  };
  for (const TypedKey& k : keys) {
    SCOPED_TRACE(k.character);
    const QKeyEvent event(QEvent::KeyPress, k.key, k.modifiers, QString::fromLatin1(k.text));
    EXPECT_EQ(TMemo::TypedCharacter(event), k.character);
  }
}

}  // namespace
}  // namespace vantrel::ui
