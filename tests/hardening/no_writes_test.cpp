// Vantrel never writes a file: the report program, and the window in a session walked through
// without a user, run on the bundled example under strace, and no file may be opened for
// writing, created, renamed, removed, truncated or changed otherwise. And the report reads
// each file of a build once, whatever failed.

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hardening_support.h"

namespace vantrel::hardening {
namespace {

// Calls that change the file system whatever their arguments.
const std::set<std::string> kChangingCalls = {
    "creat",     "rename",      "renameat",     "renameat2",    "unlink",    "unlinkat",
    "truncate",  "ftruncate",   "mkdir",        "mkdirat",      "rmdir",     "link",
    "linkat",    "symlink",     "symlinkat",    "chmod",        "fchmod",    "fchmodat",
    "chown",     "fchown",      "lchown",       "fchownat",     "utime",     "utimes",
    "utimensat", "futimesat",   "mknod",        "mknodat",      "setxattr",  "lsetxattr",
    "fsetxattr", "removexattr", "lremovexattr", "fremovexattr", "fallocate", "copy_file_range"};

// Opening calls: open, openat, openat2; they change nothing unless opened for writing.
const std::set<std::string> kOpeningCalls = {"open", "openat", "openat2"};
const char* const kWritingFlags[] = {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND"};

std::string Strace() {
  for (const char* candidate : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"}) {
    if (fs::exists(candidate)) return candidate;
  }
  return "";
}

// "1234  openat(AT_FDCWD, \"x\", O_RDONLY) = 3" -> "openat"; "" for other lines.
std::string CallName(const std::string& line) {
  std::size_t at = 0;
  while (at < line.size() &&
         (std::isdigit(static_cast<unsigned char>(line[at])) || line[at] == ' ')) {
    ++at;
  }
  const std::size_t open = line.find('(', at);
  if (open == std::string::npos) return "";
  const std::string name = line.substr(at, open - at);
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return "";
  }
  return name;
}

// The window's session: start-up, a routine selected, the overview's tabs (the project analysed
// on its worker thread), a reload after a rebuild (tests/tour). Built only with the windows.
std::string GuiTourProgram() { return std::string(VANTREL_BINARY_DIR) + "/tests/vantrel-gui-tour"; }

struct TracedRun {
  const char* name;
  std::vector<std::string> arguments;  // after the program; {example} stands for its folder
  bool window = false;                 // the window's session instead of the report
};

const TracedRun kRuns[] = {
    {"Text",
     {"--hide-file", "{example}/RamSizes_ToHide.txt", "{example}/Blinker.ppj",
      "{example}/Motor.mpas"}},
    {"JsonWithGlobalsAndSource",
     {"--format", "json", "--with-source", "--global", "MotorSpeed", "--global", "TickCount",
      "--hide-file", "{example}/RamSizes_ToHide.txt",
      "{example}/Blinker.ppj,{example}/Blinker.mpas"}},
    {"MissingListing", {"{example}/NoSuchProject.ppj", "{example}/Motor.mpas"}},
    {"WindowWithOverviewAndRebuild", {"{example}/Blinker.ppj,{example}/Motor.mpas"}, true},
};

class NoWrites : public ::testing::TestWithParam<TracedRun> {};

TEST_P(NoWrites, TheReportOpensNoFileForWritingAndChangesNone) {
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
  ScratchFolder folder;
  const auto probe = RunChild({strace, "-f", "-o", "/dev/null", "true"}, folder.Path("probe.out"),
                              folder.Path("probe.err"));
  if (!probe || probe->exitStatus != 0) {
    GTEST_SKIP() << "strace cannot trace here (ptrace not permitted?): "
                 << ReadText(folder.Root() / "probe.err");
  }

  const std::string program = GetParam().window ? GuiTourProgram() : ReportProgram();
  if (!fs::exists(program)) GTEST_SKIP() << program << " is not built (no windows in this build)";
  const std::string example = std::string(VANTREL_EXAMPLES_DIR) + "/Blinker";
  std::vector<std::string> command = {
      strace, "-f", "-qq", "-o", folder.Path("trace"), "-e", "trace=%file,%desc", program};
  for (std::string argument : GetParam().arguments) {
    for (std::size_t at; (at = argument.find("{example}")) != std::string::npos;) {
      argument.replace(at, 9, example);
    }
    command.push_back(argument);
  }
  // LeakSanitizer cannot work under a tracer; the sanitizer test run covers leaks.
  // The window runs offscreen, with a home and runtime folder of its own, so that a write
  // anywhere would show in the trace rather than land in the user's folders. Qt makes its
  // runtime folder when it is missing; the session a desktop gives has one.
  fs::create_directory(folder.Path("run"));
  fs::permissions(folder.Path("run"), fs::perms::owner_all, fs::perm_options::replace);
  const auto run = RunChild(
      command, folder.Path("out"), folder.Path("err"),
      {"ASAN_OPTIONS=detect_leaks=0", "QT_QPA_PLATFORM=offscreen", "HOME=" + folder.Path("home"),
       "XDG_RUNTIME_DIR=" + folder.Path("run"), "XDG_CACHE_HOME=" + folder.Path("cache")});
  ASSERT_TRUE(run.has_value()) << "cannot run " << strace;
  ASSERT_NE(run->exitStatus, -1) << ReadText(folder.Root() / "err");
  if (GetParam().window) {
    EXPECT_EQ(run->exitStatus, 0) << ReadText(folder.Root() / "err");
    // The project tab's analysis ran to its end, before and after the rebuild.
    const std::string out = ReadText(folder.Root() / "out");
    EXPECT_NE(out.find(" units found, "), std::string::npos) << out;
  }
  ASSERT_NE(ReadText(folder.Root() / "out"), "");

  std::istringstream trace(ReadText(folder.Root() / "trace"));
  std::string line;
  std::size_t opens = 0;
  std::string changes;
  while (std::getline(trace, line)) {
    const std::string call = CallName(line);
    // A call that failed changed nothing (Qt asks for its runtime folder with a mkdir that
    // finds it there).
    if (line.find(") = -1 ") != std::string::npos) continue;
    if (kChangingCalls.contains(call)) changes += "  " + line + "\n";
    if (kOpeningCalls.contains(call)) {
      ++opens;
      for (const char* flag : kWritingFlags) {
        if (line.find(flag) != std::string::npos) {
          changes += "  " + line + "\n";
          break;
        }
      }
    }
  }
  EXPECT_GT(opens, 0u) << "the trace shows no open at all; was the program traced?";
  EXPECT_EQ(changes, "") << "file system changes by " << program << ":\n" << changes;
}

INSTANTIATE_TEST_SUITE_P(Hardening, NoWrites, ::testing::ValuesIn(kRuns),
                         [](const auto& test) { return std::string(test.param.name); });

// Each file of a build is read once a run, whatever failed: a failure is the part's own, and
// no section reads the listing or the caller table again to make up for it.
struct ReadOnceCase {
  const char* name;
  const char* damage;  // "listing": a size that is no number; "unit": the unit is a folder
  std::vector<std::string> options;
};

const ReadOnceCase kReadOnceCases[] = {
    {"DamagedListingHtmlProject", "listing", {"--format", "html", "--project"}},
    {"DamagedListingEverySection",
     "listing",
     {"--format", "json", "--calls", "--check", "--memory", "--compiled", "--project"}},
    {"UnitFolderEverySection",
     "unit",
     {"--format", "json", "--calls", "--check", "--memory", "--compiled", "--project"}},
};

class ReadOnce : public ::testing::TestWithParam<ReadOnceCase> {};

TEST_P(ReadOnce, EachFileOfTheBuildIsOpenedOnceARun) {
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
  const std::string program = ReportProgram();
  if (!fs::exists(program)) GTEST_SKIP() << program << " is not built";
  ScratchProject project;
  if (std::string(GetParam().damage) == "listing") {
    std::string listing = ReadText(project.Path("P.lst"));
    const std::size_t variables = listing.find("//** Variables locations **");
    ASSERT_NE(variables, std::string::npos);
    const std::size_t size = listing.find('[', variables);
    ASSERT_NE(size, std::string::npos);
    listing.replace(size, listing.find(']', size) - size + 1, "[zz]");
    project.Write("P.lst", listing);
  } else {
    fs::remove(project.Path("Motor.mpas"));
    fs::create_directory(project.Path("Motor.mpas"));
  }
  std::vector<std::string> command = {strace, "-f", "-qq", "-o", project.Path("trace"),
                                      "-e", "trace=open,openat,openat2", program,
                                      "--hide-file", project.Path("none.txt")};
  command.insert(command.end(), GetParam().options.begin(), GetParam().options.end());
  command.push_back(project.Project());
  command.push_back(project.Path("Motor.mpas"));
  const auto run = RunChild(command, project.Path("out"), project.Path("err"),
                            {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(run.has_value()) << "cannot run " << strace;
  EXPECT_EQ(run->exitStatus, 1) << ReadText(project.Root() / "err");

  std::istringstream trace(ReadText(project.Root() / "trace"));
  std::size_t listingOpens = 0;
  std::size_t callerTableOpens = 0;
  for (std::string line; std::getline(trace, line);) {
    if (line.find(") = -1 ") != std::string::npos) continue;
    if (line.find("P.lst\"") != std::string::npos) ++listingOpens;
    if (line.find("P.ppj_callertable.txt\"") != std::string::npos) ++callerTableOpens;
  }
  EXPECT_EQ(listingOpens, 1u) << ReadText(project.Root() / "trace");
  EXPECT_EQ(callerTableOpens, 1u) << ReadText(project.Root() / "trace");
}

INSTANTIATE_TEST_SUITE_P(Hardening, ReadOnce, ::testing::ValuesIn(kReadOnceCases),
                         [](const auto& test) { return std::string(test.param.name); });


// The whole project of the bundled example, every section asked for: the project file, the
// listing, the caller table, the hide file, the device table and every unit are each opened once,
// though the unit shown, the units' "uses" clauses and the project's analysis all read units.
TEST(ReadOnceWholeProject, EveryFileOfTheBuildIsOpenedOnceARun) {
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
  const std::string program = ReportProgram();
  if (!fs::exists(program)) GTEST_SKIP() << program << " is not built";
  ScratchFolder folder;
  const fs::path example = fs::path(VANTREL_EXAMPLES_DIR) / "Blinker";
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(example)) {
    fs::copy_file(entry.path(), folder.Root() / entry.path().filename());
    names.push_back(entry.path().filename().string());
  }
  fs::copy_file(fs::path(VANTREL_SOURCE_DIR) / "data" / "Devices.ini", folder.Root() / "Devices.ini");
  names.emplace_back("Devices.ini");
  const std::vector<std::string> command = {
      strace,        "-f",          "-qq",     "-o",
      folder.Path("trace"), "-e",   "trace=open,openat,openat2",
      program,       "--calls",     "--memory", "--compiled",
      "--project",   "--format",    "json",     "--hide-file",
      folder.Path("RamSizes_ToHide.txt"),       "--devices",
      folder.Path("Devices.ini"),   folder.Path("Blinker.ppj"),
      folder.Path("Motor.mpas")};
  const auto run = RunChild(command, folder.Path("out"), folder.Path("err"),
                            {"ASAN_OPTIONS=detect_leaks=0"});
  ASSERT_TRUE(run.has_value()) << "cannot run " << strace;
  EXPECT_EQ(run->exitStatus, 0) << ReadText(folder.Root() / "err");
  const std::string trace = ReadText(folder.Root() / "trace");
  for (const std::string& name : names) {
    std::istringstream lines(trace);
    std::size_t opens = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(") = -1 ") != std::string::npos) continue;
      if (line.find("/" + name + "\"") != std::string::npos) ++opens;
    }
    EXPECT_EQ(opens, 1u) << name << " opened " << opens << " times:\n" << trace;
  }
}

// The window's session (tests/tour): the start-up and the reload after a rebuild each read the
// build's files once, and the project's analysis after each reads the units through that read,
// so each file of the build is opened twice in all; the hide file and the device table at most
// once, at start-up.
TEST(ReadOnceWindow, EachReloadOpensEachFileOfTheBuildOnce) {
  const std::string strace = Strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed (scripts/install-deps installs it)";
  const std::string program = GuiTourProgram();
  if (!fs::exists(program)) GTEST_SKIP() << program << " is not built (no windows in this build)";
  ScratchFolder folder;
  const std::string example = std::string(VANTREL_EXAMPLES_DIR) + "/Blinker";
  fs::create_directory(folder.Path("run"));
  fs::permissions(folder.Path("run"), fs::perms::owner_all, fs::perm_options::replace);
  const auto run = RunChild(
      {strace, "-f", "-qq", "-o", folder.Path("trace"), "-e", "trace=open,openat,openat2", program,
       example + "/Blinker.ppj," + example + "/Motor.mpas"},
      folder.Path("out"), folder.Path("err"),
      {"ASAN_OPTIONS=detect_leaks=0", "QT_QPA_PLATFORM=offscreen", "HOME=" + folder.Path("home"),
       "XDG_RUNTIME_DIR=" + folder.Path("run"), "XDG_CACHE_HOME=" + folder.Path("cache")});
  ASSERT_TRUE(run.has_value()) << "cannot run " << strace;
  ASSERT_EQ(run->exitStatus, 0) << ReadText(folder.Root() / "out") << ReadText(folder.Root() / "err");
  const std::string trace = ReadText(folder.Root() / "trace");
  const auto opens = [&trace](const std::string& ending) {
    std::istringstream lines(trace);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(") = -1 ") != std::string::npos) continue;
      if (line.find(ending + "\"") != std::string::npos) ++count;
    }
    return count;
  };
  for (const char* name : {"Blinker.ppj", "Blinker.lst", "Blinker.ppj_callertable.txt",
                           "Motor.mpas", "Blinker.mpas", "Utils.mpas"}) {
    EXPECT_EQ(opens("/examples/Blinker/" + std::string(name)), 2u) << name << "\n" << trace;
  }
  // Beside the program, where the window looks for them, when they are there at all.
  EXPECT_LE(opens("/Devices.ini"), 1u) << trace;
  EXPECT_LE(opens("/RamSizes_ToHide.txt"), 1u) << trace;
}

}  // namespace
}  // namespace vantrel::hardening
