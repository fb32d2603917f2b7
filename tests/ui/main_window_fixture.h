#pragma once
// The main window's test fixture: the window on a command line, with a recording stand-in for
// its boxes, and a copy of the example for the cases that change files.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/analysis_model.h"
#include "source/routine_analysis.h"
#include "support/event_pump.h"
#include "support/string_list.h"
#include "ui/content_screen.h"
#include "ui/main_window.h"
#include "ui/wait_cursor.h"
#include "ui_test_support.h"

namespace vantrel::ui::testing {

inline const std::string kExampleDir = std::string(VANTREL_EXAMPLES_DIR) + "/Blinker";

inline std::string CommandLine(const std::string& project, const std::string& unit) {
  return "\"/opt/vantrel/vantrel\" " + project + "," + unit;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    form.reset();
    RestoreCursor();
  }

  void Create(const std::string& commandLine) {
    form = std::make_unique<TForm1>(dialogs, commandLine);
    form->SetContentForm(&viewer);
    form->SetHideFile(kExampleDir + "/RamSizes_ToHide.txt");
  }

  // Shows the window and waits until the start-up timer has run its reload.
  void Start(const std::string& commandLine) {
    Create(commandLine);
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return !form->Timer1->isActive() && !IsWaitCursorShown(); }));
  }

  void StartExample() {
    Start(CommandLine(kExampleDir + "/Blinker.ppj", kExampleDir + "/Motor.mpas"));
    ASSERT_GT(form->ListBox1->Count(), 0);
  }

  void ClickRoutine(const std::string& name) {
    const int row = RowOf(*form->ListBox1, name);
    ASSERT_GE(row, 0) << name;
    ClickEntry(*form->ListBox1, row);
  }

  std::vector<std::string> SearchResult(const std::string& global) {
    AnalysisModel copy = form->Model();
    StringList found;
    NoEventPump pump;
    FindRoutinesUsingGlobal(copy.Listing, copy.Unit, global, found, copy.Results, pump);
    return found.Lines();
  }

  // The per-routine lists in list box order: 2, 3, 7, 4, 5.
  std::vector<std::vector<std::string>> RoutineLists() const {
    return {form->ListBox2->Entries(), form->ListBox3->Entries(), form->ListBox7->Entries(),
            form->ListBox4->Entries(), form->ListBox5->Entries()};
  }

  RecordingDialogs dialogs;
  TContentForm viewer{dialogs};
  std::unique_ptr<TForm1> form;
};

// A copy of the example in a temporary folder, for the cases that change files.
class ExampleCopy {
 public:
  ExampleCopy() {
    for (const auto& entry : std::filesystem::directory_iterator(kExampleDir)) {
      std::filesystem::copy(entry.path(), Path(entry.path().filename().string()));
    }
  }
  std::string Path(const std::string& name) const {
    return QDir(folder_.path()).filePath(QString::fromStdString(name)).toStdString();
  }
  // Puts the example's own file back in place of whatever now stands there.
  void Restore(const std::string& name) const {
    std::filesystem::remove_all(Path(name));
    std::filesystem::copy(kExampleDir + "/" + name, Path(name));
  }
  std::string CommandLine() const {
    return testing::CommandLine(Path("Blinker.ppj"), Path("Motor.mpas"));
  }

 private:
  QTemporaryDir folder_;
};

}  // namespace vantrel::ui::testing
