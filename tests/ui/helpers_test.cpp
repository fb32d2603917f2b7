// The small pieces under the windows: text positions, anchors, the wait cursor and the handler
// guard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "support/errors.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/memo_text.h"
#include "ui/ui_text.h"
#include "ui/wait_cursor.h"
#include "ui/widgets.h"
#include "ui_test_support.h"

namespace vantrel::ui {
namespace {

// Checks small helpers against fixed expectations: text positions, anchored rectangles, windows
// moved into a screen area, the wait cursor, the handler guard and text conversion. Most tests
// walk an array of cases whose struct pairs an input with its expected result, and the larger
// tables name the current case with SCOPED_TRACE so that a failure tells which row broke. The wait
// cursor is state of the whole application, so its test ends with the cursor restored.
struct PositionCase {
  const char* plainUtf8;
  // Counts UTF-8 bytes with every line break taken as two, although plainUtf8 holds a lone \n. In
  // "ab\ncd" the c is therefore at offset 4.
  std::size_t offset;
  // Counts UTF-16 units with a line break as one, so the same c is at position 3.
  int qtPosition;
};

TEST(MemoTextTest, MapsSearchOffsetsOntoCursorPositions) {
  const PositionCase cases[] = {
      {"abc", 0, 0},
      {"abc", 3, 3},
      {"ab\ncd", 4, 3},     // after CR LF
      {"ab\ncd", 3, 2},     // inside the line break: its start
      {"ab\n\ncd", 6, 4},   // two breaks, four bytes
      {"\xC3\xA9x", 2, 1},  // a two-byte character
      {"\xC3\xA9x", 1, 0},  // inside it: its start
      {"\xE2\x82\xAC"
       "x",
       3, 1},                       // three bytes, one unit
      {"\xF0\x9F\x98\x80x", 4, 2},  // four bytes, a surrogate pair
      {"abc", 99, 3},               // beyond the end: the end
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(c.plainUtf8);
    const MemoText text(QString::fromUtf8(c.plainUtf8));
    EXPECT_EQ(text.QtPosition(c.offset), c.qtPosition);
  }
}

TEST(MemoTextTest, BytesJoinLinesWithCrLfAndOffsetsGoBack) {
  const MemoText text(QString::fromUtf8("\xC3\xA9\n\xF0\x9F\x98\x80z"));
  EXPECT_EQ(text.Bytes(), "\xC3\xA9\r\n\xF0\x9F\x98\x80z");
  // These are the character boundaries: two bytes, CR LF, four bytes, then z. Only boundaries
  // survive the round trip; offset 3 lies inside the line break, maps to its start and would come
  // back as 2.
  for (std::size_t offset : {0u, 2u, 4u, 8u, 9u}) {
    EXPECT_EQ(text.Offset(text.QtPosition(offset)), offset);
  }
}

struct AnchorCase {
  unsigned anchors;
  QRect expected;
};

TEST(AnchorLayoutTest, EdgesFollowTheirAnchors) {
  const QRect design(10, 20, 100, 50);
  const AnchorCase cases[] = {
      {kAnchorLeft | kAnchorTop, QRect(10, 20, 100, 50)},
      {kAnchorRight | kAnchorBottom, QRect(40, 30, 100, 50)},
      {kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom, QRect(10, 20, 130, 60)},
      {kAnchorLeft | kAnchorBottom, QRect(10, 30, 100, 50)},
  };
  for (const AnchorCase& c : cases) {
    SCOPED_TRACE(c.anchors);
    // The client grows by 30 and 10. Right and bottom anchors shift the control by that much, to
    // 40 and 30, while opposite anchors stretch it to 130 by 60.
    EXPECT_EQ(AnchorLayout::Arrange(design, c.anchors, QSize(200, 100), QSize(230, 110)),
              c.expected);
  }
  // Shrunk below the design, a stretched control keeps no negative size.
  EXPECT_EQ(
      AnchorLayout::Arrange(design, kAnchorLeft | kAnchorRight, QSize(200, 100), QSize(50, 100))
          .width(),
      0);
}

TEST(AnchorLayoutTest, SmallestClientKeepsOppositeEdgeControlsApartInTheirRowOrColumn) {
  QWidget client;
  // Declared after client, these widgets are destroyed first and leave its child list before
  // client would delete its children.
  QWidget stretched(&client), leftBottom(&client), rightBottom(&client), leftTop(&client);
  AnchorLayout anchors(QSize(200, 100));
  // With a minimum of 190 by 90 this control decides: it spans the whole width, giving 190, and
  // has 40 pixels below it, giving 90 + 40 = 130.
  anchors.Place(&stretched, QRect(0, 0, 200, 60),
                kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
  anchors.Place(&leftBottom, QRect(10, 70, 50, 20), kAnchorLeft | kAnchorBottom);
  anchors.Place(&rightBottom, QRect(120, 70, 50, 20), kAnchorRight | kAnchorBottom);
  // Ends 10 pixels left of rightBottom, but above its row: they never meet.
  anchors.Place(&leftTop, QRect(10, 5, 100, 40), kAnchorLeft | kAnchorTop);
  // Width: rightBottom may come 60 - 8 pixels nearer leftBottom. Height: leftBottom may come
  // 25 - 8 pixels nearer leftTop, which lies in its column.
  EXPECT_EQ(anchors.SmallestClient(8, QSize(30, 20)), QSize(148, 83));
  // A stretched control that needs more room than that decides.
  EXPECT_EQ(anchors.SmallestClient(8, QSize(190, 90)), QSize(190, 130));
}

struct PlaceCase {
  const char* screen;
  QRect available;
  QPoint placed;
};

TEST(PlaceWithinTest, MovesAWindowUpAndLeftJustEnoughToLieWithinTheArea) {
  // The right and bottom limits follow from the size: on 1280x1024 the top becomes 1024 - 456 =
  // 568, and on a 720 wide screen the left becomes 720 - 500 = 220.
  const QRect viewer(345, 660, 500, 456);
  const PlaceCase cases[] = {
      {"1280x1024", QRect(0, 0, 1280, 1024), QPoint(345, 568)},
      {"1280x1024, bottom panel", QRect(0, 0, 1280, 984), QPoint(345, 528)},
      {"1920x1080, bottom panel", QRect(0, 0, 1920, 1040), QPoint(345, 584)},
      {"2560x1440", QRect(0, 0, 2560, 1440), QPoint(345, 660)},
      {"720x1280 upright", QRect(0, 0, 720, 1280), QPoint(220, 660)},
      {"left panel wider than the design's left", QRect(400, 0, 1520, 1080), QPoint(400, 624)},
      {"smaller than the window", QRect(0, 30, 480, 400), QPoint(0, 30)},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.screen);
    const QRect placed = PlaceWithin(viewer, c.available);
    // The size must stay as it was, even where the window is larger than the area; there the
    // area's top left corner wins.
    EXPECT_EQ(placed, QRect(c.placed, viewer.size()));
    // A 480 by 400 area cannot contain the window, so containment is asked only where it fits.
    if (c.available.width() >= viewer.width() && c.available.height() >= viewer.height()) {
      EXPECT_TRUE(c.available.contains(placed));
    }
  }
}

TEST(WaitCursorTest, IsOneStateNotAStack) {
  ShowWaitCursor();
  // Qt stacks override cursors, so a second push here would survive the single RestoreCursor
  // below.
  ShowWaitCursor();
  EXPECT_TRUE(IsWaitCursorShown());
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  RestoreCursor();
  EXPECT_FALSE(IsWaitCursorShown());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // A restore with nothing shown must change nothing.
  RestoreCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

struct FailureCase {
  std::function<void()> handler;
  // Empty when the handler returns normally, otherwise the one message expected in the error box.
  std::vector<std::string> errors;
};

TEST(RunGuardedTest, AFailureEndsTheHandlerInTheErrorBox) {
  const FailureCase cases[] = {
      {[] {}, {}},
      {[] { throw RangeError(); }, {"Range check error."}},
      {[] { throw VantrelError("File missing."); }, {"File missing."}},
      {[] { throw VantrelError("Bad value ("); }, {"Bad value ("}},
      {[] { throw std::bad_alloc(); }, {"Out of memory."}},
  };
  for (const FailureCase& c : cases) {
    testing::RecordingDialogs dialogs;
    // No exception may leave RunGuarded, std::bad_alloc included, which gets a wording of its own.
    RunGuarded(dialogs, c.handler);
    EXPECT_EQ(dialogs.errors, c.errors);
  }
}

TEST(UiTextTest, BytesShowAsUtf8OrLatin1) {
  EXPECT_EQ(ToDisplay("Motor"), "Motor");
  EXPECT_EQ(ToDisplay("\xC3\xA9"), QString(QChar(0xE9)));
  // A lone E9 byte is not valid UTF-8, so it is read as Latin-1 and gives the same character as
  // the two-byte form above.
  EXPECT_EQ(ToDisplay("\xE9"), QString(QChar(0xE9)));
  EXPECT_EQ(FromUserText(QString(QChar(0xE9))), "\xC3\xA9");
}

}  // namespace
}  // namespace vantrel::ui
