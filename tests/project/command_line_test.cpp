/*
 * Pins how a raw command line turns into the project, unit, listing and caller table paths.
 * DerivePaths does the splitting and is run over a table of lines. CommandLineFromArgs is tested
 * by feeding the line it builds from an argument array into DerivePaths, so the two must agree on
 * quoting. TakeWindowOptions is checked the same way: it fills a WindowOptions and returns a
 * remaining line, which has to give the same paths as a line typed without the option.
 */
#include "reading/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace vantrel {
namespace {

struct CommandLineCase {
  // GoogleTest appends this to the test's name, so it must be unique within the table and free of
  // blanks and punctuation.
  const char* name;
  const char* commandLine;
  const char* projectFile;
  const char* unitFile;
  const char* listingFile;
  const char* callerTableFile;
};

class DerivePathsTest : public ::testing::TestWithParam<CommandLineCase> {};

// The listing and caller table paths are never typed by the user; both are built from the project
// path. The listing swaps the extension for .lst, while the caller table keeps it and appends a
// suffix: Blink.ppj gives Blink.lst but Blink.ppj_callertable.txt.
TEST_P(DerivePathsTest, GivesTheFourPaths) {
  const CommandLineCase& c = GetParam();
  const ProjectPaths paths = DerivePaths(c.commandLine);
  EXPECT_EQ(paths.ProjectFile, c.projectFile);
  EXPECT_EQ(paths.UnitFile, c.unitFile);
  EXPECT_EQ(paths.ListingFile, c.listingFile);
  EXPECT_EQ(paths.CallerTableFile, c.callerTableFile);
}

// The executable is dropped first, up to its closing quote or, unquoted, up to the first blank;
// the rest is split at its first comma. So C:\My Tools\Vantrel.exe without quotes loses just
// "C:\My", and "Tools\Vantrel.exe" stays in the project path. With no closing quote nothing is
// dropped but the quote itself. Without a comma both inputs are empty, yet the derived paths still
// carry their suffixes. An extension is looked for after the last folder separator, which may be a
// backslash, a slash or a colon, and only the last one is replaced: C:Blink.x.ppj gives
// C:Blink.x.lst.
const CommandLineCase kCases[] = {
    {"QuotedEverything", R"("C:\Tools\Vantrel.exe" "C:\P\Blink.ppj","C:\P\Unit1.mpas")",
     R"(C:\P\Blink.ppj)", R"(C:\P\Unit1.mpas)", R"(C:\P\Blink.lst)",
     R"(C:\P\Blink.ppj_callertable.txt)"},
    {"Unquoted", "Vantrel.exe Blink.ppj,Unit1.mpas", "Blink.ppj", "Unit1.mpas", "Blink.lst",
     "Blink.ppj_callertable.txt"},
    {"UnquotedExecutableWithSpace", R"(C:\My Tools\Vantrel.exe Blink.ppj,U.mpas)",
     R"(Tools\Vantrel.exe Blink.ppj)", "U.mpas", R"(Tools\Vantrel.exe Blink.lst)",
     R"(Tools\Vantrel.exe Blink.ppj_callertable.txt)"},
    {"OnlyQuotedExecutable", R"("C:\Tools\Vantrel.exe")", "", "", ".lst", "_callertable.txt"},
    {"OnlyExecutable", "Vantrel.exe", "", "", ".lst", "_callertable.txt"},
    {"NoClosingQuote", R"("C:\Tools\Vantrel.exe P.ppj,U.mpas)", R"(C:\Tools\Vantrel.exe P.ppj)",
     "U.mpas", R"(C:\Tools\Vantrel.exe P.lst)", R"(C:\Tools\Vantrel.exe P.ppj_callertable.txt)"},
    {"BlanksAroundItems", "v \t P.ppj \t ,\t U.mpas \t", "P.ppj", "U.mpas", "P.lst",
     "P.ppj_callertable.txt"},
    {"BlanksInsideQuotesStay", "v \" Blink.ppj \",U.mpas", " Blink.ppj ", "U.mpas", " Blink.lst",
     " Blink.ppj _callertable.txt"},
    {"SeveralQuotes", "v \"\"P.ppj\"\",\"U\"x\".mpas\"\"\"", "P.ppj", "U\"x\".mpas", "P.lst",
     "P.ppj_callertable.txt"},
    {"CommaInProjectSplitsThere", "v C:\\a,b\\P.ppj,U.mpas", "C:\\a", "b\\P.ppj,U.mpas",
     "C:\\a.lst", "C:\\a_callertable.txt"},
    {"CommaInUnitStays", "v P.ppj,C:\\x,y\\U.mpas", "P.ppj", "C:\\x,y\\U.mpas", "P.lst",
     "P.ppj_callertable.txt"},
    {"NoExtension", R"(v C:\P\Blink,U.mpas)", R"(C:\P\Blink)", "U.mpas", R"(C:\P\Blink.lst)",
     R"(C:\P\Blink_callertable.txt)"},
    {"DotInFolderIsNoExtension", R"(v C:\P.1\Blink,U.mpas)", R"(C:\P.1\Blink)", "U.mpas",
     R"(C:\P.1\Blink.lst)", R"(C:\P.1\Blink_callertable.txt)"},
    {"SlashSeparatesFolders", "v /home/p.1/Blink,U.mpas", "/home/p.1/Blink", "U.mpas",
     "/home/p.1/Blink.lst", "/home/p.1/Blink_callertable.txt"},
    {"ColonEndsTheFolder", "v C:Blink.x.ppj,U", "C:Blink.x.ppj", "U", "C:Blink.x.lst",
     "C:Blink.x.ppj_callertable.txt"},
    {"NoComma", "v P.ppj", "", "", ".lst", "_callertable.txt"},
    {"Empty", "", "", "", ".lst", "_callertable.txt"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, DerivePathsTest, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The executable is quoted because its own path may hold a blank, which DerivePaths would
// otherwise take for its end. The remaining arguments are joined as they came, without added
// quotes, so that the comma between project and unit still splits them.
TEST(CommandLineFromArgs, QuotesTheExecutableAndJoinsTheRest) {
  const char* oneArgument[] = {"/usr/bin/vantrel", "Blink.ppj,Unit1.mpas"};
  EXPECT_EQ(CommandLineFromArgs(2, oneArgument), "\"/usr/bin/vantrel\" Blink.ppj,Unit1.mpas");
  const ProjectPaths paths = DerivePaths(CommandLineFromArgs(2, oneArgument));
  EXPECT_EQ(paths.ProjectFile, "Blink.ppj");
  EXPECT_EQ(paths.UnitFile, "Unit1.mpas");

  // The IDE's quoted form arrives with its quotes and comma in one argument.
  const char* quoted[] = {"vantrel", R"("C:\P\Blink.ppj","C:\P\Unit1.mpas")"};
  const ProjectPaths quotedPaths = DerivePaths(CommandLineFromArgs(2, quoted));
  EXPECT_EQ(quotedPaths.ProjectFile, R"(C:\P\Blink.ppj)");
  EXPECT_EQ(quotedPaths.UnitFile, R"(C:\P\Unit1.mpas)");

  // A path with a blank split by the shell is joined again by a single blank.
  const char* spaced[] = {"/opt/my tools/vantrel", "/p/My", "Project.ppj,/p/U.mpas"};
  const ProjectPaths spacedPaths = DerivePaths(CommandLineFromArgs(3, spaced));
  EXPECT_EQ(spacedPaths.ProjectFile, "/p/My Project.ppj");
  EXPECT_EQ(spacedPaths.UnitFile, "/p/U.mpas");

  // With no arguments after the executable the line still parses, and the listing path shrinks to
  // the bare extension.
  const char* none[] = {"vantrel"};
  EXPECT_EQ(DerivePaths(CommandLineFromArgs(1, none)).ListingFile, ".lst");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

struct WindowOptionCase {
  const char* name;
  const char* commandLine;
  const char* withoutOptions;  // the line whose paths must come out the same
  bool watch;
};

class WindowOptionsTest : public ::testing::TestWithParam<WindowOptionCase> {};

// The paths are compared rather than the remaining text, so TakeWindowOptions is free to leave
// different blanks behind, as in the case with two blanks before the option.
TEST_P(WindowOptionsTest, TakesTheOptionAndLeavesThePathsAsWithoutIt) {
  const WindowOptionCase& c = GetParam();
  WindowOptions options;
  const std::string rest = TakeWindowOptions(c.commandLine, options);
  EXPECT_EQ(options.WatchForRebuilds, c.watch);
  EXPECT_EQ(DerivePaths(rest), DerivePaths(c.withoutOptions));
}

const WindowOptionCase kOptionCases[] = {
    {"None", R"("C:\V.exe" "C:\P\B.ppj","C:\P\U.mpas")", R"("C:\V.exe" "C:\P\B.ppj","C:\P\U.mpas")",
     true},
    {"AfterQuotedExecutable", R"("C:\V.exe" --no-watch "C:\P\B.ppj","C:\P\U.mpas")",
     R"("C:\V.exe" "C:\P\B.ppj","C:\P\U.mpas")", false},
    {"AfterUnquotedExecutable", "V.exe --no-watch B.ppj,U.mpas", "V.exe B.ppj,U.mpas", false},
    {"Twice", "\"V.exe\"  --no-watch --no-watch B.ppj,U.mpas", "\"V.exe\" B.ppj,U.mpas", false},
    {"Alone", "\"V.exe\" --no-watch", "\"V.exe\"", false},
    // A path that merely starts like the option is a path.
    {"PrefixOfAPath", "\"V.exe\" --no-watching.ppj,U.mpas", "\"V.exe\" --no-watching.ppj,U.mpas",
     true},
    // After the paths the words belong to the unit's path, as they always did.
    {"AfterThePaths", "\"V.exe\" B.ppj,U.mpas --no-watch", "\"V.exe\" B.ppj,U.mpas --no-watch",
     true},
    {"OtherCase", "\"V.exe\" --NO-WATCH B.ppj,U.mpas", "\"V.exe\" --NO-WATCH B.ppj,U.mpas", true},
};

INSTANTIATE_TEST_SUITE_P(Lines, WindowOptionsTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace vantrel
