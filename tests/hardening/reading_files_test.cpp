// How each file of a project is read, and that the run says it where a file was not read as the
// user thinks: a NUL byte that ends a file's text, a UTF-8 byte order mark, UTF-16 text, a
// folder, a FIFO or a pipe in a file's place, and a module that names its source with a path.
// Each case damages one file of a real project and holds the run's message and exit code, and
// the figures of the files that were read, against the run on the files as they are.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "hardening_support.h"
#include "support/text_file.h"

namespace vantrel::hardening {
namespace {

// A project copied from the example or a real-project fixture, with a hide file and the device
// table beside it, so that every file the report reads lies in one folder the test may change.
struct SampleProject {
  const char* name;    // for the test's name
  const char* folder;  // below the examples or the real-project fixtures
  bool example;
  const char* project;
  const char* unit;
};

const SampleProject kProjects[] = {
    {"Blinker", "Blinker", true, "Blinker.ppj", "Motor.mpas"},
    {"Thermostat", "thermostat", false, "ThermoController.ppj", "Sensor.mpas"},
    {"Bootloader", "bootloader", false, "Bootloader30F.ppj", "bootloader_core.mpas"},
};

fs::path SourceFolder(const SampleProject& sample) {
  return sample.example ? fs::path(VANTREL_EXAMPLES_DIR) / sample.folder
                        : fs::path(VANTREL_FIXTURES_DIR) / "real" / sample.folder;
}

// The files of a project by their part.
enum class Part { Project, Listing, CallerTable, Unit, HideFile, DeviceTable };

const char* PartName(Part part) {
  switch (part) {
    case Part::Project:
      return "ProjectFile";
    case Part::Listing:
      return "Listing";
    case Part::CallerTable:
      return "CallerTable";
    case Part::Unit:
      return "Unit";
    case Part::HideFile:
      return "HideFile";
    case Part::DeviceTable:
      break;
  }
  return "DeviceTable";
}

class ProjectCopy : public ScratchFolder {
 public:
  explicit ProjectCopy(const SampleProject& sample) : sample_(sample) {
    CopyFrom(SourceFolder(sample));
    Write("Hide.txt", ReadText(fs::path(VANTREL_EXAMPLES_DIR) / "Blinker" / "RamSizes_ToHide.txt"));
    Write("Devices.ini", ReadText(fs::path(VANTREL_SOURCE_DIR) / "data" / "Devices.ini"));
  }

  std::string Stem() const { return std::string(fs::path(sample_.project).stem().string()); }

  // The path of a part as the report names it: the listing and the caller table from the
  // project's path, the others as given.
  std::string PathOf(Part part) const {
    switch (part) {
      case Part::Project:
        return Path(sample_.project);
      case Part::Listing:
        return Path(Stem() + ".lst");
      case Part::CallerTable:
        return Path(std::string(sample_.project) + "_callertable.txt");
      case Part::Unit:
        return Path(sample_.unit);
      case Part::HideFile:
        return Path("Hide.txt");
      case Part::DeviceTable:
        break;
    }
    return Path("Devices.ini");
  }

  std::vector<std::string> Arguments(const std::string& format = "json", bool check = true) const {
    std::vector<std::string> args = {"--format",
                                     format,
                                     "--memory",
                                     "--hide-file",
                                     PathOf(Part::HideFile),
                                     "--devices",
                                     devices_.empty() ? PathOf(Part::DeviceTable) : devices_};
    if (check) args.push_back("--check");
    args.push_back(PathOf(Part::Project));
    args.push_back(PathOf(Part::Unit));
    return args;
  }

  JsonReportRun Report() const { return JsonReportRun(RunReportWith(Arguments())); }
  ReportRun TextReport() const { return RunReportWith(Arguments("text", false)); }

  void UseDevices(std::string path) { devices_ = std::move(path); }

  bool HasCallerTable() const { return fs::exists(PathOf(Part::CallerTable)); }

 private:
  const SampleProject& sample_;
  std::string devices_;
};

// The keys of a JSON report that hold figures: none of them names a path of the scratch folder.
const char* const kFigureKeys[] = {"deviceName",    "hideList",   "routineTable",
                                   "variableTable", "moduleList", "unitRoutines",
                                   "routines",      "memory",     "callGraph"};

// The figures each part's damage may change; the others must stay those of the files as they are.
std::vector<std::string> KeptFigures(Part damaged) {
  switch (damaged) {
    case Part::Project:
      // The device names the hide list's section, and that hides variables.
      return {"routineTable", "moduleList", "unitRoutines"};
    case Part::Listing:
      return {"deviceName", "hideList"};
    case Part::CallerTable:
      return {"deviceName", "hideList", "routineTable", "variableTable", "moduleList", "memory"};
    case Part::Unit:
      return {"deviceName", "hideList", "routineTable", "variableTable", "moduleList", "memory"};
    case Part::HideFile:
      return {"deviceName", "routineTable", "moduleList", "unitRoutines"};
    case Part::DeviceTable:
      break;
  }
  return {"deviceName", "hideList", "routineTable", "variableTable", "moduleList", "unitRoutines"};
}

std::vector<std::string> Warnings(const json& document) {
  return document.contains("warnings") ? document["warnings"].get<std::vector<std::string>>()
                                       : std::vector<std::string>{};
}

std::vector<std::string> CheckFailures(const json& document) {
  std::vector<std::string> failures;
  if (!document.contains("check")) return failures;
  for (const json& failure : document["check"]["reasons"]) failures.push_back(failure);
  return failures;
}

bool Holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

const Part kParts[] = {Part::Project, Part::Listing,  Part::CallerTable,
                       Part::Unit,    Part::HideFile, Part::DeviceTable};

// --- A NUL byte --------------------------------------------------------------------------------

struct NulCase {
  const SampleProject* project;
  Part part;
  // Where the NUL goes: before the first occurrence of this text, or, when null, at the start of
  // the file's middle line.
  const char* before;
};

std::string NulCaseName(const ::testing::TestParamInfo<NulCase>& test) {
  std::string name = std::string(test.param.project->name) + "_" + PartName(test.param.part);
  if (test.param.before != nullptr) name += "_Marked";
  return name;
}

// Where a NUL put at offset at of text stands: its line (CR LF line ends counted once, as a
// listing has them) and the bytes after it.
NulStop ExpectedStop(const std::string& text, std::size_t at) {
  const auto line = static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + at, '\n'));
  return NulStop{line + 1, text.size() - at};
}

std::size_t MiddleLineStart(const std::string& text) {
  const std::size_t middle = text.find('\n', text.size() / 2);
  return middle == std::string::npos ? 0 : middle + 1;
}

class NulByte : public ::testing::TestWithParam<NulCase> {};

TEST_P(NulByte, IsSaidAsAWarningAndFailsTheCheckWhileTheOtherFiguresStay) {
  const NulCase& c = GetParam();
  ProjectCopy copy(*c.project);
  if (c.part == Part::CallerTable && !copy.HasCallerTable()) GTEST_SKIP() << "no caller table";
  const JsonReportRun before = copy.Report();
  ASSERT_TRUE(Warnings(before.document).empty()) << before.err;

  const std::string path = copy.PathOf(c.part);
  std::string text = ReadText(path);
  const std::size_t at = c.before != nullptr ? text.find(c.before) : MiddleLineStart(text);
  ASSERT_NE(at, std::string::npos);
  const NulStop stop = ExpectedStop(text, at);
  text.insert(at, 1, '\0');
  copy.Write(fs::path(path).filename().string(), text);
  const std::string said = NulStopText(path, stop);

  const JsonReportRun run = copy.Report();
  EXPECT_TRUE(Holds(Warnings(run.document), said)) << run.out;
  EXPECT_TRUE(Holds(CheckFailures(run.document), said)) << run.out;
  EXPECT_NE(run.err.find("vantrel-report: warning: " + said), std::string::npos) << run.err;
  // A listing that a NUL ends before its sections is cut short: the run fails, whatever --check.
  const bool cutShort = c.part == Part::Listing && !run.document["error"].is_null() &&
                        run.document["error"].get<std::string>().ends_with(
                            ": it looks cut short (is the build still writing it?)");
  EXPECT_EQ(run.status, cutShort ? 1 : 3) << run.err;
  for (const std::string& key : KeptFigures(c.part)) {
    EXPECT_EQ(run.document[key], before.document[key]) << key;
  }
  if (c.part == Part::CallerTable) {
    // The call graph's own warnings say it too: its roots after the NUL are gone.
    const auto graph = run.document["callGraph"]["warnings"].get<std::vector<std::string>>();
    EXPECT_TRUE(Holds(graph, NulStopText(fs::path(path).filename().string(), stop)));
  }

  // The text's header says it too; without --check the run ends as it did.
  const ReportRun textRun = copy.TextReport();
  EXPECT_NE(textRun.out.find("Warning:           " + said), std::string::npos) << textRun.out;
  EXPECT_EQ(textRun.status, cutShort ? 1 : 0) << textRun.err;
}

std::vector<NulCase> NulCases() {
  std::vector<NulCase> cases;
  for (const SampleProject& project : kProjects) {
    for (const Part part : kParts) cases.push_back({&project, part, nullptr});
  }
  // The example's faults as they were met: a variable of the variables section, the code part,
  // the interrupt's root, the device's name.
  const SampleProject& blinker = kProjects[0];
  cases.push_back({&blinker, Part::Listing, "0x001A      [1]    Motor_MotorSpeed"});
  cases.push_back({&blinker, Part::CallerTable, "Interrupt"});
  cases.push_back({&blinker, Part::Project, "F45K22"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Reading, NulByte, ::testing::ValuesIn(NulCases()), NulCaseName);

// With --project every unit is read: a NUL in one of them is its unit's note, and a warning.
TEST(NulByteInAProjectsUnit, IsThatUnitsNote) {
  ProjectCopy copy(kProjects[0]);
  const std::string path = copy.Path("Utils.mpas");
  std::string text = ReadText(path);
  const std::size_t at = MiddleLineStart(text);
  const std::string said = NulStopText(path, ExpectedStop(text, at));
  text.insert(at, 1, '\0');
  copy.Write("Utils.mpas", text);
  const JsonReportRun run(
      RunReportWith({"--format", "json", "--project", "--hide-file", copy.PathOf(Part::HideFile),
                     copy.PathOf(Part::Project), copy.PathOf(Part::Unit)}));
  bool noted = false;
  for (const json& unit : run.document["project"]["units"]) {
    if (unit["file"] == "Utils.mpas") noted = unit["note"] == said;
  }
  EXPECT_TRUE(noted) << run.out;
}

// The window's device of a project file cut by a NUL: the name as far as it goes.
TEST(NulByteInTheProjectFile, CutsTheDevicesNameWhereItStands) {
  ProjectCopy copy(kProjects[0]);
  std::string text = ReadText(copy.PathOf(Part::Project));
  text.insert(text.find("F45K22"), 1, '\0');
  copy.Write("Blinker.ppj", text);
  const JsonReportRun run = copy.Report();
  EXPECT_EQ(run.document["deviceName"], "P18");
  EXPECT_EQ(run.status, 3);
}

// --- A UTF-8 byte order mark and UTF-16 ------------------------------------------------------

enum class Encoding { Utf8Bom, Utf16LEBom, Utf16BEBom, Utf16LE, Utf16BE };

const char* EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8Bom:
      return "Utf8Bom";
    case Encoding::Utf16LEBom:
      return "Utf16LEBom";
    case Encoding::Utf16BEBom:
      return "Utf16BEBom";
    case Encoding::Utf16LE:
      return "Utf16LE";
    case Encoding::Utf16BE:
      break;
  }
  return "Utf16BE";
}

// ASCII text (every project file here is) in the encoding.
std::string Encoded(const std::string& text, Encoding encoding) {
  if (encoding == Encoding::Utf8Bom) return "\xEF\xBB\xBF" + text;
  const bool little = encoding == Encoding::Utf16LEBom || encoding == Encoding::Utf16LE;
  std::string bytes;
  if (encoding == Encoding::Utf16LEBom) bytes = "\xFF\xFE";
  if (encoding == Encoding::Utf16BEBom) bytes = "\xFE\xFF";
  for (const char c : text) {
    if (little) {
      bytes += c;
      bytes += '\0';
    } else {
      bytes += '\0';
      bytes += c;
    }
  }
  return bytes;
}

struct EncodingCase {
  const SampleProject* project;
  Part part;
  Encoding encoding;
};

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, ReadAsTheSameTextWithTheSameFigures) {
  const EncodingCase& c = GetParam();
  ProjectCopy copy(*c.project);
  if (c.part == Part::CallerTable && !copy.HasCallerTable()) GTEST_SKIP() << "no caller table";
  const JsonReportRun before = copy.Report();
  const std::string path = copy.PathOf(c.part);
  copy.Write(fs::path(path).filename().string(), Encoded(ReadText(path), c.encoding));
  const JsonReportRun run = copy.Report();
  EXPECT_EQ(run.status, before.status) << run.err;
  EXPECT_EQ(Warnings(run.document), Warnings(before.document));
  EXPECT_EQ(run.document["messages"], before.document["messages"]);
  EXPECT_EQ(run.document["error"], before.document["error"]);
  for (const char* key : kFigureKeys) EXPECT_EQ(run.document[key], before.document[key]) << key;
}

std::vector<EncodingCase> EncodingCases() {
  std::vector<EncodingCase> cases;
  for (const SampleProject& project : kProjects) {
    for (const Part part : kParts) {
      for (const Encoding encoding : {Encoding::Utf8Bom, Encoding::Utf16LEBom, Encoding::Utf16BEBom,
                                      Encoding::Utf16LE, Encoding::Utf16BE}) {
        cases.push_back({&project, part, encoding});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Reading, Encodings, ::testing::ValuesIn(EncodingCases()),
                         [](const ::testing::TestParamInfo<EncodingCase>& test) {
                           return std::string(test.param.project->name) + "_" +
                                  PartName(test.param.part) + "_" +
                                  EncodingName(test.param.encoding);
                         });

// A unit with a byte order mark finds every heading: its lines are the text after the mark.
TEST(ByteOrderMark, OfTheUnitLeavesEveryRoutinesHeadingFound) {
  ProjectCopy copy(kProjects[0]);
  copy.Write("Motor.mpas", "\xEF\xBB\xBF" + ReadText(copy.PathOf(Part::Unit)));
  const JsonReportRun run = copy.Report();
  ASSERT_EQ(run.document["unitRoutines"].size(), 5u);
  for (const json& routine : run.document["unitRoutines"]) {
    EXPECT_FALSE(routine["line"].is_null()) << routine["name"];
  }
}

// UTF-16 of an odd length would leave its last character half read: the unit is refused.
TEST(Utf16, OfAnOddLengthIsRefusedWithItsReason) {
  ProjectCopy copy(kProjects[0]);
  copy.Write("Motor.mpas", Encoded(ReadText(copy.PathOf(Part::Unit)), Encoding::Utf16LEBom) + "x");
  const JsonReportRun run = copy.Report();
  EXPECT_EQ(ReloadError(run), copy.PathOf(Part::Unit) + ": UTF-16 text of an odd number of bytes");
  EXPECT_EQ(run.status, 1);
}

TEST(Utf16, CodeUnitZeroEndsTheTextCountingTheFilesBytesAfterIt) {
  ProjectCopy copy(kProjects[0]);
  const std::string text = ReadText(copy.PathOf(Part::CallerTable));
  const std::size_t at = text.find("Interrupt");
  std::string damaged = text;
  damaged.insert(at, 1, '\0');
  copy.Write("Blinker.ppj_callertable.txt", Encoded(damaged, Encoding::Utf16LEBom));
  const JsonReportRun run = copy.Report();
  // The file's bytes after the unit: two per character after it.
  const NulStop stop{ExpectedStop(text, at).Line, 2 * (text.size() - at)};
  EXPECT_TRUE(Holds(Warnings(run.document), NulStopText(copy.PathOf(Part::CallerTable), stop)))
      << run.out;
}

// --- Folders, FIFOs and pipes ------------------------------------------------------------------

#ifndef _WIN32
std::string CannotOpenText(const std::string& path, const std::string& reason) {
  return "Cannot open file \"" + AbsolutePath(path) + "\". " + reason;
}

enum class Special { Folder, Fifo, Device };

const char* SpecialText(Special special) {
  switch (special) {
    case Special::Folder:
      return "a folder";
    case Special::Fifo:
      return "a FIFO (named pipe)";
    case Special::Device:
      break;
  }
  return "a character device";
}

struct SpecialCase {
  Part part;
  Special special;
};

std::string IsNoFile(const std::string& path, Special special) {
  return "\"" + path + "\" is " + SpecialText(special) + ", not a file: it is not read";
}

class SpecialFiles : public ::testing::TestWithParam<SpecialCase> {};

// Each part's own message: never "does not exist", never a run that reads as nothing happened.
TEST_P(SpecialFiles, GetTheirOwnMessageAtOnce) {
  const SpecialCase& c = GetParam();
  ProjectCopy copy(kProjects[0]);
  const JsonReportRun before = copy.Report();
  const std::string path = copy.PathOf(c.part);
  fs::remove(path);
  std::optional<FifoGuard> fifo;
  if (c.special == Special::Folder) {
    fs::create_directory(path);
  } else if (c.special == Special::Device) {
    // An endless device: a read of it would never end.
    fs::create_symlink("/dev/zero", path);
  } else {
    fifo.emplace(path);
  }
  const ReportRun plain = RunReportWith(copy.Arguments());
  if (fifo) {
    EXPECT_FALSE(fifo->HadToUnblock()) << "the read waited for a writer";
  }
  const std::string said = IsNoFile(path, c.special);
  if (c.part == Part::DeviceTable && c.special == Special::Folder) {
    // The option takes an existing file only: the command line is refused.
    EXPECT_EQ(plain.status, 2);
    return;
  }
  const json document = json::parse(plain.out);
  switch (c.part) {
    case Part::Listing:
      EXPECT_EQ(document["messages"], json::array({said}));
      EXPECT_EQ(plain.status, 1);
      break;
    case Part::Project:
      // The project file is the build's own part: its state is the run's failure.
      EXPECT_EQ(document["error"], said) << plain.out;
      EXPECT_EQ(document["deviceName"], "");
      EXPECT_EQ(plain.status, 1);
      EXPECT_EQ(document["routineTable"], before.document["routineTable"]);
      break;
    case Part::Unit:
      EXPECT_EQ(
          document["error"],
          CannotOpenText(path, c.special == Special::Folder ? "Is a directory"
                               : c.special == Special::Fifo ? "Is a FIFO (named pipe), not a file"
                                                            : "Is a character device, not a file"));
      EXPECT_EQ(plain.status, 1);
      break;
    case Part::DeviceTable:
      // A FIFO without a writer gives nothing: refused, never an empty table.
      EXPECT_TRUE(
          Holds(Warnings(document),
                c.special == Special::Fifo
                    ? "\"" + path + "\" is a pipe that gave no bytes: no device table is read"
                    : said))
          << plain.out;
      EXPECT_EQ(plain.status, 3);
      break;
    default:
      EXPECT_TRUE(Holds(Warnings(document), said)) << plain.out;
      EXPECT_TRUE(Holds(CheckFailures(document), said));
      EXPECT_EQ(plain.status, 3);
      EXPECT_EQ(document["routineTable"], before.document["routineTable"]);
      break;
  }
}

std::vector<SpecialCase> SpecialCases() {
  std::vector<SpecialCase> cases;
  for (const Part part : kParts) {
    for (const Special special : {Special::Folder, Special::Fifo, Special::Device}) {
      cases.push_back({part, special});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Reading, SpecialFiles, ::testing::ValuesIn(SpecialCases()),
                         [](const ::testing::TestParamInfo<SpecialCase>& test) {
                           const Special special = test.param.special;
                           return std::string(PartName(test.param.part)) +
                                  (special == Special::Folder ? "_Folder"
                                   : special == Special::Fifo ? "_Fifo"
                                                              : "_Device");
                         });

// A project file that is a folder, with no listing beside it: what it is, not "not found".
TEST(SpecialFilesAlone, AProjectFileThatIsAFolderSaysSo) {
  ScratchFolder folder;
  fs::create_directory(folder.Path("P.ppj"));
  folder.Write("Motor.mpas", MotorUnit());
  const JsonReportRun run = RunJsonReport(folder.Path("P.ppj"), folder.Path("Motor.mpas"));
  EXPECT_EQ(ReloadError(run), IsNoFile(folder.Path("P.ppj"), Special::Folder));
  EXPECT_EQ(run.status, 1);
}

// A pipe's bytes written from a thread of its own, so that a table larger than the pipe's
// buffer still arrives whole; the path names the pipe's reading end as a shell's "<(...)" does.
class PipeOf {
 public:
  explicit PipeOf(std::string bytes) : bytes_(std::move(bytes)) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    read_ = ends[0];
    writer_ = std::thread([this, write = ends[1]] {
      // A reader that refuses the pipe closes it unread: the write then fails (EPIPE) instead
      // of ending the test program with SIGPIPE, which is held for this thread alone and
      // dropped with it.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::string_view rest = bytes_;
      while (!rest.empty()) {
        const ssize_t wrote = ::write(write, rest.data(), rest.size());
        if (wrote <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(wrote));
      }
      ::close(write);
    });
  }
  ~PipeOf() {
    ::close(read_);
    writer_.join();
  }
  std::string Path() const { return "/dev/fd/" + std::to_string(read_); }

 private:
  std::string bytes_;
  int read_ = -1;
  std::thread writer_;
};

// --devices <(cat table): the pipe is read to its end, and gives what the file by path gives.
TEST(Pipe, AsTheDeviceTableIsReadWhole) {
  for (const SampleProject& project : kProjects) {
    SCOPED_TRACE(project.name);
    ProjectCopy copy(project);
    const JsonReportRun byPath = copy.Report();
    PipeOf pipe(ReadText(copy.PathOf(Part::DeviceTable)));
    copy.UseDevices(pipe.Path());
    const JsonReportRun run = copy.Report();
    EXPECT_EQ(run.status, byPath.status) << run.err;
    EXPECT_EQ(run.document["callGraph"], byPath.document["callGraph"]);
    EXPECT_EQ(run.document["memory"], byPath.document["memory"]);
    EXPECT_EQ(run.document["check"], byPath.document["check"]);
  }
}

// The other files a pipe stands for are refused with what it is: they are read as files only.
TEST(Pipe, AsTheProjectTheUnitOrTheHideFileIsRefusedWithWhatItIs) {
  ProjectCopy copy(kProjects[0]);
  {
    // No listing lies beside a pipe: nothing is read.
    PipeOf pipe(ReadText(copy.PathOf(Part::Project)));
    JsonReportRun run(RunReportWith({"--format", "json", pipe.Path(), copy.PathOf(Part::Unit)}));
    EXPECT_EQ(ReloadError(run), IsNoFile(pipe.Path(), Special::Fifo));
    EXPECT_EQ(run.status, 1);
  }
  {
    PipeOf pipe(ReadText(copy.PathOf(Part::Unit)));
    JsonReportRun run(RunReportWith({"--format", "json", "--hide-file", copy.PathOf(Part::HideFile),
                                     copy.PathOf(Part::Project), pipe.Path()}));
    EXPECT_EQ(ReloadError(run), CannotOpenText(pipe.Path(), "Is a FIFO (named pipe), not a file"));
    EXPECT_EQ(run.status, 1);
  }
  {
    PipeOf pipe(ReadText(copy.PathOf(Part::HideFile)));
    JsonReportRun run(RunReportWith({"--format", "json", "--check", "--hide-file", pipe.Path(),
                                     copy.PathOf(Part::Project), copy.PathOf(Part::Unit)}));
    EXPECT_TRUE(Holds(Warnings(run.document), IsNoFile(pipe.Path(), Special::Fifo))) << run.out;
    EXPECT_EQ(run.status, 3);
  }
}
#endif

// --- A module named with a path ---------------------------------------------------------------

// A listing whose routine Peek comes from Secret.mpas, named by its marker as written.
std::string ListingWithMarker(const std::string& marker) {
  Listing listing;
  listing.code = {"Motor_Start:", ";Motor.mpas,10 :: begin",     "0x0000\t0x0000\t\tRETURN 0",
                  "Secret_Peek:", ";" + marker + ",16 :: begin", "0x0002\t0x0002\t\tRETURN 0"};
  listing.routines = {"0x0000      [2]    Motor_Start", "0x0002      [2]    Secret_Peek"};
  return listing.Text();
}

TEST(ModuleWithAPath, IsItsBaseNameAndNothingOutsideTheProjectIsOpened) {
  ScratchFolder root;
  fs::create_directories(root.Path("a/b"));
  fs::create_directories(root.Path("outside"));
  root.Write("outside/Secret.mpas",
             "unit Secret;\r\nimplementation\r\nprocedure Peek;\r\n"
             "begin\r\nend;\r\nend.\r\n");
  const std::string absolute = root.Path("outside/Secret.mpas");
  for (const std::string& marker :
       {std::string("..\\..\\outside\\Secret.mpas"), std::string("../../outside/Secret.mpas"),
        absolute, std::string("C:\\work\\outside\\Secret.mpas")}) {
    SCOPED_TRACE(marker);
    root.Write("a/b/P.ppj", "[DEVICE]\r\nName=P18F45K22\r\n");
    root.Write("a/b/P.lst", ListingWithMarker(marker));
    root.Write("a/b/Motor.mpas", MotorUnit());
    const JsonReportRun run(
        RunReportWith({"--format", "json", "--project", "--hide-file", root.Path("none.txt"),
                       root.Path("a/b/P.ppj"), root.Path("a/b/Motor.mpas")}));
    const auto modules = run.document["moduleList"].get<std::vector<std::string>>();
    EXPECT_TRUE(Holds(modules, "Secret")) << run.out;
    for (const std::string& module : modules) {
      EXPECT_EQ(module.find_first_of("/\\"), std::string::npos) << module;
    }
    for (const json& unit : run.document["project"]["units"]) {
      const std::string path = unit["path"].is_null() ? "" : unit["path"].get<std::string>();
      EXPECT_EQ(path.find("outside"), std::string::npos) << unit.dump();
      if (unit["file"] == "Secret.mpas") {
        EXPECT_EQ(unit["kind"], "not found") << unit.dump();
      }
    }
  }
}

// The same file in a search path is the project's: the search path names it.
TEST(ModuleWithAPath, IsFoundInTheProjectsSearchPath) {
  ScratchFolder root;
  fs::create_directories(root.Path("a/b"));
  fs::create_directories(root.Path("outside"));
  root.Write("outside/Secret.mpas",
             "unit Secret;\r\nimplementation\r\nprocedure Peek;\r\n"
             "begin\r\nend;\r\nend.\r\n");
  root.Write("a/b/P.ppj",
             "[DEVICE]\r\nName=P18F45K22\r\n[SEARCH_PATH]\r\nCount=1\r\nPath0=..\\..\\outside\r\n");
  root.Write("a/b/P.lst", ListingWithMarker("..\\..\\outside\\Secret.mpas"));
  root.Write("a/b/Motor.mpas", MotorUnit());
  const JsonReportRun run(
      RunReportWith({"--format", "json", "--project", "--hide-file", root.Path("none.txt"),
                     root.Path("a/b/P.ppj"), root.Path("a/b/Motor.mpas")}));
  bool found = false;
  for (const json& unit : run.document["project"]["units"]) {
    if (unit["file"] == "Secret.mpas") found = unit["kind"] == "unit";
  }
  EXPECT_TRUE(found) << run.out;
}

}  // namespace
}  // namespace vantrel::hardening
