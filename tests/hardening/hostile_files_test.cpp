// Files that are not what a build leaves behind: NUL bytes, other line ends, binary garbage,
// folders, dangling links, FIFOs and devices. Each is reported with its message, nothing blocks,
// and the program goes on.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "hardening_support.h"
#include "model/analysis_model.h"
#include "reading/read_build.h"
#include "support/errors.h"
#include "support/text_file.h"
#ifdef _WIN32
#include "support/wide_text.h"
#endif

namespace vantrel::hardening {
namespace {

fs::path Example() { return fs::path(VANTREL_EXAMPLES_DIR) / "Blinker"; }

JsonReportRun ReportOnExample(const ScratchFolder& folder, const std::string& unit = "Motor.mpas") {
  return JsonReportRun(RunReportWith({"--format", "json", "--global", "MotorRunning", "--hide-file",
                                      folder.Path("RamSizes_ToHide.txt"),
                                      folder.Path("Blinker.ppj"), folder.Path(unit)}));
}

std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += lineEnd;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Bytes of every value, a line end now and then; the same bytes on every run.
std::string Garbage(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

const std::set<std::string> kAnalysisFailures = {"Range check error", "Integer overflow"};

// A file without the listing's sections is read as one the build is still writing.
bool IsCutShort(const std::string& message) {
  return message.starts_with("the listing ends at line ") &&
         message.ends_with(": it looks cut short (is the build still writing it?)");
}

bool IsAllowedFailure(const std::string& message) {
  return message.empty() || kAnalysisFailures.contains(message) || IsCutShort(message) ||
         (message.starts_with("'") && message.ends_with("' is not a valid integer value"));
}

TEST(HostileListing, OnlyNulBytesReadAsAnEmptyListingCutShort) {
  ScratchProject project;
  project.Write("P.lst", std::string(1 << 20, '\0'));
  const JsonReportRun run = project.Report();
  // Nothing before the first NUL: a listing that ends before its routines section.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(ReloadError(run),
            "the listing ends at line 0 before its routines section: it looks cut short (is the "
            "build still writing it?)");
  EXPECT_TRUE(run.document["routineTable"].empty());
  EXPECT_TRUE(run.document["moduleList"].empty());
}

TEST(HostileListing, ANulByteEndsTheListingWhereItStands) {
  ScratchProject project;
  Listing listing;
  listing.variables.push_back("0x31 [1] Motor_Start_j");
  std::string text = listing.Text();
  text.insert(text.find("0x31"), 1, '\0');
  project.Write("P.lst", text);
  const JsonReportRun run = project.Report();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.document["variableTable"].size(), 1u);
}

// Takes the unit's routine positions out of a report, each replaced by the text of the unit's
// line it points at.
std::vector<std::string> TakeRoutineLines(json& document, const std::string& unitText) {
  const std::vector<std::string> lines = SplitLines(unitText);
  std::vector<std::string> pointedAt;
  for (const char* list : {"unitRoutines", "routines"}) {
    for (json& routine : document[list]) {
      const auto start = routine["start"].get<std::size_t>();
      const auto line = routine["line"].get<std::size_t>();
      pointedAt.push_back(start < lines.size() ? lines[start]
                                               : "<no line " + std::to_string(start) + ">");
      pointedAt.push_back(line >= 1 && line <= lines.size()
                              ? lines[line - 1]
                              : "<no line " + std::to_string(line) + ">");
      routine.erase("start");
      routine.erase("line");
    }
  }
  return pointedAt;
}

class LineEnds : public ::testing::TestWithParam<const char*> {};

// Lone CRs or lone LFs give the very lines of CR LF. A LF CR pair is two line ends (a lone LF,
// then a lone CR; but the CR and the LF of two such pairs in a row make one CR LF), so the unit's
// lines move while the analysis finds the same routines at the same headings.
TEST_P(LineEnds, GiveTheSameAnalysisAsTheCompilersCrLf) {
  ScratchFolder original;
  original.CopyFrom(Example());
  ScratchFolder changed;
  changed.CopyFrom(Example());
  for (const char* name : {"Blinker.lst", "Motor.mpas", "Blinker.ppj_callertable.txt"}) {
    changed.Write(name, WithLineEnds(ReadText(Example() / name), GetParam()));
  }
  JsonReportRun expected = ReportOnExample(original);
  JsonReportRun actual = ReportOnExample(changed);
  ASSERT_EQ(actual.status, 0) << actual.err;
  ASSERT_FALSE(actual.document["routines"].empty());
  expected.document.erase("paths");
  actual.document.erase("paths");
  if (std::string(GetParam()) == "\n\r") {
    EXPECT_NE(actual.document["unitRoutines"], expected.document["unitRoutines"])
        << "the positions count the empty lines between the pairs";
    EXPECT_EQ(TakeRoutineLines(actual.document, ReadText(changed.Root() / "Motor.mpas")),
              TakeRoutineLines(expected.document, ReadText(original.Root() / "Motor.mpas")));
    // The lines moved, so the unit's lines are no longer those the listing's markers number:
    // that is said, and it is the only difference.
    ASSERT_TRUE(actual.document.contains("warnings"));
    EXPECT_TRUE(actual.document["warnings"].at(0).get<std::string>().starts_with(
        "Motor.mpas has changed since the build: "));
    actual.document.erase("warnings");
  }
  EXPECT_EQ(actual.document, expected.document);
}

INSTANTIATE_TEST_SUITE_P(Hardening, LineEnds, ::testing::Values("\r", "\n", "\n\r"),
                         [](const auto& test) {
                           const std::string ends = test.param;
                           return ends == "\r"   ? std::string("OnlyCr")
                                  : ends == "\n" ? std::string("OnlyLf")
                                                 : std::string("LfCr");
                         });

TEST(HostileListing, BinaryGarbageEndsWithAnAnalysisMessageOrNone) {
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    ScratchProject project;
    project.Write("P.lst", Garbage(1 << 20, seed));
    const JsonReportRun run = project.Report();
    EXPECT_TRUE(IsAllowedFailure(ReloadError(run))) << ReloadError(run);
  }
}

TEST(HostileListing, GarbageInsideBothSectionsEndsWithAnAnalysisMessageOrNone) {
  const std::string listing = ReadText(Example() / "Blinker.lst");
  const std::size_t sections = listing.find("//** Routines locations **");
  ASSERT_NE(sections, std::string::npos);
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    ScratchFolder folder;
    folder.CopyFrom(Example());
    std::string text = listing;
    // Garbage lines between the data lines, and data lines with garbage in them.
    std::mt19937 random(seed);
    for (int k = 0; k < 8; ++k) {
      const std::size_t at = sections + random() % (text.size() - sections);
      text.insert(at, Garbage(1 + random() % 300, seed * 100 + static_cast<std::uint32_t>(k)));
    }
    folder.Write("Blinker.lst", text);
    const JsonReportRun run = ReportOnExample(folder);
    EXPECT_TRUE(IsAllowedFailure(ReloadError(run))) << "seed " << seed << ": " << ReloadError(run);
    for (const json& routine : run.document["routines"]) {
      const std::string error =
          routine["error"].is_null() ? "" : routine["error"].get<std::string>();
      EXPECT_TRUE(IsAllowedFailure(error)) << "seed " << seed << ": " << error;
    }
  }
}

TEST(HostileUnit, BinaryGarbageEndsWithAnAnalysisMessageOrNone) {
  for (std::uint32_t seed = 1; seed <= 10; ++seed) {
    ScratchFolder folder;
    folder.CopyFrom(Example());
    std::string unit = ReadText(Example() / "Motor.mpas");
    unit.insert(unit.size() / 2, Garbage(4096, seed));
    folder.Write("Motor.mpas", unit);
    const JsonReportRun run = ReportOnExample(folder);
    EXPECT_TRUE(IsAllowedFailure(ReloadError(run))) << "seed " << seed << ": " << ReloadError(run);
    for (const json& routine : run.document["routines"]) {
      const std::string error =
          routine["error"].is_null() ? "" : routine["error"].get<std::string>();
      EXPECT_TRUE(IsAllowedFailure(error)) << "seed " << seed << ": " << error;
    }
  }
}

TEST(HostileUnit, OnlyNulBytesReadAsAnEmptySource) {
  ScratchProject project;
  project.Write("Motor.mpas", std::string(1 << 16, '\0'));
  const JsonReportRun run = project.Report();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.document["isUnitFile"], false);
  ASSERT_EQ(run.document["unitRoutines"].size(), 1u);
  EXPECT_EQ(run.document["unitRoutines"][0]["start"], 0);
  EXPECT_EQ(RoutineError(run, "Start"), "");
}

TEST(HostileSettings, GarbageProjectAndHideFilesReadAsSomeOrNoSettings) {
  for (std::uint32_t seed = 1; seed <= 5; ++seed) {
    ScratchProject project;
    project.Write("P.ppj", "[DEVICE]\r\nName=X\r\n" + Garbage(1 << 16, seed));
    project.Write("Hide.txt", "[X]\r\n" + Garbage(1 << 16, seed + 100));
    const ReportRun run =
        RunReportWith({"--format", "json", "--hide-file", project.Path("Hide.txt"),
                       project.Project(), project.Path("Motor.mpas")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(json::accept(run.out));
  }
}

// --- Files that cannot be read ----------------------------------------------------------------

std::string CannotOpen(const std::string& path, const std::string& reason) {
  return "Cannot open file \"" + AbsolutePath(path) + "\". " + reason;
}

struct UnreadableCase {
  const char* name;
  const char* file;  // the project's file that is replaced
  std::function<void(const std::string& path)> make;
  // The system's reason in the file-open error; null: the listing is missing, or (for the
  // caller table) the reload goes on without one.
  const char* reason;
};

void MakeFolder(const std::string& path) { fs::create_directory(path); }

#ifdef _WIN32
// A folder cannot be opened as a file: the system denies the access.
const std::string kFolderReason = SystemErrorText(ERROR_ACCESS_DENIED);
#else
const std::string kFolderReason = "Is a directory";
void MakeDanglingLink(const std::string& path) { fs::create_symlink(path + ".gone", path); }
void MakeLinkLoop(const std::string& path) { fs::create_symlink(path, path); }
void MakeDeviceLink(const std::string& path) { fs::create_symlink("/dev/zero", path); }
#endif

const UnreadableCase kUnreadable[] = {
    {"UnitIsAFolder", "Motor.mpas", MakeFolder, kFolderReason.c_str()},
    {"CallerTableIsAFolder", "P.ppj_callertable.txt", MakeFolder, nullptr},
    {"ListingIsAFolder", "P.lst", MakeFolder, nullptr},
#ifndef _WIN32
    {"UnitIsADanglingLink", "Motor.mpas", MakeDanglingLink, "No such file or directory"},
    {"UnitIsADevice", "Motor.mpas", MakeDeviceLink, "Is a character device, not a file"},
    {"CallerTableIsALinkLoop", "P.ppj_callertable.txt", MakeLinkLoop, nullptr},
    {"ListingIsADanglingLink", "P.lst", MakeDanglingLink, nullptr},
#endif
};

class Unreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(Unreadable, IsReportedWithItsMessage) {
  const UnreadableCase& c = GetParam();
  ScratchProject project;
  const std::string path = project.Path(c.file);
  fs::remove(path);
  c.make(path);
  const JsonReportRun run = project.Report();
  if (std::string_view(c.file).ends_with("_callertable.txt")) {
    // A caller table that cannot be read is no failure: the calls come from the code.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReloadError(run), "");
    EXPECT_EQ(run.document["messages"], json::array({kNoCallerTableNote}));
    return;
  }
  EXPECT_EQ(run.status, 1);
  if (c.reason == nullptr) {
    EXPECT_EQ(ReloadError(run), "");
    // A folder says what it is; a dangling link is a listing that is not there.
    const std::string message = fs::is_directory(path)
                                    ? "\"" + path + "\" is a folder, not a file: it is not read"
                                    : "\"" + path + "\" does not exist, compile the project first";
    EXPECT_EQ(run.document["messages"], json::array({message}));
  } else {
    EXPECT_EQ(ReloadError(run), CannotOpen(path, c.reason));
    // The first reload found no routines before it failed: that message comes first.
    EXPECT_EQ(run.document["messages"], json::array({kNoRoutinesMessage}));
  }
}

INSTANTIATE_TEST_SUITE_P(Hardening, Unreadable, ::testing::ValuesIn(kUnreadable),
                         [](const auto& test) { return std::string(test.param.name); });

#ifndef _WIN32
TEST(Fifo, AsUnitFileIsReportedAtOnce) {
  ScratchProject project;
  fs::remove(project.Path("Motor.mpas"));
  FifoGuard fifo(project.Path("Motor.mpas"));
  const JsonReportRun run = project.Report();
  EXPECT_FALSE(fifo.HadToUnblock()) << "the load waited for a writer";
  EXPECT_EQ(ReloadError(run),
            CannotOpen(project.Path("Motor.mpas"), "Is a FIFO (named pipe), not a file"));
}

TEST(Fifo, AsCallerTableIsNoCallerTableAtOnce) {
  ScratchProject project;
  fs::remove(project.Path("P.ppj_callertable.txt"));
  FifoGuard fifo(project.Path("P.ppj_callertable.txt"));
  const JsonReportRun run = project.Report();
  EXPECT_FALSE(fifo.HadToUnblock()) << "the load waited for a writer";
  EXPECT_EQ(ReloadError(run), "");
  EXPECT_EQ(run.document["messages"], json::array({kNoCallerTableNote}));
}

TEST(Fifo, AsListingSaysWhatItIsAtOnce) {
  ScratchProject project;
  fs::remove(project.Path("P.lst"));
  FifoGuard fifo(project.Path("P.lst"));
  const JsonReportRun run = project.Report();
  EXPECT_FALSE(fifo.HadToUnblock());
  EXPECT_EQ(run.document["messages"],
            json::array({"\"" + project.Path("P.lst") +
                         "\" is a FIFO (named pipe), not a file: it is not read"}));
  EXPECT_EQ(run.status, 1);
}

TEST(Fifo, AsProjectFileFailsAndAsHideFileReadsAsNoSettings) {
  ScratchProject project;
  fs::remove(project.Project());
  FifoGuard projectFifo(project.Project());
  FifoGuard hideFifo(project.Path("Hide.txt"));
  const ReportRun run = RunReportWith({"--format", "json", "--hide-file", project.Path("Hide.txt"),
                                       project.Project(), project.Path("Motor.mpas")});
  EXPECT_FALSE(projectFifo.HadToUnblock() || hideFifo.HadToUnblock());
  // The project file is the build's own part: without it no device, and the run fails with its
  // reason. The hide file reads as no settings, and is said.
  EXPECT_EQ(run.status, 1) << run.err;
  const json document = json::parse(run.out);
  EXPECT_EQ(document["deviceName"], "");
  EXPECT_TRUE(document["hideList"].empty());
  EXPECT_EQ(document["error"],
            "\"" + project.Project() + "\" is a FIFO (named pipe), not a file: it is not read");
  for (const std::string& path : {project.Path("Hide.txt")}) {
    EXPECT_NE(std::find(document["warnings"].begin(), document["warnings"].end(),
                        "\"" + path + "\" is a FIFO (named pipe), not a file: it is not read"),
              document["warnings"].end())
        << path;
  }
}
#endif

// --- The program goes on ------------------------------------------------------------------------

TEST(AfterAFailure, TheNextReloadWorksOnceTheFileIsFixed) {
  ScratchProject project;
  fs::remove(project.Path("Motor.mpas"));
  fs::create_directory(project.Path("Motor.mpas"));
  BuildRequest request;
  request.Paths.ProjectFile = project.Project();
  request.Paths.UnitFile = project.Path("Motor.mpas");
  request.Paths.ListingFile = project.Path("P.lst");
  request.Paths.CallerTableFile = project.Path("P.ppj_callertable.txt");
  request.HideList.emplace();
  const BuildRead failed = ReadBuild(request);
  ASSERT_TRUE(failed.Outcome.Error) << "a folder loaded as the unit";
  EXPECT_EQ(failed.Outcome.Error->Message, CannotOpen(request.Paths.UnitFile, kFolderReason));
  EXPECT_EQ(failed.Outcome.Messages, std::vector<std::string>{kNoRoutinesMessage});

  fs::remove(project.Path("Motor.mpas"));
  project.Write("Motor.mpas", MotorUnit());
  const BuildRead fixed = ReadBuild(request, {}, failed.Build);
  EXPECT_TRUE(fixed.Outcome.Completed());
  ASSERT_EQ(fixed.Build->Unit.UnitRoutines.Count(), 1u);
  EXPECT_EQ(fixed.Build->Unit.UnitRoutines[0], "Start");
  EXPECT_TRUE(fixed.Outcome.Messages.empty());
}

}  // namespace
}  // namespace vantrel::hardening
