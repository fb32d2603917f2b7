// Damaged or hostile files behind the main window: each failure reaches the error box with its
// message, and once the files are sound again Reload and the lists work as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "ui/wait_cursor.h"

namespace vantrel::ui {
namespace {

namespace fs = std::filesystem;
using testing::ExampleCopy;
using testing::MainWindowTest;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Replaces the first occurrence of what in the file; the test fails when it is missing.
void ReplaceInFile(const std::string& path, const std::string& what, const std::string& with) {
  std::string text = ReadAll(path);
  const std::size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what;
  text.replace(at, what.size(), with);
  WriteAll(path, text);
}

struct HostileCase {
  const char* name;
  const char* file;  // the example file that is damaged, then restored
  std::function<void(const ExampleCopy&)> damage;
  const char* clickRoutine;  // nullptr: the start-up reload fails
  std::function<std::string(const ExampleCopy&)> expectedError;
};

std::string Fixed(const char* text) { return text; }

const HostileCase kCases[] = {
    {"BracketBeyondPosition255", "Blinker.lst",
     [](const ExampleCopy& f) {
       ReplaceInFile(f.Path("Blinker.lst"), "0x0000      [12]    Utils_Clamp",
                     "0x0000" + std::string(250, ' ') + "[12]    Utils_Clamp");
     },
     nullptr,
     [](const ExampleCopy&) { return Fixed("Range check error.\nBlinker.lst, line 109"); }},
    {"JunkVariableAddress", "Blinker.lst",
     [](const ExampleCopy& f) {
       ReplaceInFile(f.Path("Blinker.lst"), "0x0000      [1]    R0", "0xZZ      [1]    R0");
     },
     nullptr,
     [](const ExampleCopy&) {
       // The location follows on a line of its own.
       return Fixed("'0xZZ' is not a valid integer value.\nBlinker.lst, line 125");
     }},
    {"UnitIsAFolder", "Motor.mpas",
     [](const ExampleCopy& f) {
       fs::remove(f.Path("Motor.mpas"));
       fs::create_directory(f.Path("Motor.mpas"));
     },
     nullptr,
     [](const ExampleCopy& f) {
       return "Cannot open file \"" + f.Path("Motor.mpas") + "\". Is a directory.";
     }},
    {"BinaryGarbageUnit", "Motor.mpas",
     [](const ExampleCopy& f) {
       std::string garbage;
       for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919 + 13) % 255 + 1);
       WriteAll(f.Path("Motor.mpas"), garbage);
     },
     nullptr, nullptr},
    {"TwoHundredFiftySixNestedBegins", "Motor.mpas",
     [](const ExampleCopy& f) {
       std::ostringstream body;
       for (int i = 0; i < 256; ++i) body << "begin\n";
       for (int i = 0; i < 256; ++i) body << "end;\n";
       ReplaceInFile(f.Path("Motor.mpas"), "procedure Stop;\nbegin\n",
                     "procedure Stop;\n" + body.str() + "begin\n");
     },
     "Stop", [](const ExampleCopy&) { return Fixed("Integer overflow."); }},
};

class HostileInputs : public MainWindowTest, public ::testing::WithParamInterface<HostileCase> {
 protected:
  void ExpectIdle() {
    EXPECT_FALSE(IsWaitCursorShown());
    EXPECT_TRUE(controls.Button4->isEnabled());
    EXPECT_FALSE(form->Busy());
  }

  ExampleCopy example;
};

TEST_P(HostileInputs, AreReportedAndTheWindowWorksOnceTheFilesAreSound) {
  const HostileCase& c = GetParam();
  // What the sound example shows, for the comparison after the repair.
  Start(example.CommandLine());
  ASSERT_TRUE(dialogs.errors.empty());
  const std::vector<std::string> routines = controls.ListBox1->Entries();
  ClickRoutine("Ramp");
  const std::vector<std::string> rampParameters = controls.ListBox2->Entries();
  ASSERT_FALSE(rampParameters.empty());

  c.damage(example);
  QTest::mouseClick(controls.Button4, Qt::LeftButton);
  WaitIdle();
  if (c.clickRoutine != nullptr) {
    ASSERT_TRUE(dialogs.errors.empty()) << dialogs.errors.front();
    ClickRoutine(c.clickRoutine);
  }
  if (c.expectedError) {
    ASSERT_FALSE(dialogs.errors.empty());
    EXPECT_EQ(dialogs.errors.back(), c.expectedError(example));
  } else {
    // Garbage may give an analysis failure or none; either way it is no crash and no hang.
    for (const std::string& error : dialogs.errors) {
      EXPECT_TRUE(error == "Range check error." || error == "Integer overflow.") << error;
    }
  }
  ExpectIdle();

  example.Restore(c.file);
  const std::size_t errorsBefore = dialogs.errors.size();
  QTest::mouseClick(controls.Button4, Qt::LeftButton);
  WaitIdle();
  EXPECT_EQ(dialogs.errors.size(), errorsBefore);
  EXPECT_EQ(controls.ListBox1->Entries(), routines);
  ClickRoutine("Ramp");
  EXPECT_EQ(controls.ListBox2->Entries(), rampParameters);
  EXPECT_EQ(dialogs.errors.size(), errorsBefore);
  ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Ui, HostileInputs, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vantrel::ui
