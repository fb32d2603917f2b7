#pragma once
// The main window's test fixture: the window on a command line, with a recording stand-in for
// its boxes, and a copy of the example for the cases that change files.

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/analysis_model.h"
#include "source/routine_analysis.h"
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

// The window's controls, found by their design names as a user's tools would find them.
struct Controls {
  QPushButton* Button4 = nullptr;
  TListBox* ListBox1 = nullptr;
  TListBox* ListBox2 = nullptr;
  TListBox* ListBox3 = nullptr;
  TListBox* ListBox4 = nullptr;
  TListBox* ListBox5 = nullptr;
  TListBox* ListBox6 = nullptr;
  TListBox* ListBox7 = nullptr;
  QPushButton* ToClipBoardButton1 = nullptr;
  QPushButton* ToClipBoardButton2 = nullptr;
  QPushButton* ToClipBoardButton3 = nullptr;
  QPushButton* ToClipBoardButton4 = nullptr;
  QPushButton* ToClipBoardButton5 = nullptr;
  QPushButton* ToClipBoardButton6 = nullptr;
  QPushButton* ToClipBoardButton7 = nullptr;
  QTimer* Timer1 = nullptr;

  static Controls Of(const TForm1& form) {
    const auto find = [&form]<class Control>(Control*& control, const char* name) {
      control = form.findChild<Control*>(QString::fromLatin1(name));
      EXPECT_NE(control, nullptr) << name;
    };
    Controls c;
    find(c.Button4, "Button4");
    TListBox** lists[] = {&c.ListBox1, &c.ListBox2, &c.ListBox3, &c.ListBox4,
                          &c.ListBox5, &c.ListBox6, &c.ListBox7};
    QPushButton** buttons[] = {&c.ToClipBoardButton1, &c.ToClipBoardButton2, &c.ToClipBoardButton3,
                               &c.ToClipBoardButton4, &c.ToClipBoardButton5, &c.ToClipBoardButton6,
                               &c.ToClipBoardButton7};
    for (int i = 0; i < 7; ++i) {
      find(*lists[i], ("ListBox" + std::to_string(i + 1)).c_str());
      find(*buttons[i], ("ToClipBoardButton" + std::to_string(i + 1)).c_str());
    }
    find(c.Timer1, "Timer1");
    return c;
  }
};

// No reload and no search runs: the window has drawn all it was asked to.
inline bool Idle(const TForm1& form) { return !form.Reloading() && !form.Busy(); }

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
    controls = Controls::Of(*form);
  }

  // Shows the window and waits until the start-up timer has run its reload.
  void Start(const std::string& commandLine) {
    Create(commandLine);
    form->show();
    ASSERT_TRUE(WaitUntil([&] { return !controls.Timer1->isActive() && !IsWaitCursorShown(); }));
  }

  void StartExample() {
    Start(CommandLine(kExampleDir + "/Blinker.ppj", kExampleDir + "/Motor.mpas"));
    ASSERT_GT(controls.ListBox1->Count(), 0);
  }

  void ClickRoutine(const std::string& name) {
    const int row = RowOf(*controls.ListBox1, name);
    ASSERT_GE(row, 0) << name;
    ClickEntry(*controls.ListBox1, row);
  }

  std::vector<std::string> SearchResult(const std::string& global) {
    const AnalysisModel& build = form->Model();
    StringList found;
    RoutineResults results;
    FindRoutinesUsingGlobal(build.Listing, build.Unit, global, found, results);
    return found.Lines();
  }

  // Waits until no reload and no search runs: what the user sees once the wait cursor is gone.
  void WaitIdle() {
    ASSERT_TRUE(WaitUntil([&] { return Idle(*form); }));
  }

  // The per-routine lists in list box order: 2, 3, 7, 4, 5.
  std::vector<std::vector<std::string>> RoutineLists() const {
    return {controls.ListBox2->Entries(), controls.ListBox3->Entries(),
            controls.ListBox7->Entries(), controls.ListBox4->Entries(),
            controls.ListBox5->Entries()};
  }

  RecordingDialogs dialogs;
  TContentForm viewer{dialogs};
  std::unique_ptr<TForm1> form;
  Controls controls;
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
  // A size of the variables section made unreadable, so that a reload fails in the listing
  // analysis with "'zz' is not a valid integer value".
  void DamageListing() const {
    std::ifstream in(Path("Blinker.lst"), std::ios::binary);
    std::string listing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t size = listing.find("[2]    Utils_TickCount");
    if (size == std::string::npos) throw std::runtime_error("the example listing changed");
    listing.replace(size, 3, "[zz]");
    std::ofstream(Path("Blinker.lst"), std::ios::binary | std::ios::trunc) << listing;
  }

 private:
  QTemporaryDir folder_;
};

}  // namespace vantrel::ui::testing
