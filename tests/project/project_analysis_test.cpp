// The whole project: which units, found how, each analysed against the one listing, and the
// cross-references across them.

#include "analysis/project_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "listing/analyse_listing.h"
#include "model/analysis_model.h"
#include "project_fixture.h"
#include "reading/command_line.h"
#include "reading/project_units.h"
#include "reading/read_build.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using testing::TempProject;

// The fixture's root holds app, core and user. The project files lie in app, so entries for the
// other units climb out with "..\", and a unit in core or user is out of reach until something
// points to its folder.
const fs::path kBoot = fs::path(VANTREL_FIXTURES_DIR) / "project" / "Boot";
const fs::path kBlinker = fs::path(VANTREL_EXAMPLES_DIR) / "Blinker";

// Works on the text of the path alone and never asks the disk, so it also gives the expected path
// of files that do not exist. For example, kBoot/app/../core/X.mpas and kBoot/core/X.mpas come out
// the same, while a symbolic link stays as written.
std::string Normal(const fs::path& path) { return path.lexically_normal().string(); }

// The listing of a project, read and analysed as the reload does.
AnalysisModel LoadListing(const fs::path& projectFile) {
  AnalysisModel model;
  // The three paths have to be set before ReadListingPart, which gets nothing but the model. The
  // caller table's name is the whole project path with a suffix, extension included: Boot.ppj
  // gives Boot.ppj_callertable.txt.
  model.Paths.ProjectFile = projectFile.string();
  model.Paths.ListingFile = ListingFileOf(model.Paths.ProjectFile);
  model.Paths.CallerTableFile = model.Paths.ProjectFile + "_callertable.txt";
  ReadListingPart(model);
  return model;
}

// Runs the whole chain for one project file: listing, units, analysis. The stop token in the
// options reaches AnalyseProject but not FindProjectUnits, so a cancelled run still has its full
// list of units. No search paths are passed either.
ProjectAnalysis Analyse(const fs::path& projectFile, ProjectAnalysisOptions options = {}) {
  // This model dies when the function returns while the tests go on querying the result, so a
  // ProjectAnalysis must not keep references into the listing's tables.
  const AnalysisModel model = LoadListing(projectFile);
  return AnalyseProject(
      model.Listing, model.ListingLines,
      FindProjectUnits(projectFile.string(), ReadFilesSection(projectFile.string()),
                       model.Listing.ModuleList),
      options);
}

// Keeps the order of the references, so the ElementsAre checks built on it test the order of the
// answers as well as their content. A name comes out as unit and routine, such as "Common.Tick".
std::vector<std::string> Qualified(const ProjectAnalysis& project,
                                   const std::vector<RoutineRef>& refs) {
  std::vector<std::string> names;
  for (const RoutineRef& ref : refs) names.push_back(project.QualifiedName(ref));
  return names;
}

// --- [FILES] ------------------------------------------------------------------------------

struct FilesCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must differ from the other cases.
  const char* name;
  std::vector<std::string> entries;
  // Usable and Problem go together: a usable section has an empty problem, and an unusable one has
  // a message and no files at all, not even the entries that could be read.
  bool usable;
  std::vector<std::string> files;
  // Compared as a whole, so rewording a message in the parser means changing it here too.
  std::string problem;
};

class FilesSectionTest : public ::testing::TestWithParam<FilesCase> {};

TEST_P(FilesSectionTest, ReadsCountAndEntries) {
  const FilesCase& c = GetParam();
  // The parser takes the section's lines without the [FILES] heading, so these cases need no file
  // on disk.
  const FilesSection section = ParseFilesSection(StringList(c.entries));
  EXPECT_EQ(section.Usable, c.usable);
  EXPECT_EQ(section.Files, c.files);
  EXPECT_EQ(section.Problem, c.problem);
}

// Count is held against the section's entries before the files are looked up one by one.
// EntryMissing has a Count of 3 and just two File entries, yet it must report the missing File1
// and not a Count that is too large: the other lines count towards that first bound too.
// CountBeyond32Bits uses 2 to the power of 32, the first value that no longer fits in 32 unsigned
// bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilesSectionTest,
    ::testing::Values(
        FilesCase{"InIndexOrder",
                  {"File1=b.mpas", "Count=2", "File0=a.mpas"},
                  true,
                  {"a.mpas", "b.mpas"},
                  ""},
        // Key names ignore case; blanks around the value go; the first of a key counts.
        FilesCase{"KeysIgnoreCase",
                  {"count= 1 ", "FILE0 = ..\\x\\Y.mpas", "File0=second.mpas"},
                  true,
                  {"..\\x\\Y.mpas"},
                  ""},
        FilesCase{"NoSection", {}, false, {}, "the project file has no [FILES] section"},
        FilesCase{"NoCount", {"File0=a.mpas"}, false, {}, "the [FILES] section has no Count"},
        FilesCase{"JunkCount",
                  {"Count=two", "File0=a.mpas"},
                  false,
                  {},
                  "the [FILES] section's Count is not a number"},
        FilesCase{"NegativeCount",
                  {"Count=-1", "File0=a.mpas"},
                  false,
                  {},
                  "the [FILES] section's Count is not a number"},
        FilesCase{"CountBeyond32Bits",
                  {"Count=4294967296"},
                  false,
                  {},
                  "the [FILES] section's Count is not a number"},
        FilesCase{"ZeroCount",
                  {"Count=0", "File0=a.mpas"},
                  false,
                  {},
                  "the [FILES] section's Count is 0"},
        FilesCase{"CountBeyondEntries",
                  {"Count=1000000", "File0=a.mpas"},
                  false,
                  {},
                  "the [FILES] section's Count is more than its entries"},
        FilesCase{"EntryMissing",
                  {"Count=3", "File0=a.mpas", "File2=c.mpas", "Other=1"},
                  false,
                  {},
                  "the [FILES] section has no File1 of its Count 3"},
        FilesCase{"LineWithoutEquals",
                  {"Count=1", "File0"},
                  false,
                  {},
                  "the [FILES] section has no File0 of its Count 1"}),
    [](const auto& param) { return std::string(param.param.name); });

// --- Paths --------------------------------------------------------------------------------

TEST(ProjectPathTest, BackslashesAndParentFoldersResolveHere) {
  // The fields of a ResolvedPath are the path, whether it exists, and whether its letter case on
  // disk differs from the one written. The ".." has to be folded away too: app joined with
  // "..\core\Common.mpas" gives core/Common.mpas.
  const ResolvedPath r = ResolveProjectPath((kBoot / "app").string(), "..\\core\\Common.mpas");
  EXPECT_EQ(r, (ResolvedPath{Normal(kBoot / "core" / "Common.mpas"), true, false}));
}

TEST(ProjectPathTest, NameInAnotherLetterCaseIsTakenAndSaid) {
#ifdef _WIN32
  GTEST_SKIP() << "the Boot fixture lists a unit in another letter case, which the Windows file "
                  "system opens as written (no note, the name as listed)";
#endif
  // Both the folder and the file are written in another case (USER for user, user_io.MPAS for
  // User_IO.mpas), so the match has to be made for each part of the path. The result carries the
  // spelling on disk.
  const ResolvedPath r = ResolveProjectPath((kBoot / "app").string(), "..\\USER\\user_io.MPAS");
  EXPECT_EQ(r, (ResolvedPath{Normal(kBoot / "user" / "User_IO.mpas"), true, true}));
}

TEST(ProjectPathTest, MissingPathIsGivenAsWritten) {
  // Here the folder is missing as well as the file. The path still comes back joined and
  // normalised, so that a message can name the place that was looked at.
  const ResolvedPath r = ResolveProjectPath((kBoot / "app").string(), "..\\nowhere\\X.mpas");
  EXPECT_EQ(r, (ResolvedPath{Normal(kBoot / "nowhere" / "X.mpas"), false, false}));
}

TEST(ProjectPathTest, EmptyFolderIsTheCurrentOne) {
  // The expected path has no leading "./" and is not made absolute: an empty folder adds nothing
  // to the name.
  const ResolvedPath r = ResolveProjectPath("", "no_such_unit_here.mpas");
  EXPECT_EQ(r, (ResolvedPath{"no_such_unit_here.mpas", false, false}));
}

// --- Which units --------------------------------------------------------------------------

struct ExpectedUnit {
  // The unit as the project names it: a [FILES] entry exactly as written, backslashes included, or
  // the name taken from the module list or a uses clause.
  std::string file;
  std::string path;  // relative to the fixture's root; empty for none
  UnitFoundBy foundBy;
  UnitKind kind;
  bool toAnalyse;
  // A note is information about a unit, such as how it was found, and it can stand beside a
  // successful result. An error says why the unit has no usable source. A unit that is not found
  // through the module list can carry both.
  std::string note;
  std::string error;
};

// Compares the units position by position, so the order of the expected rows matters. It returns
// void because the ASSERT macros need that.
void ExpectUnits(const std::vector<ProjectUnit>& units, const fs::path& root,
                 const std::vector<ExpectedUnit>& expected) {
  // Stops this helper before the loop could index past the shorter list. The failure leaves only
  // the helper: the calling test goes on with its next statement.
  ASSERT_EQ(units.size(), expected.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Adds the unit's name to the failures below, which would otherwise all point at the same few
    // lines.
    SCOPED_TRACE(expected[i].file);
    const ExpectedUnit& e = expected[i];
    EXPECT_EQ(units[i].File, e.file);
#ifdef _WIN32
    // Windows names one file in any letter case: the path keeps the case it was reached by.
    const auto upper = [](std::string text) {
      // Folds the ASCII letters alone, which is enough for the fixture's names.
      for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      return text;
    };
    EXPECT_EQ(upper(units[i].Path), upper(e.path.empty() ? "" : Normal(root / e.path)));
#else
    // An empty expected path has to stay empty. Joined to the root it would become the root folder
    // itself, and a unit without a path could not be told from one found there.
    EXPECT_EQ(units[i].Path, e.path.empty() ? "" : Normal(root / e.path));
#endif
    EXPECT_EQ(units[i].FoundBy, e.foundBy);
    EXPECT_EQ(units[i].Kind, e.kind);
    EXPECT_EQ(units[i].ToAnalyse, e.toAnalyse);
    EXPECT_EQ(units[i].Note, e.note);
    EXPECT_EQ(units[i].Error, e.error);
  }
}

TEST(ProjectUnitsTest, FilesThenModulesBesideTheUnitsFound) {
#ifdef _WIN32
  GTEST_SKIP() << "the Boot fixture lists a unit in another letter case, which the Windows file "
                  "system opens as written (no note, the name as listed)";
#endif
  const fs::path project = kBoot / "app" / "Boot.ppj";
  const AnalysisModel model = LoadListing(project);
  const auto F = UnitFoundBy::Files;
  const auto M = UnitFoundBy::Module;
  // The [FILES] entries come first in their index order, then the modules they did not cover, in
  // the order of the module list. Kinds are still provisional here: Boot.mpas counts as a Unit
  // although its source is a program, and Folder.mpas is marked for analysis although it is a
  // folder. The analysis settles both when it opens them.
  ExpectUnits(
      FindProjectUnits(project.string(), ReadFilesSection(project.string()),
                       model.Listing.ModuleList),
      kBoot,
      {
          {"Boot.mpas", "app/Boot.mpas", F, UnitKind::Unit, true, "", ""},
          {"..\\core\\Common.mpas", "core/Common.mpas", F, UnitKind::Unit, true, "", ""},
          {"..\\user\\user_io.mpas", "user/User_IO.mpas", F, UnitKind::Unit, true,
           "found as \"User_IO.mpas\" (the letter case differs)", ""},
          {"..\\core\\Missing.mpas", "", F, UnitKind::NotFound, false, "",
           "\"" + Normal(kBoot / "core" / "Missing.mpas") + "\" does not exist"},
          {"..\\core\\Garbage.mpas", "core/Garbage.mpas", F, UnitKind::Unit, true, "", ""},
          {"notes.txt", "app/notes.txt", F, UnitKind::Other, false,
           "not a unit source: not analysed", ""},
          {"..\\core\\Folder.mpas", "core/Folder.mpas", F, UnitKind::Unit, true, "", ""},
          // Only the module list names these. Helper lies beside Common; Lost nowhere; the
          // library has no source. Missing is not looked up again: [FILES] said where it was.
          {"Helper.mpas", "core/Helper.mpas", M, UnitKind::Unit, true, "", ""},
          {"__Lib_Delays", "", M, UnitKind::NoSource, false, "a library of the compiler", ""},
          {"Lost.mpas", "", M, UnitKind::NotFound, false, "",
           "no \"Lost.mpas\" in the project's folder or a unit's folder"},
      });
}

TEST(ProjectUnitsTest, WithoutFilesTheModulesAloneFromTheProjectFolder) {
  const fs::path project = kBoot / "app" / "NoFiles.ppj";
  const AnalysisModel model = LoadListing(project);
  // An unusable section is still handed on to FindProjectUnits: its Problem text becomes the first
  // half of the note that the modules get.
  const FilesSection files = ReadFilesSection(project.string());
  ASSERT_FALSE(files.Usable);
  // Expected on every module but the library, whose own note takes its place. It stands beside the
  // error of the modules that were not found, so the reader sees both why the search was so narrow
  // and where it ended.
  const std::string note = "the project file has no [FILES] section: found through the module list";
  const std::string nowhere = " in the project's folder or a unit's folder";
  const auto M = UnitFoundBy::Module;
  // The other units live in folders that no unit found so far points to.
  ExpectUnits(
      FindProjectUnits(project.string(), files, model.Listing.ModuleList), kBoot,
      {
          {"Common.mpas", "", M, UnitKind::NotFound, false, note, "no \"Common.mpas\"" + nowhere},
          {"User_IO.mpas", "", M, UnitKind::NotFound, false, note, "no \"User_IO.mpas\"" + nowhere},
          {"Helper.mpas", "", M, UnitKind::NotFound, false, note, "no \"Helper.mpas\"" + nowhere},
          {"__Lib_Delays", "", M, UnitKind::NoSource, false, "a library of the compiler", ""},
          {"Lost.mpas", "", M, UnitKind::NotFound, false, note, "no \"Lost.mpas\"" + nowhere},
          {"Missing.mpas", "", M, UnitKind::NotFound, false, note, "no \"Missing.mpas\"" + nowhere},
          {"Garbage.mpas", "", M, UnitKind::NotFound, false, note, "no \"Garbage.mpas\"" + nowhere},
          {"Boot.mpas", "app/Boot.mpas", M, UnitKind::Unit, true, note, ""},
      });
}

TEST(ProjectUnitsTest, SameFileListedTwiceIsAnalysedOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "the Boot fixture lists a unit in another letter case, which the Windows file "
                  "system opens as written (no note, the name as listed)";
#endif
  const fs::path project = kBoot / "app" / "Boot.ppj";
  FilesSection files;
  files.Usable = true;
  // The second entry is the same file in another letter case. It keeps its place in the list
  // instead of being dropped, so units and [FILES] entries still line up by index, and its note
  // points back to File0.
  files.Files = {"Boot.mpas", "BOOT.MPAS"};
  // The empty module list leaves [FILES] and the uses clauses as the sources of units. Names in a
  // uses clause that lead to no file add no row, so the count stays at two.
  const std::vector<ProjectUnit> units = FindProjectUnits(project.string(), files, {});
  ASSERT_EQ(units.size(), 2u);
  EXPECT_TRUE(units[0].ToAnalyse);
  EXPECT_FALSE(units[1].ToAnalyse);
  EXPECT_EQ(units[1].Kind, UnitKind::Other);
  EXPECT_EQ(units[1].Note,
            "found as \"Boot.mpas\" (the letter case differs); the same file as File0: "
            "analysed once");
}

// A file that [FILES] names twice by different paths is one unit: the paths are compared as
// the files they lead to.
TEST(ProjectUnitsTest, SameFileByAnotherPathIsAnalysedOnce) {
  // Works on a copy because the test adds links and a second Boot.mpas, which must not end up in
  // the shared fixture.
  TempProject temp(kBoot);
  const std::string project = (temp.Root() / "app" / "Boot.ppj").string();
  struct Case {
    const char* name;
    std::string second;
  };
  std::vector<Case> cases = {
      {"absolute", (temp.Root() / "app" / "Boot.mpas").string()},
      {"parent folder", "..\\app\\Boot.mpas"},
      {"current folder", ".\\Boot.mpas"},
  };
#ifndef _WIN32
  fs::create_symlink(temp.Root() / "app" / "Boot.mpas", temp.Root() / "app" / "Link.mpas");
  // A hard link has no target to follow: both names belong to one file with equal rights.
  // Comparing resolved paths would find the symbolic link but not this one, so the comparison has
  // to ask the file system whether the two are the same file.
  fs::create_hard_link(temp.Root() / "app" / "Boot.mpas", temp.Root() / "core" / "Hard.mpas");
  cases.push_back({"symbolic link", "Link.mpas"});
  cases.push_back({"hard link", "../core/Hard.mpas"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesSection files;
    files.Usable = true;
    files.Files = {"Boot.mpas", c.second};
    const std::vector<ProjectUnit> units = FindProjectUnits(project, files, {});
    // Exactly two, even for the hard link in core: an entry that repeats a file must not open its
    // folder to the search for used units, or the units of core would be added here.
    ASSERT_EQ(units.size(), 2u);
    EXPECT_TRUE(units[0].ToAnalyse);
    EXPECT_FALSE(units[1].ToAnalyse);
    EXPECT_EQ(units[1].Kind, UnitKind::Other);
    EXPECT_EQ(units[1].Note, "the same file as File0: analysed once");
  }
  // Another file of the same name is another unit.
  FilesSection files;
  files.Usable = true;
  // The opposite case: equal file names but different files. Both must be analysed, so the name
  // alone may not decide that two entries are the same.
  temp.Write("core/Boot.mpas", "unit Boot;\r\nend.\r\n");
  files.Files = {"Boot.mpas", "..\\core\\Boot.mpas"};
  const std::vector<ProjectUnit> units = FindProjectUnits(project, files, {});
  ASSERT_GE(units.size(), 2u);  // then the units Boot uses, found beside core/Boot.mpas
  EXPECT_TRUE(units[1].ToAnalyse);
  EXPECT_EQ(units[1].Note, "");
}

// A [FILES] section of tens of thousands of entries reads whole and in order (its keys are
// looked up in a table built once, not each by a scan of the section).
TEST(FilesSectionTest, ManyEntriesReadInIndexOrder) {
  constexpr std::size_t kEntries = 20000;
  std::vector<std::string> entries = {"Count=" + std::to_string(kEntries)};
  std::vector<std::string> expected;
  // Writes the entries from File19999 down to File0, so a parser that kept the order of the lines
  // would fail. The condition compares before it decrements: the body sees 19999 to 0, and the
  // unsigned counter is not used after it wraps.
  for (std::size_t i = kEntries; i-- > 0;) {
    entries.push_back("File" + std::to_string(i) + "=u" + std::to_string(i) + ".mpas");
  }
  for (std::size_t i = 0; i < kEntries; ++i) expected.push_back("u" + std::to_string(i) + ".mpas");
  const FilesSection section = ParseFilesSection(StringList(entries));
  EXPECT_TRUE(section.Usable) << section.Problem;
  EXPECT_EQ(section.Files, expected);
}

// --- Search paths and uses clauses ---------------------------------------------------------

// A project in proj/, a package's unit in lib/ that only [SEARCH_PATH] leads to, and a unit of
// constants that only a uses clause names (it compiles to no routine, so to no module).
class SearchPathProject : public TempFolder {
 public:
  // The units form a chain. Main uses Pkg and Consts, and Pkg uses PkgConsts, which is reached
  // only after Pkg itself has been found through the search path. NoSuchLib exists nowhere and
  // must leave no row in the results.
  SearchPathProject() : TempFolder("vantrel_search_path") {
    fs::create_directories(Root() / "proj");
    fs::create_directories(Root() / "lib");
    Write("proj/Main.mpas", "program Main;\r\nuses Pkg, Consts, NoSuchLib;\r\nbegin\r\nend.\r\n");
    Write("lib/Pkg.mpas", "unit Pkg;\r\n{ uses Commented; }\r\nuses PkgConsts;\r\nend.\r\n");
    Write("lib/PkgConsts.mpas", "unit PkgConsts;\r\nconst A = 1;\r\nend.\r\n");
    Write("proj/Consts.mpas", "unit Consts;\r\nconst B = 2;\r\nend.\r\n");
    // This file exists on purpose: if the commented uses clause in Pkg were read, the unit would
    // be found and show up as an extra row. Without the file such a mistake would go unnoticed.
    Write("lib/Commented.mpas", "unit Commented;\r\nend.\r\n");
  }
  // The project file itself is not written. Its path serves to give the folder that relative names
  // start from, since Units builds the [FILES] section by hand.
  std::string Project() const { return Path("proj/P.ppj"); }
  std::vector<ProjectUnit> Units(const std::vector<std::string>& searchPaths) const {
    FilesSection files;
    files.Usable = true;
    files.Files = {"Main.mpas"};
    // Main is named by [FILES] and by the module list but must appear once, as found by Files. Pkg
    // is known from the module list alone.
    return FindProjectUnits(Project(), files, {ModuleItem{"Main"}, ModuleItem{"Pkg"}}, searchPaths);
  }
};

TEST(ProjectUnitsTest, SearchPathsAreSearchedAfterTheProjectsFolders) {
  SearchPathProject temp;
  const auto F = UnitFoundBy::Files;
  const auto M = UnitFoundBy::Module;
  const auto U = UnitFoundBy::Uses;
  const std::string byMain = "named by the uses clause of \"Main.mpas\"";
  // One folder in four spellings: with a backslash, with a slash and a trailing one, as an
  // absolute path and in another letter case. All must give the same rows, and a folder whose case
  // differs adds no note to the units found in it.
  for (const std::string& searchPath :
       {std::string("..\\lib"), std::string("../lib/"), temp.Path("lib"), std::string("..\\LIB")}) {
    SCOPED_TRACE(searchPath);
    // The empty first entry stands for a blank search path. It must neither end the search nor add
    // a result.
    ExpectUnits(temp.Units({"", searchPath}), temp.Root(),
                {
                    {"Main.mpas", "proj/Main.mpas", F, UnitKind::Unit, true, "", ""},
                    {"Pkg.mpas", "lib/Pkg.mpas", M, UnitKind::Unit, true, "", ""},
                    {"Consts.mpas", "proj/Consts.mpas", U, UnitKind::Unit, true, byMain, ""},
                    {"PkgConsts.mpas", "lib/PkgConsts.mpas", U, UnitKind::Unit, true,
                     "named by the uses clause of \"Pkg.mpas\"", ""},
                });
  }
  // Without the search path the package is not found, and nothing its unit uses.
  ExpectUnits(temp.Units({}), temp.Root(),
              {
                  {"Main.mpas", "proj/Main.mpas", F, UnitKind::Unit, true, "", ""},
                  {"Pkg.mpas", "", M, UnitKind::NotFound, false, "",
                   "no \"Pkg.mpas\" in the project's folder or a unit's folder"},
                  {"Consts.mpas", "proj/Consts.mpas", U, UnitKind::Unit, true, byMain, ""},
              });
}

TEST(ProjectUnitsTest, SearchPathsComeFromTheProjectFile) {
  struct Case {
    const char* name;
    std::string section;
    std::vector<std::string> paths;
  };
  // These rules are looser than those of [FILES]. Without a Count the paths are read up to the
  // first gap, so Path3 is lost when there is no Path2. A Count beyond the entries keeps those
  // that exist, where in [FILES] it makes the whole section unusable.
  for (const Case& c : {
           Case{"counted",
                "[SEARCH_PATH]\r\nPath0=..\\lib\r\nPath1=C:\\Libs\r\nCount=2\r\n",
                {"..\\lib", "C:\\Libs"}},
           Case{"without Count", "[SEARCH_PATH]\r\nPath0=a\r\nPath1=b\r\nPath3=d\r\n", {"a", "b"}},
           Case{"Count beyond entries", "[SEARCH_PATH]\r\nCount=9\r\nPath0=a\r\n", {"a"}},
           Case{"none", "", {}},
       }) {
    SCOPED_TRACE(c.name);
    TempFolder temp("vantrel_search_path");
    // [FILES] stands in front of the section under test, so each case also shows that reading the
    // search paths leaves the file list intact.
    const std::string project =
        temp.Write("P.ppj", "[FILES]\r\nCount=1\r\nFile0=Main.mpas\r\n" + c.section);
    const ProjectUnitSettings settings = ReadProjectUnitSettings(project);
    EXPECT_EQ(settings.SearchPaths, c.paths);
    EXPECT_EQ(settings.Files.Files, std::vector<std::string>{"Main.mpas"});
  }
}

TEST(ProjectUnitsTest, UsesClausesSkipCommentsAndStrings) {
  struct Case {
    const char* source;
    std::vector<std::string> names;
  };
  // A unit may have two uses clauses, one in its interface and one in its implementation, and the
  // names of both are gathered. Names repeat without regard to case: the later "a" is dropped
  // because "A" came first. The keyword has to be a whole word, so "mouses" does not start a
  // clause. A clause cut short by the end of the text keeps its names, but a comment that is never
  // closed hides everything after it.
  for (const Case& c : {
           Case{"program P;\nuses A, B;\nbegin end.", {"A", "B"}},
           Case{"unit U;\ninterface\nUSES\n  A, // B\n  { C, } (* D, *) E;\nimplementation\n"
                "uses F, a;\nend.",
                {"A", "E", "F"}},
           Case{"program P; const S = 'uses X;'; begin end.", {}},
           Case{"program P;\nuses Lib.Sub, B1;", {"Lib.Sub", "B1"}},
           Case{"program P; var mouses: byte; begin mouses := 1; end.", {}},
           Case{"uses A, B", {"A", "B"}},  // cut short
           Case{"{ never closed uses A;", {}},
       }) {
    EXPECT_EQ(UsesOf(c.source), c.names) << c.source;
  }
}

// The network stack's constants unit lives in its package folder (lib/, the project file's
// [SEARCH_PATH]) and compiles to no module: only the uses clauses of its units lead to it.
TEST(ProjectUnitsTest, RealProjectFindsItsConstantsUnitThroughUsesAndTheSearchPath) {
  const fs::path folder = fs::path(VANTREL_FIXTURES_DIR) / "real" / "netstack";
  const fs::path project = folder / "NetStack.ppj";
  // The build left no caller table: the listing is read on its own.
  AnalysisModel model;
  model.ListingLines.LoadFromFile((folder / "NetStack.lst").string());
  AnalyseListing(model.ListingLines, model.HideList, model.Listing);
  const ProjectUnitSettings settings = ReadProjectUnitSettings(project.string());
  // The project file writes the path relative to its own folder, so "lib" means the lib folder
  // beside NetStack.ppj.
  EXPECT_EQ(settings.SearchPaths, std::vector<std::string>{"lib"});
  const std::vector<ProjectUnit> units = FindProjectUnits(
      project.string(), settings.Files, model.Listing.ModuleList, settings.SearchPaths);
  // Sixteen units from [FILES] and one more that the uses clauses add. The added one comes last
  // because the clauses are followed after [FILES] and the module list.
  ASSERT_EQ(units.size(), 17u);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(units[i].FoundBy, UnitFoundBy::Files) << units[i].File;
    EXPECT_TRUE(units[i].ToAnalyse) << units[i].File;
  }
  EXPECT_EQ(units[16].File, "Net_Consts.mpas");
  EXPECT_EQ(units[16].FoundBy, UnitFoundBy::Uses);
  EXPECT_EQ(units[16].Path, Normal(folder / "lib" / "Net_Consts.mpas"));
  EXPECT_TRUE(units[16].ToAnalyse);
  // Checks just the start of the note, because which unit's clause names the constants first is
  // not what this test is about.
  EXPECT_TRUE(units[16].Note.starts_with("named by the uses clause of \"")) << units[16].Note;
  // Without the search path it is nowhere the project's own folders lead.
  EXPECT_EQ(FindProjectUnits(project.string(), settings.Files, model.Listing.ModuleList).size(),
            16u);
}

// A stop ends the search for the units where it stands: the project is then cancelled, not
// analysed with a part of its units.
TEST(ProjectUnitsTest, AStopEndsTheSearchAndCancelsTheProject) {
  std::stop_source stop;
  stop.request_stop();
  const fs::path project = kBoot / "app" / "Boot.ppj";
  const AnalysisModel model = LoadListing(project);
  // A stopped search returns an empty list rather than the units found so far. A partial list
  // would look to the caller like a smaller project.
  EXPECT_THAT(FindProjectUnits(project.string(), ReadFilesSection(project.string()),
                               model.Listing.ModuleList, {}, stop.get_token()),
              IsEmpty());
  ProjectAnalysisOptions options;
  options.Stop = stop.get_token();
  // Unlike Analyse above, this call looks for the units itself under the same stop token, so the
  // stop has to come out of the search as a cancelled analysis and not as a project without units.
  const BuildProjectAnalysis analysis = AnalyseProjectOfBuild(model, options);
  EXPECT_TRUE(analysis.Analysis.Cancelled);
}

// --- The analysis -------------------------------------------------------------------------

TEST(ProjectAnalysisTest, EveryUnitAnalysedOneBadUnitHidesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "the Boot fixture lists a unit in another letter case, which the Windows file "
                  "system opens as written (no note, the name as listed)";
#endif
  const ProjectAnalysis project = Analyse(kBoot / "app" / "Boot.ppj");
  ASSERT_FALSE(project.Cancelled);
  ASSERT_EQ(project.Units.size(), 10u);
  struct Row {
    UnitKind kind;
    bool analysed;
    std::vector<std::string> routines;
  };
  // In the order of the units found: the seven [FILES] entries, then the three that only the
  // module list names. Boot is now a Program, since its source has been read. The folder keeps the
  // kind Unit but is not analysed, because it could not be opened.
  const std::vector<Row> rows = {
      {UnitKind::Program, true, {"main"}},
      {UnitKind::Unit, true, {"InitCommon", "Tick"}},
      {UnitKind::Unit, true, {"Led", "ReadKey"}},
      {UnitKind::NotFound, false, {}},
      // Binary garbage: no program or unit heading; the routine the listing gives it is
      // analysed from the line the listing names, and finds nothing there. No failure.
      {UnitKind::Unit, true, {"Junk"}},
      {UnitKind::Other, false, {}},
      {UnitKind::Unit, false, {}},
      {UnitKind::Unit, true, {"Blink"}},
      {UnitKind::NoSource, false, {}},
      {UnitKind::NotFound, false, {}},
  };
  // The size check above makes this indexing valid: there are ten rows for ten units.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(project.Units[i].Unit.File);
    EXPECT_EQ(project.Units[i].Unit.Kind, rows[i].kind);
    EXPECT_EQ(project.Units[i].Analysed, rows[i].analysed);
    std::vector<std::string> names;
    for (const ProjectRoutine& r : project.Units[i].Routines) names.push_back(r.Name);
    EXPECT_EQ(names, rows[i].routines);
  }
  // A folder where a unit should be fails to open; its message names it.
  EXPECT_THAT(
      project.Units[6].Unit.Error,
      ::testing::StartsWith("Cannot open file \"" + Normal(kBoot / "core" / "Folder.mpas")));
}

// A width failure in one routine names the routine; the unit keeps its routines and the
// other units are analysed all the same.
TEST(ProjectAnalysisTest, WidthFailureOfARoutineIsTheUnitsError) {
  // Copies the app folder alone and then overwrites the sources and the project file. The listing
  // stays as it was, so it still gives main to Boot.mpas.
  testing::TempProject temp(kBoot / "app");
  std::string deep = "program Boot;\n\nbegin\n";
  // Together with the program's own begin this makes 301 open blocks with a single end. The
  // nesting has to run deeper than the analysis can count, so shortening the loop could turn the
  // expected overflow into a normal result.
  for (int i = 0; i < 300; ++i) deep += "begin\n";
  temp.Write("Boot.mpas", deep + "end.\n");
  temp.Write("Other.mpas", "unit Other;\nend.\n");
  temp.Write("Boot.ppj", "[FILES]\nCount=2\nFile0=Boot.mpas\nFile1=Other.mpas\n");
  const ProjectAnalysis p = Analyse(temp.Root() / "Boot.ppj");
  // At least two, because the old listing's modules may add units after the two of [FILES]. The
  // checks look at those two only.
  ASSERT_GE(p.Units.size(), 2u);
  EXPECT_EQ(p.Units[0].Unit.Error, "routine main: Integer overflow");
  EXPECT_TRUE(p.Units[0].Analysed);
  ASSERT_EQ(p.Units[0].Routines.size(), 1u);
  EXPECT_EQ(p.Units[1].Unit.Error, "");
  EXPECT_TRUE(p.Units[1].Analysed);
}

TEST(ProjectAnalysisTest, CrossReferencesAcrossUnits) {
#ifdef _WIN32
  GTEST_SKIP() << "the Boot fixture lists a unit in another letter case, which the Windows file "
                  "system opens as written (no note, the name as listed)";
#endif
  const ProjectAnalysis p = Analyse(kBoot / "app" / "Boot.ppj");
  // References come in the order of the units and, inside a unit, in the order of its routines.
  // Helper is last because it was found through the module list, after the [FILES] entries.
  EXPECT_THAT(Qualified(p, p.UsersOfGlobal("ticks")),
              ElementsAre("Common.InitCommon", "Common.Tick", "User_IO.Led", "Helper.Blink"));
  // The lookup ignores case, as the window's does.
  EXPECT_THAT(Qualified(p, p.UsersOfGlobal("KEYS")), ElementsAre("User_IO.Led", "User_IO.ReadKey"));
  EXPECT_THAT(Qualified(p, p.UsersOfGlobal("state")), ElementsAre("Boot.main"));
  // An unknown name gives an empty answer, not a failure, just like a routine that nobody calls.
  EXPECT_THAT(p.UsersOfGlobal("no_such_global"), IsEmpty());
  EXPECT_THAT(Qualified(p, p.CallersOf("Tick")), ElementsAre("User_IO.ReadKey", "Helper.Blink"));
  EXPECT_THAT(Qualified(p, p.CallersOf("Led")), ElementsAre("Boot.main", "Helper.Blink"));
  EXPECT_THAT(p.CallersOf("main"), IsEmpty());
  // spare belongs to a unit without source; unused_flag nobody uses. R0 is the compiler's work
  // cell: set apart, never unused.
  EXPECT_THAT(p.UnusedGlobals.Lines(), ElementsAre("unused_flag", "spare"));
  EXPECT_THAT(p.SetApartGlobals.Lines(), ElementsAre("R0"));
}

TEST(ProjectAnalysisTest, ExampleProject) {
  const ProjectAnalysis p = Analyse(kBlinker / "Blinker.ppj");
  ASSERT_EQ(p.Units.size(), 4u);
  EXPECT_EQ(p.Units[3].Unit.File, "__Lib_PWM_c2");
  EXPECT_EQ(p.Units[3].Unit.Kind, UnitKind::NoSource);
  // The loop ends before the fourth unit, the compiler's library, which has no source to analyse.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(p.Units[i].Analysed) << p.Units[i].Unit.File;
  EXPECT_THAT(Qualified(p, p.UsersOfGlobal("TickCount")),
              ElementsAre("Blinker.Interrupt", "Motor.Start", "Utils.WaitTicks"));
  EXPECT_THAT(Qualified(p, p.CallersOf("SetSpeed")), ElementsAre("Motor.Ramp"));
}

// The same project through any number of threads: the same units, routines and references,
// in the same order.
TEST(ProjectAnalysisTest, ThreadsGiveTheSequentialResult) {
  for (const fs::path& project : {kBoot / "app" / "Boot.ppj", kBlinker / "Blinker.ppj"}) {
    // One thread gives the reference result. The others are compared with it as whole values, so a
    // difference in a note, an error or the order of two routines fails as well.
    ProjectAnalysisOptions one;
    one.Threads = 1;
    const ProjectAnalysis sequential = Analyse(project, one);
    // Eight threads are more than the six units Boot has to analyse, which covers workers that
    // find nothing left to take.
    for (unsigned threads : {2u, 3u, 8u}) {
      SCOPED_TRACE(project.string() + " threads " + std::to_string(threads));
      ProjectAnalysisOptions options;
      options.Threads = threads;
      const ProjectAnalysis parallel = Analyse(project, options);
      EXPECT_EQ(parallel.Units, sequential.Units);
      EXPECT_EQ(parallel.GlobalUsers, sequential.GlobalUsers);
      EXPECT_EQ(parallel.SourceCallers, sequential.SourceCallers);
      EXPECT_EQ(parallel.UnusedGlobals, sequential.UnusedGlobals);
    }
  }
}

TEST(ProjectAnalysisTest, ProgressOnTheCallingThreadUpToTheTotal) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  bool elsewhere = false;
  ProjectAnalysisOptions options;
  options.Threads = 2;
  options.Progress = [&](std::size_t done, std::size_t total) {
    // Once set, the flag stays set, so one call from another thread is enough to fail. The
    // callback fills the vector without a lock, which relies on the very rule tested here:
    // progress is reported on the thread that called Analyse.
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
    calls.emplace_back(done, total);
  };
  Analyse(kBoot / "app" / "Boot.ppj", options);
  EXPECT_FALSE(elsewhere);
  // Six units to analyse: Boot, Common, User_IO, Garbage, the folder, Helper.
  ASSERT_GE(calls.size(), 2u);
  // The first call comes before any unit is finished, so a caller learns the total at once. The
  // total counts units to analyse, six, and not the ten units listed.
  EXPECT_EQ(calls.front(), std::make_pair(std::size_t{0}, std::size_t{6}));
  // The folder that fails to open counts as done too; otherwise the progress would stop at 5 of 6.
  EXPECT_EQ(calls.back(), std::make_pair(std::size_t{6}, std::size_t{6}));
  // The count must grow with every call but may skip values: two units that finish close together
  // can be reported as one step.
  for (std::size_t i = 1; i < calls.size(); ++i) EXPECT_GT(calls[i].first, calls[i - 1].first);
}

TEST(ProjectAnalysisTest, CancelledBeforeTheStartAnalysesNothing) {
  std::stop_source stop;
  stop.request_stop();
  ProjectAnalysisOptions options;
  options.Stop = stop.get_token();
  // The search for units does not see the token in this helper, so all ten are found and the stop
  // takes effect only in the analysis.
  const ProjectAnalysis p = Analyse(kBoot / "app" / "Boot.ppj", options);
  EXPECT_TRUE(p.Cancelled);
  ASSERT_EQ(p.Units.size(), 10u);  // still listed, with how they were found
  for (const UnitAnalysis& unit : p.Units) EXPECT_FALSE(unit.Analysed) << unit.Unit.File;
  // A cancelled project has no cross-references at all. Lists made from some of the units would
  // pass for complete ones and could call a global unused that is not.
  EXPECT_THAT(p.GlobalUsers, IsEmpty());
  EXPECT_THAT(p.UsersOfGlobal("ticks"), IsEmpty());
}

TEST(ProjectAnalysisTest, CancelledFromTheProgressStopsTheRest) {
  std::stop_source stop;
  ProjectAnalysisOptions options;
  // A single worker takes the units in order, so Boot is finished first and Helper is still
  // waiting when the stop arrives. With more threads Helper could already be under way.
  options.Threads = 1;
  options.Stop = stop.get_token();
  options.Progress = [&](std::size_t done, std::size_t) {
    // The folder unit's retry pause keeps the worker busy while the stop arrives.
    if (done >= 1) stop.request_stop();
  };
  const ProjectAnalysis p = Analyse(kBoot / "app" / "Boot.ppj", options);
  EXPECT_TRUE(p.Cancelled);
  // Only the two ends are checked. How many of the units between them were finished depends on how
  // soon the worker sees the stop, so asserting on those would make the test depend on timing.
  EXPECT_TRUE(p.Units[0].Analysed);
  EXPECT_FALSE(p.Units[7].Analysed);  // Helper, the last to analyse
}

}  // namespace
}  // namespace vantrel
