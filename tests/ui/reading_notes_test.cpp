// The window says on its status line how the files were read where that loses figures: a NUL
// byte that ended a file's text, a folder in a file's place. The figures of what was read stay
// on the line beside it, and no box opens for it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "main_window_fixture.h"
#include "support/text_file.h"
#include "ui/status_line.h"

namespace vantrel::ui::testing {
namespace {

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A NUL put before the first occurrence of before in the file; what the window is to say.
std::string PutNul(const std::string& path, const std::string& before) {
  std::string text = FileText(path);
  const std::size_t at = text.find(before);
  if (at == std::string::npos) throw std::runtime_error("the example changed: " + before);
  const auto line = static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + at, '\n'));
  const std::string said = NulStopText(path, NulStop{line + 1, text.size() - at});
  text.insert(at, 1, '\0');
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  return said;
}

struct NoteCase {
  const char* name;
  const char* file;
  const char* before;  // the NUL goes before it; null: the file becomes a folder
};

const NoteCase kNoteCases[] = {
    {"NulInTheListingsVariables", "Blinker.lst", "0x001A      [1]    Motor_MotorSpeed"},
    {"NulInTheCallerTable", "Blinker.ppj_callertable.txt", "Interrupt"},
    {"NulInTheUnit", "Motor.mpas", "procedure Stop"},
    {"NulInTheProjectFile", "Blinker.ppj", "[FILES]"},
    {"CallerTableIsAFolder", "Blinker.ppj_callertable.txt", nullptr},
};

class ReadingNotes : public MainWindowTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(ReadingNotes, AreSaidOnTheStatusLineBesideTheFiguresWithoutABox) {
  const NoteCase& c = GetParam();
  ExampleCopy copy;
  const std::string path = copy.Path(c.file);
  std::string said;
  if (c.before != nullptr) {
    said = PutNul(path, c.before);
  } else {
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    said = "\"" + path + "\" is a folder, not a file: it is not read";
  }
  Start(copy.CommandLine());
  WaitIdle();
  const StatusLine& status = form->Status();
  const std::string text = status.Text().toStdString();
  EXPECT_NE(text.find(said), std::string::npos) << text;
  EXPECT_TRUE(status.Warning());
  // The figures of what was read are still there, after the note.
  EXPECT_NE(text.find("data RAM"), std::string::npos) << text;
  EXPECT_TRUE(dialogs.errors.empty());
  EXPECT_TRUE(status.Facts().contains(QString::fromStdString(said)));
}

INSTANTIATE_TEST_SUITE_P(Window, ReadingNotes, ::testing::ValuesIn(kNoteCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The files as they are give no note: the line holds the figures alone.
TEST_F(MainWindowTest, TheExampleAsItIsGivesNoReadingNote) {
  StartExample();
  WaitIdle();
  EXPECT_EQ(form->Status().Text().toStdString().find("NUL"), std::string::npos);
  EXPECT_EQ(form->Status().Text().toStdString().find("not read"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::ui::testing
