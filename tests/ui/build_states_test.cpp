// What the window says of the build it read, beyond the boxes: a unit that cannot be read leaves
// the listing's figures and its failure on the status line; a listing cut short at start-up is
// waited for, as after a rebuild; a unit edited since the build is said first on the status line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "main_window_fixture.h"
#include "ui/overview_window.h"
#include "ui/status_line.h"

namespace vantrel::ui::testing {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The unit a folder or gone: the boxes say why, and once they are closed the status line still
// gives the listing's figures, which were read, with the failure beside them.
struct FailedUnitCase {
  const char* name;
  bool folder;
};

class FailedUnit : public MainWindowTest, public ::testing::WithParamInterface<FailedUnitCase> {};

TEST_P(FailedUnit, LeavesTheListingsFiguresAndItsFailureOnTheStatusLine) {
  ExampleCopy copy;
  std::filesystem::remove(copy.Path("Motor.mpas"));
  if (GetParam().folder) std::filesystem::create_directory(copy.Path("Motor.mpas"));
  Start(copy.CommandLine());
  WaitIdle();
  ASSERT_FALSE(dialogs.errors.empty());
  const QString text = form->Status().Text();
  EXPECT_TRUE(text.contains(QStringLiteral("data RAM"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("reload failed: "))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Motor.mpas"))) << text.toStdString();
  // The overview has the figures too.
  form->OpenOverview(OverviewWindow::kMemoryTab, {});
  EXPECT_TRUE(form->OverviewFigures().Loaded);
}

INSTANTIATE_TEST_SUITE_P(Window, FailedUnit,
                         ::testing::Values(FailedUnitCase{"Missing", false},
                                           FailedUnitCase{"AFolder", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MainWindowTest, AListingCutShortAtStartUpIsSaidAndWaitedFor) {
  ExampleCopy copy;
  const std::string listing = copy.Path("Blinker.lst");
  const std::string whole = ReadAll(listing);
  WriteAll(listing, whole.substr(0, whole.find("//** Variables locations **")));
  Start(copy.CommandLine());
  WaitIdle();
  EXPECT_TRUE(dialogs.shown.empty());
  const QString said = form->Status().Text();
  EXPECT_TRUE(said.contains(QStringLiteral("it looks cut short"))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("waiting for the build to finish")))
      << said.toStdString();

  // The build writes the rest: the watcher reads it, as after any rebuild.
  WriteAll(listing, whole);
  ASSERT_TRUE(WaitUntil([&] {
    return Idle(*form) && form->Status().Text().contains(QStringLiteral("data RAM"));
  }));
  EXPECT_GT(controls.ListBox1->Count(), 0);
}

TEST_F(MainWindowTest, AUnitEditedSinceTheBuildIsSaidFirstOnTheStatusLine) {
  ExampleCopy copy;
  std::string motor = ReadAll(copy.Path("Motor.mpas"));
  const std::size_t at = motor.find("  MotorSpeed := 0;");
  ASSERT_NE(at, std::string::npos);
  motor.replace(at, 18, "  MotorSpeed := 1;");
  WriteAll(copy.Path("Motor.mpas"), motor);
  Start(copy.CommandLine());
  WaitIdle();
  const QString text = form->Status().Text();
  EXPECT_TRUE(text.contains(QStringLiteral(
      "Motor.mpas changed since the build: 1 of 10 compiled lines differ, from line 29")))
      << text.toStdString();
  EXPECT_TRUE(form->Status().Warning());
  EXPECT_TRUE(text.contains(QStringLiteral("data RAM"))) << text.toStdString();
}

}  // namespace
}  // namespace vantrel::ui::testing
