// File names beyond ASCII, end to end: the built report program is started with a project whose
// folder and name hold Latin-1 or non-Latin letters, and from a folder whose name does. (A unit's
// file name is its module's name in the listing, an identifier.) Inside,
// such names are UTF-8 bytes on every platform; on Windows they arrive as UTF-16 from the system
// and would be lost in the ANSI code page.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hardening_support.h"
#include "support/display_text.h"

namespace vantrel::hardening {
namespace {

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path FromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// A project of the given name in a folder of the given name: project, caller table, listing and
// the unit Motor.
struct NamedProject {
  NamedProject(const ScratchFolder& scratch, const std::string& folder, const std::string& name)
      : root(scratch.Root() / FromUtf8(folder)) {
    fs::create_directories(root);
    const auto write = [this](const std::string& file, const std::string& bytes) {
      std::ofstream(root / FromUtf8(file), std::ios::binary) << bytes;
    };
    write(name + ".ppj", "[DEVICE]\r\nName=P18F45K22\r\n");
    write(name + ".ppj_callertable.txt", "main\r\n");
    Listing listing;
    listing.variables.push_back("0x0031      [1]    Motor_Hidden");
    write(name + ".lst", listing.Text());
    write("Motor.mpas", MotorUnit());
    project = Utf8(root / FromUtf8(name + ".ppj"));
    unitFile = Utf8(root / "Motor.mpas");
  }
  fs::path root;
  std::string project;
  std::string unitFile;
};

struct NameCase {
  const char* name;
  const char* folder;   // UTF-8
  const char* project;  // UTF-8
};

const NameCase kNames[] = {
    // "Café Änderung", "Größe" (\x65: an "e" would continue the hex escape).
    {"Latin1", "Caf\xc3\xa9 \xc3\x84nderung", "Gr\xc3\xbc\xc3\x9f\x65"},
    {"Cyrillic", "\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82",
     "\xd0\x9c\xd0\xbe\xd1\x82\xd0\xbe\xd1\x80"},
    {"Cjk", "\xe9\xa1\xb9\xe7\x9b\xae", "\xe9\xa9\xac\xe8\xbe\xbe"},
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, ReachTheReportAsTheyAreInBothArgumentForms) {
  ScratchFolder scratch;
  const NamedProject named(scratch, GetParam().folder, GetParam().project);
  const std::vector<std::vector<std::string>> forms = {
      {ReportProgram(), "--hide-file", "none", named.project, named.unitFile},
      {ReportProgram(), "--hide-file", "none", named.project + "," + named.unitFile},
  };
  for (const auto& args : forms) {
    const auto run = RunChild(args, scratch.Path("out"), scratch.Path("err"));
    ASSERT_TRUE(run.has_value()) << "cannot run " << ReportProgram();
    const std::string out = ReadText(scratch.Root() / "out");
    EXPECT_EQ(run->exitStatus, 0) << ReadText(scratch.Root() / "err");
    EXPECT_NE(out.find("Project file:      " + named.project), std::string::npos) << out;
    EXPECT_NE(out.find("Unit file:         " + named.unitFile), std::string::npos) << out;
    EXPECT_NE(out.find("Unit Routines"), std::string::npos) << out;
    EXPECT_NE(out.find("  Start"), std::string::npos) << out;
  }
}

// The hide file beside the program is found from the program's own path, whatever its folder is
// called.
TEST_P(FileNames, OfTheProgramsFolderStillFindTheHideFileBesideIt) {
  ScratchFolder scratch;
  const NamedProject named(scratch, GetParam().folder, GetParam().project);
  const fs::path programFolder = named.root / FromUtf8(GetParam().folder);
  fs::create_directories(programFolder);
  const fs::path program = programFolder / fs::path(ReportProgram()).filename();
  fs::copy_file(ReportProgram(), program);
  std::ofstream(programFolder / "RamSizes_ToHide.txt", std::ios::binary)
      << "[P18F45K22]\r\nV1=Motor_Hidden\r\n";

  const auto run = RunChild({Utf8(program), "--format", "json", named.project, named.unitFile},
                            scratch.Path("out"), scratch.Path("err"));
  ASSERT_TRUE(run.has_value()) << "cannot run " << Utf8(program);
  EXPECT_EQ(run->exitStatus, 0) << ReadText(scratch.Root() / "err");
  const json document = json::parse(ReadText(scratch.Root() / "out"));
  EXPECT_EQ(document["hideList"], json::array({"Motor_Hidden"}));
  // JSON carries each byte of a path as one character.
  EXPECT_EQ(document["paths"]["projectFile"], Latin1ToUtf8(named.project));
}

INSTANTIATE_TEST_SUITE_P(Hardening, FileNames, ::testing::ValuesIn(kNames),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vantrel::hardening
