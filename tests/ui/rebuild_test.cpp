// What a rebuild does to the window, through the watcher and real file operations as a compiler
// performs them: the window never opens a box by itself, waits while the build is unfinished, and
// says "reloaded" only once a reload has completed. Every wait is on a condition.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLayout>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "ui/elided_label.h"
#include "ui/main_window.h"
#include "ui/status_line.h"
#include "ui/wait_cursor.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExampleCopy;
using testing::Idle;
using testing::MainWindowTest;
using testing::RowOf;
using testing::WaitUntil;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

const QString kWaiting = QStringLiteral("waiting for the build to finish");
const QString kReloaded = QStringLiteral("reloaded after rebuild at ");

// The listing without the unit routine Stop, as a build after deleting it would leave.
std::string WithoutStop(std::string listing) {
  const std::string row = "    Motor_Stop\r\n";
  const std::size_t at = listing.find("]" + row);
  EXPECT_NE(at, std::string::npos);
  listing.replace(at + 1, row.size(), "    Other_Stop\r\n");
  return listing;
}

class RebuildTest : public MainWindowTest {
 protected:
  void SetUp() override {
    Start(example.CommandLine());
    ASSERT_GE(RowOf(*controls.ListBox1, "Stop"), 0);
    ClickRoutine("Ramp");
    routines = controls.ListBox1->Entries();
    lists = RoutineLists();
  }

  bool Says(const QString& text) const {
    return form->Status().Text().contains(text) && Idle(*form);
  }

  // Everything the last good reload showed is still there.
  void ExpectUnchanged() {
    EXPECT_EQ(controls.ListBox1->Entries(), routines);
    EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
    EXPECT_EQ(RoutineLists(), lists);
  }

  ExampleCopy example;
  std::string listing = example.Path("Blinker.lst");
  std::string whole = ReadAll(listing);
  std::vector<std::string> routines;
  std::vector<std::vector<std::string>> lists;
};

TEST_F(RebuildTest, ADeletedListingIsWaitedForAndTheNewOneReloaded) {
  fs::remove(listing);
  ASSERT_TRUE(WaitUntil([&] { return Says(kWaiting); }));
  EXPECT_TRUE(form->Status().Text().startsWith(QStringLiteral("stale: ")));
  EXPECT_FALSE(form->Status().Text().contains(kReloaded));
  ExpectUnchanged();
  EXPECT_FALSE(IsWaitCursorShown());

  WriteAll(listing, WithoutStop(whole));
  ASSERT_TRUE(WaitUntil([&] { return Says(kReloaded); }));
  EXPECT_EQ(RowOf(*controls.ListBox1, "Stop"), -1);
  EXPECT_EQ(form->State().SelectedRoutine, "Ramp");
  EXPECT_FALSE(form->Status().Text().startsWith(QStringLiteral("stale: ")));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RebuildTest, AListingCutShortIsWaitedForUntilItIsComplete) {
  const std::string changed = WithoutStop(whole);
  // Written up to its variables section, then completed in a second write.
  WriteAll(listing, changed.substr(0, changed.find("//** Variables locations **")));
  ASSERT_TRUE(WaitUntil([&] { return Says(kWaiting); }));
  ExpectUnchanged();

  WriteAll(listing, changed);
  ASSERT_TRUE(WaitUntil([&] { return Says(kReloaded); }));
  EXPECT_EQ(RowOf(*controls.ListBox1, "Stop"), -1);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RebuildTest, AListingWrittenAsideAndRenamedOverTheOldOneIsReloaded) {
  WriteAll(listing + ".new", WithoutStop(whole));
  fs::rename(listing + ".new", listing);
  ASSERT_TRUE(WaitUntil([&] { return Says(kReloaded); }));
  EXPECT_EQ(RowOf(*controls.ListBox1, "Stop"), -1);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RebuildTest, AnotherDeviceInTheProjectFileReadsItsHideListAgain) {
  EXPECT_EQ(form->Model().HideList.Lines(),
            (std::vector<std::string>{"__Lib_System_Temp", "FSR_Save"}));
  std::string project = ReadAll(example.Path("Blinker.ppj"));
  const std::string device = "Name=P18F45K22";
  project.replace(project.find(device), device.size(), "Name=P16F887");
  WriteAll(example.Path("Blinker.ppj"), project);
  ASSERT_TRUE(WaitUntil([&] { return Says(kReloaded); }));
  EXPECT_EQ(form->Model().HideList.Lines(), (std::vector<std::string>{"STATUS_Save"}));
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(RebuildTest, TheButtonsReloadOfAListingCutShortShowsItsMessages) {
  WriteAll(listing, whole.substr(0, whole.find("//** Routines locations **")));
  // The watcher's reload comes first and waits; the user's reads what is there.
  ASSERT_TRUE(WaitUntil([&] { return Says(kWaiting); }));
  QTest::mouseClick(controls.Button4, Qt::LeftButton);
  WaitIdle();
  // The user's reload reads what is there and says that it is cut short.
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_TRUE(dialogs.shown[0].starts_with("error: the listing ends at line "))
      << dialogs.shown[0];
  EXPECT_NE(dialogs.shown[0].find("it looks cut short (is the build still writing it?)"),
            std::string::npos);
  EXPECT_EQ(controls.ListBox1->Count(), 0);
}

// --- The status line ------------------------------------------------------------------------

TEST(StatusLineText, ElidesInTheMiddleAndGivesEveryFactInItsTooltip) {
  StatusLine line;
  line.resize(StatusLine::kGeometry.size());
  line.show();
  line.layout()->activate();
  const QString first = QStringLiteral("RAM 412 B (380 distinct)");
  const QString last = QStringLiteral("reloaded after rebuild at 12:34:56");
  QStringList facts{first};
  for (int i = 0; i < 12; ++i) facts << QStringLiteral("stack interrupt%1 5 + 1").arg(i);
  line.SetSummary(facts.join(QString::fromUtf8(StatusLine::kSeparator)), false);
  line.SetNote(last);
  facts << last;

  const QString whole = facts.join(QString::fromUtf8(StatusLine::kSeparator));
  EXPECT_EQ(line.Text(), whole);
  const auto* shown = line.findChild<ElidedLabel*>(QStringLiteral("StatusText"));
  ASSERT_NE(shown, nullptr);
  const QString visible = shown->ShownText();
  EXPECT_LT(visible.size(), whole.size());
  EXPECT_TRUE(visible.contains(QChar(0x2026))) << visible.toStdString();
  // Both ends stay: the first fact's start and the note's end.
  EXPECT_TRUE(visible.startsWith(first.left(6))) << visible.toStdString();
  EXPECT_TRUE(visible.endsWith(last.right(6))) << visible.toStdString();
  EXPECT_LE(shown->fontMetrics().horizontalAdvance(visible), shown->contentsRect().width());
  EXPECT_TRUE(line.toolTip().startsWith(facts.join(QLatin1Char('\n')) + QStringLiteral("\n\n")))
      << line.toolTip().toStdString();

  // Short enough: shown whole.
  line.SetSummary(first, false);
  EXPECT_EQ(shown->ShownText(), first);
}

}  // namespace
}  // namespace vantrel::ui
